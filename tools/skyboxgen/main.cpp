// Writes the level's two skies as DDS cube maps into <folder>/:
//   skybox.dds       hun's look: a low amber sun under a deep violet sky
//   skybox_blue.dds  po's look: a clear blue day with pale bands of cloud
// Faces are in Direct3D order (+x, -x, +y, -y, +z, -z), 64 texels a side,
// A8R8G8B8, one level; each texel is the sky seen along its face direction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;

struct Colour {
  float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
  t = std::min(std::max(t, 0.0f), 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The direction through texel (u, v) of a face, u and v in -1..1 (v grows downwards).
void faceDirection(int face, float u, float v, float d[3]) {
  switch (face) {
    case 0: d[0] = 1; d[1] = -v; d[2] = -u; break;
    case 1: d[0] = -1; d[1] = -v; d[2] = u; break;
    case 2: d[0] = u; d[1] = 1; d[2] = v; break;
    case 3: d[0] = u; d[1] = -1; d[2] = -v; break;
    case 4: d[0] = u; d[1] = -v; d[2] = 1; break;
    default: d[0] = -u; d[1] = -v; d[2] = -1; break;
  }
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i) d[i] /= len;
}

Colour duskSky(const float d[3]) {
  const Colour ground{0.16f, 0.10f, 0.09f}, horizon{0.95f, 0.55f, 0.25f}, zenith{0.20f, 0.12f, 0.38f};
  const float y = d[1];
  Colour c = y < 0.0f ? mix(horizon, ground, -y * 4.0f) : mix(horizon, zenith, std::pow(y, 0.6f));
  // The sun low over the horizon towards -z.
  const float sun[3] = {0.0f, 0.12f, -0.99f};
  const float cosSun = d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2];
  const float glow = std::pow(std::max(cosSun, 0.0f), 40.0f) * 0.6f + (cosSun > 0.995f ? 1.0f : 0.0f);
  return {c.r + glow, c.g + glow * 0.8f, c.b + glow * 0.4f};
}

Colour daySky(const float d[3]) {
  const Colour ground{0.25f, 0.30f, 0.28f}, horizon{0.78f, 0.88f, 0.95f}, zenith{0.18f, 0.42f, 0.85f};
  const float y = d[1];
  Colour c = y < 0.0f ? mix(horizon, ground, -y * 4.0f) : mix(horizon, zenith, std::pow(y, 0.5f));
  if (y > 0.05f) {
    // Bands of cloud across the upper sky.
    const float band = 0.5f + 0.5f * std::sin(d[0] * 9.0f + d[2] * 4.0f);
    c = mix(c, Colour{0.97f, 0.97f, 1.0f}, std::pow(band, 6.0f) * std::min(y * 3.0f, 1.0f) * 0.7f);
  }
  return c;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool writeCube(const std::string& path, Colour (*sky)(const float*)) {
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  put32(out, 124);
  put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
  put32(out, kSize);
  put32(out, kSize);
  put32(out, kSize * 4);
  put32(out, 0);  // depth
  put32(out, 0);  // mip count (one level)
  for (int i = 0; i < 11; ++i) put32(out, 0);
  put32(out, 32);           // pixel format size
  put32(out, 0x40 | 0x1);   // RGB with alpha
  put32(out, 0);            // four-cc
  put32(out, 32);           // bits
  put32(out, 0x00FF0000);
  put32(out, 0x0000FF00);
  put32(out, 0x000000FF);
  put32(out, 0xFF000000);
  put32(out, 0x1000 | 0x8);  // texture, complex
  put32(out, 0x200 | 0xFC00);  // cube map, all faces
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  auto byte = [](float c) { return static_cast<uint8_t>(std::lround(std::min(std::max(c, 0.0f), 1.0f) * 255.0f)); };
  for (int face = 0; face < 6; ++face) {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        float d[3];
        faceDirection(face, (x + 0.5f) / kSize * 2.0f - 1.0f, (y + 0.5f) / kSize * 2.0f - 1.0f, d);
        const Colour c = sky(d);
        out.push_back(byte(c.b));
        out.push_back(byte(c.g));
        out.push_back(byte(c.r));
        out.push_back(255);
      }
    }
  }
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skyboxgen <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!writeCube(folder + "/skybox.dds", &duskSky) || !writeCube(folder + "/skybox_blue.dds", &daySky)) {
    std::fprintf(stderr, "skyboxgen: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
