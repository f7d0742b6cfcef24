/*
 * Converts a rectangle of a decoded Y'CbCr picture into 32-bit pixels row by row, with each pixel
 * reading the chroma sample shared by its 2^xShift by 2^yShift block of luma samples.
 */
#include "platform/theoraplayer/TheoraColourConverter.h"

namespace
{
inline unsigned char clampByte(int v)
{
  // Saturates the fixed-point results, which strong chroma can push below 0 or past 255, instead
  // of letting the cast wrap them.
  return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
}

void TheoraColourConverter::convert(const Planes& planes, int x, int y, int width, int height,
                                    TheoraOutputMode mode, unsigned char* dst, int dstStride)
{
  // Byte positions of red and blue; green sits at 1 and the constant 0xFF at 3 in every mode.
  const bool bgr = (mode == TH_BGRX || mode == TH_BGRA);
  const int ri = bgr ? 2 : 0;
  const int bi = bgr ? 0 : 2;
  for (int row = 0; row < height; ++row)
  {
    const int sy = y + row;
    const unsigned char* yRow = planes.data[0] + sy * planes.stride[0];
    // Chroma rows are shared: with yShift 1, picture rows 6 and 7 both read chroma row 3.
    const unsigned char* uRow = planes.data[1] + (sy >> planes.yShift) * planes.stride[1];
    const unsigned char* vRow = planes.data[2] + (sy >> planes.yShift) * planes.stride[2];
    unsigned char* out = dst + row * dstStride;
    for (int col = 0; col < width; ++col)
    {
      const int sx = x + col;
      // The +128 rounds the later >>8. White luma 235 with neutral chroma 128 gives c =
      // 298*219+128 = 65390, and 65390>>8 = 255; luma 16 gives 128>>8 = 0.
      const int c = 298 * (yRow[sx] - 16) + 128;  // BT.601 video range, 8.8 fixed point
      const int d = uRow[sx >> planes.xShift] - 128;
      const int e = vRow[sx >> planes.xShift] - 128;
      out[ri] = clampByte((c + 409 * e) >> 8);
      out[1] = clampByte((c - 100 * d - 208 * e) >> 8);
      out[bi] = clampByte((c + 516 * d) >> 8);
      out[3] = 0xFF;
      out += 4;
    }
  }
}
