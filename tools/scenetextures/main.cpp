// Writes the sample level's scenery textures (diffuse and normal maps) into
// <folder>/ as small uncompressed TGA files. The built-in ones ("default",
// "white", "noise" ...) come from texgen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

namespace {

constexpr int kSize = 16;

using tga::Texel;

std::vector<Texel> solid(Texel c) { return std::vector<Texel>(kSize * kSize, c); }

// Two shades in 4 x 4 squares, so a surface shows its texture coordinates.
std::vector<Texel> checker(Texel a, Texel b) {
  std::vector<Texel> out(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) out[y * kSize + x] = ((x / 4 + y / 4) % 2) ? a : b;
  return out;
}

// A bright ring on black: where a glowing symbol lights up.
std::vector<Texel> ring() {
  std::vector<Texel> out(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = x + 0.5f - kSize * 0.5f, dy = y + 0.5f - kSize * 0.5f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const bool lit = r > kSize * 0.25f && r < kSize * 0.42f;
      out[y * kSize + x] = lit ? Texel{255, 220, 120, 255} : Texel{0, 0, 0, 255};
    }
  return out;
}

// A tangent-space normal (z up, unit length) from its x and y, encoded as a texel.
Texel normalTexel(float nx, float ny) {
  const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
  auto enc = [](float c) { return static_cast<uint8_t>(std::lround((c * 0.5f + 0.5f) * 255.0f)); };
  return {enc(nx), enc(ny), enc(nz), 255};
}

// Normals (tangent space, z up) of raised squares with bevelled rims, so a
// light from the side shows their relief.
std::vector<Texel> tileNormals() {
  std::vector<Texel> out(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int u = x % 8, v = y % 8;
      float nx = 0.0f, ny = 0.0f;
      if (u == 0) nx = -0.7f;
      if (u == 7) nx = 0.7f;
      if (v == 0) ny = -0.7f;
      if (v == 7) ny = 0.7f;
      out[y * kSize + x] = normalTexel(nx, ny);
    }
  return out;
}

// Long, shallow waves running along u: the ripple of the level's far mirrors.
std::vector<Texel> rippleNormals() {
  std::vector<Texel> out(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float nx = 0.03f * std::sin(6.2831853f * (x + 0.5f) / kSize);
      const float ny = 0.015f * std::cos(6.2831853f * 2.0f * (y + 0.5f) / kSize);
      out[y * kSize + x] = normalTexel(nx, ny);
    }
  return out;
}

// A smooth pattern that tiles: the smash's shock-wave ring reads it to break up its
// outward push, so the ring wobbles instead of drawing a perfect circle.
std::vector<Texel> ripples() {
  const float k = 6.2831853f / float(kSize);
  std::vector<Texel> out(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float v = 0.5f + 0.2f * std::sin(k * 2.0f * float(x)) * std::cos(k * float(y)) +
                      0.15f * std::sin(k * 3.0f * float(y) + k * float(x));
      const auto c = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      out[y * kSize + x] = {c, c, c, 255};
    }
  return out;
}

// Glowing veins on a dark ground (the self-illumination map of a living guardian):
// a diagonal line through every 4 x 4 square.
std::vector<Texel> veins() {
  std::vector<Texel> out(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool vein = (x + y) % 4 == 0 || (x - y + kSize) % 8 == 0;
      const uint8_t c = vein ? 255 : 30;
      out[y * kSize + x] = {c, c, c, 255};
    }
  return out;
}

// Life symbols: a 3 x 3 grid of small squares in the colour given, the k-th
// (row by row) with alpha k / 9 so the shader lights as many as the life allows;
// black with alpha 0 around them.
std::vector<Texel> lifeSymbols(Texel colour) {
  std::vector<Texel> out(kSize * kSize, Texel{0, 0, 0, 0});
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int cx = std::min(x / 5, 2), cy = std::min(y / 5, 2);
      if (x % 5 < 1 || x % 5 > 3 || y % 5 < 1 || y % 5 > 3 || x >= 15 || y >= 15) continue;
      Texel t = colour;
      t.a = static_cast<uint8_t>(std::lround((cy * 3 + cx + 1) * 255.0 / 9.0));
      out[y * kSize + x] = t;
    }
  return out;
}

// A dissolve mask: a value per texel that the shader compares with the fade, in a
// scrambled order so the figure forms in grains.
std::vector<Texel> grainOrder(int variant) {
  std::vector<Texel> out(kSize * kSize);
  for (int i = 0; i < kSize * kSize; ++i) {
    const uint8_t v = static_cast<uint8_t>((i * 97 + variant * 31 + (i / kSize) * 13) % 256);
    out[i] = {v, v, v, 255};
  }
  return out;
}

// A mask's face: two eyes and a mouth cut in the stone (rows count from the top).
// In the stone map they are dark hollows; in the glow map they alone shine.
std::vector<Texel> maskFace(Texel stone, Texel hollow) {
  std::vector<Texel> out(kSize * kSize, stone);
  auto cut = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) out[y * kSize + x] = hollow;
  };
  cut(3, 5, 6, 7);    // left eye
  cut(9, 5, 12, 7);   // right eye
  cut(5, 11, 10, 12); // mouth
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scenetextures <texture folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  struct Named {
    const char* name;
    std::vector<Texel> texels;
  };
  const Named textures[] = {
      {"ground_d", checker({120, 110, 85, 255}, {100, 92, 70, 255})},
      {"ground_n", solid({128, 128, 255, 255})},
      {"stone_d", checker({170, 170, 160, 255}, {150, 150, 142, 255})},
      {"rock_d", checker({130, 112, 95, 255}, {112, 96, 82, 255})},
      {"rock_n", tileNormals()},
      {"clay_d", solid({185, 95, 55, 255})},
      {"grass_d", checker({70, 150, 45, 255}, {95, 175, 60, 255})},
      // Half see-through: the transparent pane of the level.
      {"tint_d", solid({60, 140, 220, 110})},
      {"displacement_map", ripples()},
      {"pendulos_n", rippleNormals()},
      // A lit checkpoint: warm gold over the stone's pattern.
      {"checkpoint_d_on", checker({255, 200, 90, 255}, {235, 160, 60, 255})},
      // The guardian: grey-green stone while dormant, dark bronze with glowing veins alive.
      {"gordi_d", checker({150, 158, 148, 255}, {128, 136, 126, 255})},
      {"gordi_n", tileNormals()},
      {"gordi_s", solid({60, 60, 60, 255})},
      {"gordi_vivo_d", checker({150, 70, 40, 255}, {120, 52, 30, 255})},
      {"gordi_vivo_e", veins()},
      // The smash platforms' symbol: a bright ring that glows through their surface.
      {"mosaicos_symbol", ring()},
      // The characters' life symbols and glow maps, po's specular map while alive, and the
      // dissolve masks of their dark doubles.
      {"po_d_vida", lifeSymbols({90, 200, 255, 255})},
      {"po_e", solid({0, 0, 0, 255})},
      {"po_s_vida", solid({90, 90, 90, 255})},
      {"hun_d", solid({185, 95, 55, 255})},  // his own skin, as the clay he is built with
      {"hun_d_life", lifeSymbols({255, 170, 60, 255})},
      {"hun_e", solid({0, 0, 0, 255})},
      {"po_mask", grainOrder(1)},
      {"hun_mask", grainOrder(2)},
      // The masks: weathered stone with a carved face, whose eyes and mouth glow gold.
      {"masks_d", maskFace({140, 132, 120, 255}, {40, 36, 32, 255})},
      {"masks_e", maskFace({0, 0, 0, 255}, {255, 210, 90, 255})},
  };
  for (const Named& t : textures) {
    if (!tga::write(dir + t.name + ".tga", kSize, kSize, t.texels)) {
      std::fprintf(stderr, "scenetextures: cannot write %s%s.tga\n", dir.c_str(), t.name);
      return 1;
    }
  }
  return 0;
}
