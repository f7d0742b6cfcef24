// Writes the trails' textures into <folder>/ as uncompressed 32-bit TGA files.
// A trail maps u along its length (0 to 1 per repeat) and v across its width
// (0 at the upper edge, 1 at the lower), so each texture is a band whose alpha
// shapes the ribbon's cross-section.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

namespace {

constexpr int kWidth = 64;   // along the trail
constexpr int kHeight = 16;  // across it

using tga::Texel;

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }

// Distance from the band's middle, 0 at the centre line and 1 at either edge.
float across(int y) { return std::fabs((y + 0.5f) / kHeight * 2.0f - 1.0f); }

// A blade's arc: a white-hot core fading to pale blue, strongest at the centre line.
std::vector<Texel> sword() {
  std::vector<Texel> out;
  for (int y = 0; y < kHeight; ++y) {
    const float c = 1.0f - across(y);
    for (int x = 0; x < kWidth; ++x) {
      const float core = c * c;
      out.push_back({byte(0.55f + 0.45f * core), byte(0.75f + 0.25f * core), byte(1.0f), byte(std::pow(c, 0.7f))});
    }
  }
  return out;
}

// Dust kicked up by a foot: warm brown puffs, soft at the edges, patchy along the length.
std::vector<Texel> dust() {
  std::vector<Texel> out;
  uint32_t state = 12345u;
  for (int y = 0; y < kHeight; ++y) {
    const float c = 1.0f - across(y);
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      const float grain = 0.75f + 0.25f * static_cast<float>((state >> 16) & 0xFF) / 255.0f;
      const float puffs = 0.7f + 0.3f * std::sin(x * 6.2831853f * 3.0f / kWidth);
      out.push_back({byte(0.62f * grain), byte(0.50f * grain), byte(0.36f * grain), byte(c * puffs * grain)});
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trailtextures <texture folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  struct Named {
    const char* name;
    std::vector<Texel> texels;
  };
  const Named textures[] = {{"tail_sword", sword()}, {"tail_dust", dust()}};
  for (const Named& t : textures) {
    if (!tga::write(dir + t.name + ".tga", kWidth, kHeight, t.texels)) {
      std::fprintf(stderr, "trailtextures: cannot write %s%s.tga\n", dir.c_str(), t.name);
      return 1;
    }
  }
  return 0;
}
