#pragma once
// Uncompressed 32-bit TGA output for the texture generators. The file is written
// beside its final name and renamed into place, so a build stopped half-way never
// leaves a truncated texture that the game would then try to load.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tga {

struct Texel {
  uint8_t r, g, b, a;
};

/// Writes width x height texels, row by row from the top; false (and no file) on any failure.
inline bool write(const std::string& path, int width, int height, const std::vector<Texel>& texels) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      texels.size() != size_t(width) * size_t(height))
    return false;
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  // No id, no colour map, type 2 (true colour), 32 bits with 8 alpha bits, origin top-left.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width & 0xFF), uint8_t(width >> 8),
                              uint8_t(height & 0xFF), uint8_t(height >> 8), 32, 0x28};
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  std::vector<uint8_t> bgra(texels.size() * 4);
  for (size_t i = 0; i < texels.size(); ++i) {
    bgra[i * 4 + 0] = texels[i].b;
    bgra[i * 4 + 1] = texels[i].g;
    bgra[i * 4 + 2] = texels[i].r;
    bgra[i * 4 + 3] = texels[i].a;
  }
  ok = ok && std::fwrite(bgra.data(), 1, bgra.size(), f) == bgra.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace tga
