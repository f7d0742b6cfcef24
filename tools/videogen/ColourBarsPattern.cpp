/*
 * Draws sliding colour bars over a binary frame counter, computing each pixel from frame, x and y
 * alone; render and isFlat both go through colourAt, so the drawn picture and the flatness check
 * see the same colours.
 */
#include "tools/videogen/ColourBarsPattern.h"

namespace
{
// White, yellow, cyan, green, magenta, red, blue, black: the classic bar order.
constexpr unsigned kBars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
constexpr int kCounterBits = 8;
}

ColourBarsPattern::ColourBarsPattern(int width, int height, int step)
  : mWidth(width)
  , mHeight(height)
  , mStep(step)
{
}

unsigned ColourBarsPattern::colourAt(int frame, int x, int y) const
{
  if (y >= mHeight - kCounterHeight)
  {
    // Eight counter cells, one bit each, most significant on the left: at width 640, x 0 reads bit
    // 7 and x 639 reads bit 0.
    const int bit = kCounterBits - 1 - x * kCounterBits / mWidth;
    return ((frame >> bit) & 1) ? 0xFFFFFF : 0x000000;
  }
  // The product is taken in long; at width 320 and step 4, frame 49 shifts by 196, and adding the
  // width keeps u non-negative.
  const long shift = static_cast<long>(frame) * mStep % mWidth;
  const long u = (x - shift + mWidth) % mWidth;
  return kBars[u * 8 / mWidth];
}

void ColourBarsPattern::render(int frame, unsigned char* bgrx, int stride) const
{
  for (int y = 0; y < mHeight; ++y)
  {
    unsigned char* p = bgrx + y * stride;
    for (int x = 0; x < mWidth; ++x, p += 4)
    {
      const unsigned c = colourAt(frame, x, y);
      p[0] = static_cast<unsigned char>(c & 0xFF);
      p[1] = static_cast<unsigned char>((c >> 8) & 0xFF);
      p[2] = static_cast<unsigned char>((c >> 16) & 0xFF);
      p[3] = 0xFF;
    }
  }
}

bool ColourBarsPattern::isFlat(int frame, int x, int y, int radius) const
{
  const unsigned c = colourAt(frame, x, y);
  for (int dy = -radius; dy <= radius; ++dy)
  {
    for (int dx = -radius; dx <= radius; ++dx)
    {
      const int sx = x + dx, sy = y + dy;
      // Pixels closer to the edge than radius are never flat.
      if (sx < 0 || sy < 0 || sx >= mWidth || sy >= mHeight || colourAt(frame, sx, sy) != c)
        return false;
    }
  }
  return true;
}
