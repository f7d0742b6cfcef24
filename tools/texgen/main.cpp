// Writes the game's built-in textures as PNG files into a folder (data/texture/):
// the fallback "default", plain "white", and the few textures the level scene
// asks for by name while loading. Deterministic: the same bytes on every machine.
//
//   texgen <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

// The classic C-runtime generator, so the noise is the same everywhere.
struct Lcg {
  uint32_t state;
  int next() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  }
};

uint8_t clamp8(float v) { return uint8_t(std::fmin(255.0f, std::fmax(0.0f, v + 0.5f))); }

bool write(const std::string& folder, const char* name, int size, const std::function<Rgba(int, int)>& pixel) {
  std::vector<Rgba> px(size_t(size) * size_t(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) px[size_t(y) * size_t(size) + size_t(x)] = pixel(x, y);
  const std::string path = folder + "/" + name + ".png";
  const std::string tmp = path + ".tmp";
  if (!stbi_write_png(tmp.c_str(), size, size, 4, px.data(), size * 4) || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "texgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Smooth value noise in 0..1 over a tiling grid of cells x cells.
std::vector<float> valueNoise(int size, int cells, uint32_t start) {
  Lcg rng{start};
  std::vector<float> grid(size_t(cells) * size_t(cells));
  for (float& g : grid) g = float(rng.next()) / 32767.0f;
  std::vector<float> out(size_t(size) * size_t(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float fx = float(x) * float(cells) / float(size), fy = float(y) * float(cells) / float(size);
      const int x0 = int(fx) % cells, y0 = int(fy) % cells, x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
      float tx = fx - std::floor(fx), ty = fy - std::floor(fy);
      tx = tx * tx * (3 - 2 * tx);
      ty = ty * ty * (3 - 2 * ty);
      const float a = grid[size_t(y0 * cells + x0)], b = grid[size_t(y0 * cells + x1)];
      const float c = grid[size_t(y1 * cells + x0)], d = grid[size_t(y1 * cells + x1)];
      out[size_t(y) * size_t(size) + size_t(x)] = (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: texgen <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  // A loud checker: a texture that fell back to the default is easy to spot.
  ok &= write(folder, "default", 64, [](int x, int y) {
    return ((x / 8 + y / 8) & 1) ? Rgba{255, 0, 255, 255} : Rgba{32, 32, 32, 255};
  });
  ok &= write(folder, "white", 4, [](int, int) { return Rgba{255, 255, 255, 255}; });
  Lcg rng{12345};
  std::vector<uint8_t> white(256 * 256);
  for (uint8_t& v : white) v = uint8_t(rng.next() & 0xFF);
  ok &= write(folder, "noise", 256, [&](int x, int y) {
    const uint8_t v = white[size_t(y) * 256 + size_t(x)];
    return Rgba{v, uint8_t(255 - v), uint8_t(v ^ 0x5A), 255};
  });
  const std::vector<float> n1 = valueNoise(128, 8, 7), n2 = valueNoise(128, 8, 11);
  // Offsets in red and green around 0.5, as a distortion pass reads them.
  ok &= write(folder, "distortion_texture", 128, [&](int x, int y) {
    const size_t i = size_t(y) * 128 + size_t(x);
    return Rgba{clamp8(n1[i] * 255.0f), clamp8(n2[i] * 255.0f), 128, 255};
  });
  const std::vector<float> h = valueNoise(128, 16, 3);
  ok &= write(folder, "ice_normal", 128, [&](int x, int y) {
    // Tangent-space normal from the height field's slope, packed to 0..255.
    const float dx = h[size_t(y) * 128 + size_t((x + 1) % 128)] - h[size_t(y) * 128 + size_t((x + 127) % 128)];
    const float dy = h[size_t((y + 1) % 128) * 128 + size_t(x)] - h[size_t((y + 127) % 128) * 128 + size_t(x)];
    float nx = -dx * 4.0f, ny = -dy * 4.0f, nz = 1.0f;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= len, ny /= len, nz /= len;
    return Rgba{clamp8((nx * 0.5f + 0.5f) * 255.0f), clamp8((ny * 0.5f + 0.5f) * 255.0f),
                clamp8((nz * 0.5f + 0.5f) * 255.0f), 255};
  });
  ok &= write(folder, "ice_texture", 128, [&](int x, int y) {
    const float v = h[size_t(y) * 128 + size_t(x)];
    return Rgba{clamp8(150 + 60 * v), clamp8(200 + 40 * v), 255, clamp8(160 + 60 * v)};
  });
  ok &= write(folder, "hun_d_smashed", 64, [&](int x, int y) {
    const float v = n1[size_t(y * 2) * 128 + size_t(x * 2)];
    return Rgba{clamp8(90 + 80 * v), clamp8(80 + 60 * v), clamp8(70 + 50 * v), 255};
  });
  // The film curve of the tone mapping. Entry x / 255 is a position on the log-encoded
  // exposure scale (code x / 255 * 1023, 444 at the reference grey 0.18, 0.45 / 0.002 codes
  // per decade: hdr.xml's defaults); the curve turns it back into linear light, keeps it as
  // it is up to 0.6 and rolls the highlights off towards 1 instead of clipping them.
  // Every row is the same.
  ok &= write(folder, "FilmLut", 256, [](int x, int) {
    const float linear = 0.18f * std::pow(10.0f, (float(x) / 255.0f * 1023.0f - 444.0f) * 0.002f / 0.45f);
    const float v = linear <= 0.6f ? linear : 0.6f + 0.4f * (1.0f - std::exp(-(linear - 0.6f) / 0.4f));
    const uint8_t c = clamp8(v * 255.0f);
    return Rgba{c, c, c, 255};
  });
  // Sixteen directions in the screen plane, tiled every 4 pixels by the ambient occlusion
  // to turn its sample kernel: red and green hold the direction at 0.5 + 0.5 * (cos, sin).
  ok &= write(folder, "dssdo_noise", 4, [&](int, int) {
    const float a = float(rng.next() % 3600) * (6.2831853f / 3600.0f);
    return Rgba{clamp8((0.5f + 0.5f * std::cos(a)) * 255.0f), clamp8((0.5f + 0.5f * std::sin(a)) * 255.0f), 0, 255};
  });
  return ok ? 0 : 1;
}
