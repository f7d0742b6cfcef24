#pragma once
// How each Direct3D surface format is stored in GL and laid out in memory.
#include "platform/d3d9/D3D9Types.h"

struct FormatInfo {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  unsigned glInternal = 0;  ///< sized internal format
  unsigned glFormat = 0;    ///< client format of locked memory
  unsigned glType = 0;      ///< client type of locked memory
  int bytesPerPixel = 0;    ///< 0 for block-compressed formats
  int blockBytes = 0;       ///< bytes per 4x4 block, 0 when not compressed
  bool depth = false;       ///< a depth (and maybe stencil) format
  bool stencil = false;     ///< holds a stencil channel
  int swizzle[4] = {0, 0, 0, 0};  ///< GL swizzle of r,g,b,a, 0 = identity

  /// The description of a format, or null when the device does not support it.
  static const FormatInfo* find(D3DFORMAT format);
  /// Bytes in one row of a level of the given width.
  int rowPitch(int width) const;
  /// Rows of pixels (or of blocks) in a level of the given height.
  int rowCount(int height) const;
  /// Bytes of a whole level.
  size_t levelSize(int width, int height) const { return size_t(rowPitch(width)) * size_t(rowCount(height)); }
};
