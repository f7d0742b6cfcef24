#pragma once
// A DirectDraw Surface file read into memory: uncompressed formats, DXT1/3/5,
// float formats, mip chains and cube maps. Every size is checked against the
// bytes the file has; a bad file is refused with a reason, never read past its end.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Types.h"

class DdsImage {
 public:
  D3DFORMAT format = D3DFMT_UNKNOWN;  ///< Direct3D format of the stored levels
  UINT width = 0, height = 0;         ///< level 0 size
  UINT levels = 0;                    ///< mip levels stored per face
  bool cube = false;                  ///< six faces in Direct3D order
  /// Bytes of face f, level l at index f * levels + l, tightly packed in the format.
  std::vector<std::vector<uint8_t>> images;

  /// Parses DDS bytes; false with a reason (without the path) when the data is unusable.
  static bool parse(const uint8_t* data, size_t size, DdsImage* out, std::string* error);
};
