#pragma once

#include "platform/theoraplayer/TheoraOutputMode.h"

/// Turns a decoded Y'CbCr picture (BT.601, video range) into 32-bit pixels.
class TheoraColourConverter
{
public:
  /// One decoded picture: three planes, chroma subsampled by 2^xShift x 2^yShift.
  struct Planes
  {
    const unsigned char* data[3];  ///< Y, Cb, Cr planes, top row first
    int stride[3];                 ///< bytes per row of each plane
    int xShift;                    ///< 1 when chroma is halved horizontally
    int yShift;                    ///< 1 when chroma is halved vertically
  };

  /// Converts the picture rectangle (x, y, width, height) of planes into dst,
  /// width 32-bit pixels per row in the byte order of mode; the padding of a
  /// wider stride is left untouched.
  static void convert(const Planes& planes, int x, int y, int width, int height,
                      TheoraOutputMode mode, unsigned char* dst, int dstStride);
};
