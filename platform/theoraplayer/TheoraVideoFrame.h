#pragma once

#include <vector>

/// One decoded picture of a clip, owned by the clip's frame queue and recycled.
class TheoraVideoFrame
{
public:
  /// Allocates the pixel rows once: stride bytes per row, height rows.
  TheoraVideoFrame(int width, int height, int stride);

  /// First byte of the top pixel row.
  unsigned char* getBuffer() { return mBuffer.data(); }
  /// First byte of the top pixel row.
  const unsigned char* getBuffer() const { return mBuffer.data(); }
  /// Bytes from one row to the next.
  int getStride() const { return mStride; }
  /// Picture width in pixels.
  int getWidth() const { return mWidth; }
  /// Picture height in pixels.
  int getHeight() const { return mHeight; }
  /// Index of the frame within one pass over the file, 0 for the first frame.
  unsigned long getFrameNumber() const { return mFrameNumber; }
  /// Clip playback time, in seconds since the last restart, at which the frame is due.
  double getTimeToDisplay() const { return mTimeToDisplay; }
  /// Number of completed loops before this frame (0 on the first pass).
  unsigned getIteration() const { return mIteration; }

  /// Stamps the frame after decoding (decoder thread).
  void setTiming(unsigned long frameNumber, unsigned iteration, double timeToDisplay);

private:
  std::vector<unsigned char> mBuffer;
  int mWidth;
  int mHeight;
  int mStride;
  unsigned long mFrameNumber = 0;
  unsigned mIteration = 0;
  double mTimeToDisplay = 0.0;
};
