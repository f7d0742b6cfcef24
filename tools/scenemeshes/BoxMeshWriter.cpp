/*
 * Builds a box mesh in memory and writes it to disk in one go. write lays out four vertices per
 * face, each 32 bytes of position, normal and texture coordinates, plus six 16-bit indices per
 * face. It then wraps them in a header, the box's bounds and marker words, all as little-endian
 * 32-bit values. The file is only opened once the whole buffer is ready.
 */
#include "tools/scenemeshes/BoxMeshWriter.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {
// Least significant byte first, whatever the host's byte order.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putF(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  static_assert(sizeof v == sizeof f, "f32");
  // Copies the float's bits unchanged into an integer so they go out through put32.
  __builtin_memcpy(&v, &f, 4);
  put32(out, v);
}
}  // namespace

bool BoxMeshWriter::write(const std::string& path, float x0, float y0, float z0, float x1, float y1, float z1) {
  const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
  std::vector<uint8_t> vertices, indices;
  // Per face: the axis it faces, its sign, and the two axes spanning it (counter-clockwise seen from outside).
  struct Face { int axis; float sign; int u; int v; } faces[] = {
      {0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
  // First vertex index of the current face; 6 faces of 4 vertices give 24, well within 16 bits.
  uint16_t base = 0;
  for (const Face& f : faces) {
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
      float p[3];
      // Each corner takes lo or hi on every axis: the face's own axis by its sign, the two
      // spanning axes by the corner's 0 or 1.
      p[f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
      p[f.u] = c[0] > 0 ? hi[f.u] : lo[f.u];
      p[f.v] = c[1] > 0 ? hi[f.v] : lo[f.v];
      float n[3] = {0, 0, 0};
      n[f.axis] = f.sign;
      for (float x : p) putF(vertices, x);
      for (float x : n) putF(vertices, x);
      // The corner's 0/1 pair doubles as texture coordinates, so each face covers the whole
      // texture once.
      putF(vertices, c[0]);
      putF(vertices, c[1]);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (uint16_t q : quad) {
      const uint16_t i = static_cast<uint16_t>(base + q);
      indices.push_back(static_cast<uint8_t>(i & 0xFF));
      indices.push_back(static_cast<uint8_t>(i >> 8));
    }
    base = static_cast<uint16_t>(base + 4);
  }
  std::vector<uint8_t> file;
  const uint32_t magic = 0x2233EE11u;
  put32(file, magic);
  put32(file, 3);       // version: groups without bone lists
  put32(file, 12);      // primitives
  put32(file, 24);      // vertices
  put32(file, 1002);    // position, normal, one texture set
  put32(file, 32);      // vertex size
  put32(file, 2);       // 16-bit indices
  put32(file, 4);       // triangle list
  put32(file, 36);      // indices
  put32(file, 0);
  put32(file, 1);       // groups
  // The box's bounds follow the header as six floats, lo first.
  for (float x : lo) putF(file, x);
  for (float x : hi) putF(file, x);
  put32(file, magic);
  put32(file, 0);
  put32(file, 36);
  file.insert(file.end(), vertices.begin(), vertices.end());
  file.insert(file.end(), indices.begin(), indices.end());
  put32(file, magic);

  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "scenemeshes: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The close result counts too, since buffered data may only fail to reach disk then.
  return std::fclose(out) == 0 && ok;
}
