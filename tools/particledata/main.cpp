// Writes the particle textures (data/particles/texture/*.tga) and the particle
// meshes (data/particles/mesh/*.mesh) of the sample data.
//   particledata <texture folder> <mesh folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

#include "game/core/CFileDataSaver.h"
#include "game/render/MeshFile.h"
#include "tools/meshwriter/MeshBuilder.h"

namespace {

constexpr int kSize = 64;

using tga::Texel;

// Clamps to [0, 1] and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 and truncates to 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::fmax(0.0f, std::fmin(1.0f, v)) * 255.0f + 0.5f); }

// A kSize x kSize texture from a function of (u, v) in [0, 1] giving rgb and alpha.
using Shader = std::function<void(float u, float v, float rgba[4])>;

std::vector<Texel> paint(const Shader& shade, int size = kSize) {
  // Rows are stored top to bottom, each row left to right.
  std::vector<Texel> out(static_cast<size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float c[4] = {1, 1, 1, 1};
      // The shader is sampled at texel centres, so with 64 texels u runs from 0.5/64 to 63.5/64
      // and never reaches 0 or 1.
      shade((x + 0.5f) / size, (y + 0.5f) / size, c);
      out[static_cast<size_t>(y * size + x)] = {byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])};
    }
  return out;
}

// Twice the distance from the centre: 0 at the centre, 1 at the middle of each edge, and about
// 1.41 at the corners.
float radius(float u, float v) { return std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f; }

// Cheap hash noise for puffy shapes.
float noise(float u, float v, int k) {
  const float s = std::sin(u * 12.9898f * (k + 1) + v * 78.233f) * 43758.5453f;
  // Keeps only the fractional part, so the result lies in [0, 1).
  return s - std::floor(s);
}

// Blends the hash values at the four lattice corners around (u, v) on a 6 x 6 grid, which gives a
// noise that changes smoothly instead of jumping from texel to texel.
float smoothNoise(float u, float v, int k) {
  const float n = 6.0f;
  const float x = u * n, y = v * n;
  const float x0 = std::floor(x), y0 = std::floor(y);
  const float fx = x - x0, fy = y - y0;
  // Lattice coordinates are divided back by n, so neighbouring cells share their corner values.
  auto at = [&](float a, float b) { return noise(a / n, b / n, k); };
  const float top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
  const float bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}

Shader softDot(float power) {
  return [power](float u, float v, float c[4]) {
    c[0] = c[1] = c[2] = 1;
    // Alpha falls from 1 at the centre to 0 at radius 1; at radius 0.5 with power 2 it is 0.25,
    // and a higher power gives a tighter dot.
    c[3] = std::pow(std::fmax(0.0f, 1.0f - radius(u, v)), power);
  };
}

Shader puff(int k) {
  return [k](float u, float v, float c[4]) {
    c[0] = c[1] = c[2] = 1;
    const float body = std::fmax(0.0f, 1.0f - radius(u, v));
    // The squared falloff scaled by a factor between 0.6 and 1.4 can exceed 1 near the centre,
    // hence the clamp.
    c[3] = std::fmin(1.0f, body * body * (0.6f + 0.8f * smoothNoise(u, v, k)));
  };
}

// Four flame tongues in a 2 x 2 atlas, each a teardrop leaning a little differently.
void flameAtlas(float u, float v, float c[4]) {
  // Quadrant index: left-top 0, right-top 1, left-bottom 2, right-bottom 3.
  const int tile = (u < 0.5f ? 0 : 1) + (v < 0.5f ? 0 : 2);
  // lu and lv are the coordinates within the tile, rescaled to 0..1.
  const float lu = std::fmod(u, 0.5f) * 2.0f, lv = std::fmod(v, 0.5f) * 2.0f;
  // The tiles lean by -0.09, -0.03, 0.03 and 0.09.
  const float lean = (tile - 1.5f) * 0.06f;
  const float width = 0.45f * std::sqrt(std::fmax(0.0f, lv));  // narrow at the top (v = 0), wide below
  // The lean shifts the centre line most at the top and not at all at the bottom; the 0.01 floor
  // avoids dividing by the zero width at lv = 0.
  const float dx = (lu - 0.5f - lean * (1.0f - lv)) / std::fmax(width, 0.01f);
  // The last factor fades the flame out over the bottom quarter of each tile.
  const float body = std::fmax(0.0f, 1.0f - dx * dx) * std::fmin(1.0f, (1.0f - lv) * 4.0f);
  c[0] = 1;
  c[1] = 0.6f + 0.4f * body;
  c[2] = 0.3f * body;
  c[3] = std::fmin(1.0f, body * (0.7f + 0.5f * smoothNoise(u, v, tile)));
}

// Tiles numbered by their count of dots, so a drawn tile shows which one it is.
void tileAtlas(float u, float v, float c[4]) {
  // Uses the same quadrant numbering as flameAtlas, with one solid opaque colour per tile.
  const int tile = (u < 0.5f ? 0 : 1) + (v < 0.5f ? 0 : 2);
  const float colours[4][3] = {{1, 0.2f, 0.2f}, {0.2f, 1, 0.2f}, {0.2f, 0.4f, 1}, {1, 1, 0.2f}};
  c[0] = colours[tile][0];
  c[1] = colours[tile][1];
  c[2] = colours[tile][2];
  c[3] = 1;
}

void ring(float u, float v, float c[4]) {
  const float r = radius(u, v);
  c[0] = c[1] = c[2] = 1;
  // Alpha peaks at radius 0.8 and reaches 0 at 0.8 ± 0.125.
  c[3] = std::fmax(0.0f, 1.0f - std::fabs(r - 0.8f) * 8.0f);
}

void stoneChip(float u, float v, float c[4]) {
  // The brightness factor stays between 0.7 and 1.0.
  const float n = 0.7f + 0.3f * smoothNoise(u, v, 7);
  c[0] = 0.85f * n;
  c[1] = 0.8f * n;
  c[2] = 0.7f * n;
  c[3] = 1;
}

bool writeMesh(const std::string& path, const MeshBuilder& builder, uint32_t type) {
  MeshFile mesh;
  std::string error;
  if (!builder.build(type, mesh, error)) {
    std::fprintf(stderr, "particledata: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  CFileDataSaver saver(path);
  if (!mesh.write(saver) || !saver.close()) {
    // The error text comes from the mesh only.
    std::fprintf(stderr, "particledata: %s: %s\n", path.c_str(), mesh.getError().c_str());
    return false;
  }
  return true;
}

MeshBuilder::Vertex vertex(float x, float y, float z, float u, float v) {
  // The normal and tangent keep the Vertex defaults, since these meshes never compute them.
  MeshBuilder::Vertex out;
  out.pos[0] = x, out.pos[1] = y, out.pos[2] = z;
  out.uv0[0] = u, out.uv0[1] = v;
  return out;
}

// The unit quad every billboard is drawn with: x and y in [-0.5, 0.5], v = 0 at the top.
MeshBuilder quad() {
  MeshBuilder b;
  b.addVertex(vertex(-0.5f, 0.5f, 0, 0, 0));
  b.addVertex(vertex(0.5f, 0.5f, 0, 1, 0));
  b.addVertex(vertex(-0.5f, -0.5f, 0, 0, 1));
  b.addVertex(vertex(0.5f, -0.5f, 0, 1, 1));
  b.addTriangle(0, 1, 2);
  // Vertex 0 is top-left, 1 top-right, 2 bottom-left and 3 bottom-right; both triangles share the
  // 1–2 diagonal.
  b.addTriangle(2, 1, 3);
  return b;
}

// A small tetrahedron: a stone chip thrown by a smash.
MeshBuilder chip() {
  MeshBuilder b;
  const float p[4][3] = {{0, 0.6f, 0}, {-0.5f, -0.3f, 0.4f}, {0.5f, -0.3f, 0.4f}, {0, -0.3f, -0.6f}};
  // Each face gets three vertices of its own, giving 12 vertices in all, so every face carries the
  // same uv triangle.
  const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  for (const auto& f : faces) {
    const uint32_t a = b.addVertex(vertex(p[f[0]][0], p[f[0]][1], p[f[0]][2], 0.5f, 0));
    const uint32_t c = b.addVertex(vertex(p[f[1]][0], p[f[1]][1], p[f[1]][2], 0, 1));
    const uint32_t d = b.addVertex(vertex(p[f[2]][0], p[f[2]][1], p[f[2]][2], 1, 1));
    b.addTriangle(a, c, d);
  }
  return b;
}

// Spawn points along the lip of a waterfall: a row of vertices 3 units wide.
MeshBuilder waterfallLine() {
  MeshBuilder b;
  const int n = 16;
  for (int i = 0; i < n; ++i) {
    // 16 points spaced 3/15 = 0.2 apart, from -1.5 to 1.5.
    const float x = -1.5f + 3.0f * static_cast<float>(i) / (n - 1);
    b.addVertex(vertex(x, 0, 0.05f * std::sin(x * 3.0f), 0, 0));
  }
  // build refuses a mesh without triangles, so the points are joined by a strip of 14 thin
  // triangles.
  for (int i = 0; i + 2 < n; ++i) b.addTriangle(static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1),
                                                static_cast<uint32_t>(i + 2));
  return b;
}

// A small round ball (radius 0.5): the core of each of po's neck balls.
MeshBuilder neckBall() {
  MeshBuilder b;
  const int rings = 6, segments = 10;
  const float pi = 3.14159265f;
  // 7 rings of 11 vertices, 77 in all; the seam column repeats so that u reaches 1, and the first
  // and last rings each collapse to a single pole point.
  for (int r = 0; r <= rings; ++r) {
    const float polar = pi * static_cast<float>(r) / rings;
    for (int s = 0; s <= segments; ++s) {
      const float around = 2.0f * pi * static_cast<float>(s) / segments;
      b.addVertex(vertex(0.5f * std::sin(polar) * std::cos(around), 0.5f * std::cos(polar),
                         0.5f * std::sin(polar) * std::sin(around), static_cast<float>(s) / segments,
                         static_cast<float>(r) / rings));
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // c is the vertex directly below a, in the next ring.
      const uint32_t a = static_cast<uint32_t>(r * (segments + 1) + s), c = a + segments + 1;
      b.addTriangle(a, c, a + 1);
      b.addTriangle(a + 1, c, c + 1);
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: particledata <texture folder> <mesh folder>\n");
    return 2;
  }
  // A trailing '/' is added so that names can be appended directly.
  const std::string tex = std::string(argv[1]) + "/";
  const std::string mesh = std::string(argv[2]) + "/";
  struct Named {
    const char* name;
    Shader shade;
  };
  const Named textures[] = {
      {"default", softDot(1.5f)},         {"glow", softDot(2.0f)},
      {"spark", softDot(3.0f)},           {"drop", softDot(1.2f)},
      {"smoke", puff(1)},                 {"dust", puff(2)},
      {"fire", flameAtlas},               {"tile_atlas", tileAtlas},
      {"ring", ring},                     {"stone_chip", stoneChip},
  };
  bool ok = true;
  for (const Named& t : textures) {
    // A failed texture is reported and the loop carries on, so the other files are still written.
    if (!tga::write(tex + t.name + ".tga", kSize, kSize, paint(t.shade))) {
      std::fprintf(stderr, "particledata: cannot write %s%s.tga\n", tex.c_str(), t.name);
      ok = false;
    }
  }
  // writeMesh is evaluated before "&& ok", so every mesh is attempted even after an earlier
  // failure.
  ok = writeMesh(mesh + "particle.mesh", quad(), MeshFile::VERTEX_PT) && ok;
  ok = writeMesh(mesh + "chip.mesh", chip(), MeshFile::VERTEX_PT) && ok;
  ok = writeMesh(mesh + "neck_ball.mesh", neckBall(), MeshFile::VERTEX_PT) && ok;
  // This type carries normals, and here they are the Vertex default +y.
  ok = writeMesh(mesh + "waterfall_line.mesh", waterfallLine(), MeshFile::VERTEX_PNT) && ok;
  return ok ? 0 : 1;
}
