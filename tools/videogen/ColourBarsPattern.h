#pragma once

/// The sample clips' picture: eight colour bars that slide right by a fixed
/// step each frame, above a strip that shows the frame number in binary
/// (most significant bit on the left, white for 1). Tests rebuild the expected
/// picture from the same function.
class ColourBarsPattern
{
public:
  /// Height in pixels of the frame-number strip at the bottom.
  static constexpr int kCounterHeight = 16;

  /// Pattern for pictures of the given size; step is the slide per frame in pixels.
  ColourBarsPattern(int width, int height, int step);

  /// Colour of pixel (x, y) of frame number frame, as 0xRRGGBB.
  unsigned colourAt(int frame, int x, int y) const;
  /// Draws frame number frame as BGRX pixels (alpha byte 0xFF), stride bytes per row.
  void render(int frame, unsigned char* bgrx, int stride) const;
  /// True when every pixel within radius of (x, y) has the colour of (x, y):
  /// the places where a lossy codec must reproduce the colour closely.
  bool isFlat(int frame, int x, int y, int radius) const;

  /// Picture width in pixels.
  int getWidth() const { return mWidth; }
  /// Picture height in pixels.
  int getHeight() const { return mHeight; }

private:
  int mWidth;
  int mHeight;
  int mStep;
};
