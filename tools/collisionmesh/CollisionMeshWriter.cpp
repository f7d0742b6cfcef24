/*
 * Collects a triangle mesh as flat arrays, three floats per vertex and three indices per triangle,
 * and serialises it as little-endian words. Each shape builder and addObj reads the vertex count
 * first and offsets its own indices by it, so several pieces can be appended into one mesh.
 * write() sends the bytes() output through a temporary file that is renamed over the target.
 */
#include "tools/collisionmesh/CollisionMeshWriter.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Written three times by bytes(): in the header, between the bounds and the vertices, and at the
// very end.
constexpr uint32_t kMagic = 0x2233EE11u;

// Least significant byte first on any host, so 0x01020304 goes out as 04 03 02 01.
void putWord(std::vector<unsigned char>& out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((w >> (8 * i)) & 0xFF));
}

void putFloat(std::vector<unsigned char>& out, float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  putWord(out, w);
}

}  // namespace

uint32_t CollisionMeshWriter::addVertex(float x, float y, float z) {
  vertices.push_back(x);
  vertices.push_back(y);
  vertices.push_back(z);
  return static_cast<uint32_t>(vertices.size() / 3 - 1);
}

void CollisionMeshWriter::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
}

void CollisionMeshWriter::addBox(const float mn[3], const float mx[3]) {
  const uint32_t base = static_cast<uint32_t>(vertexCount());
  for (int i = 0; i < 8; ++i) {
    addVertex((i & 1) ? mx[0] : mn[0], (i & 2) ? mx[1] : mn[1], (i & 4) ? mx[2] : mn[2]);
  }
  // Corner i has x from bit 0, y from bit 1, z from bit 2; each face is two
  // triangles wound counter-clockwise seen from outside.
  static const uint32_t faces[6][4] = {
      {0, 4, 6, 2}, {1, 3, 7, 5},  // -x, +x
      {0, 1, 5, 4}, {2, 6, 7, 3},  // -y, +y
      {0, 2, 3, 1}, {4, 5, 7, 6},  // -z, +z
  };
  // Each quad f0 f1 f2 f3 becomes (f0,f1,f2) and (f0,f2,f3), giving 12 triangles over the 8
  // corners.
  for (const auto& f : faces) {
    addTriangle(base + f[0], base + f[1], base + f[2]);
    addTriangle(base + f[0], base + f[2], base + f[3]);
  }
}

void CollisionMeshWriter::addPlane(float size, float y) {
  const float h = size * 0.5f;
  const uint32_t a = addVertex(-h, y, -h);
  const uint32_t b = addVertex(-h, y, h);
  const uint32_t c = addVertex(h, y, h);
  const uint32_t d = addVertex(h, y, -h);
  addTriangle(a, b, c);
  addTriangle(a, c, d);
}

void CollisionMeshWriter::addSphere(float radius, int segments) {
  constexpr float kPi = 3.14159265f;
  // Fewer than three segments are raised to three, and rings is half of that but at least two:
  // segments 8 gives 8 around and 4 rings.
  const int around = segments < 3 ? 3 : segments;
  const int rings = around / 2 < 2 ? 2 : around / 2;
  const uint32_t base = static_cast<uint32_t>(vertexCount());
  // A grid of (rings+1) x (around+1) vertices; column s = around repeats s = 0, so no quad has to
  // wrap its index, and each pole row repeats a single point.
  for (int r = 0; r <= rings; ++r) {
    const float theta = kPi * r / rings;  // 0 at the top
    for (int s = 0; s <= around; ++s) {
      const float phi = 2 * kPi * s / around;
      addVertex(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta), radius * std::sin(theta) * std::sin(phi));
    }
  }
  // With 8 around and 4 rings, the top row of quads gives 8 triangles, the two middle rows 16 each
  // and the bottom row 8, so 48 in all.
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < around; ++s) {
      const uint32_t a = base + r * (around + 1) + s, below = a + around + 1;
      // The rings' first and last quads close on the poles as single triangles.
      if (r > 0) addTriangle(a, below, a + 1);
      if (r < rings - 1) addTriangle(a + 1, below, below + 1);
    }
  }
}

void CollisionMeshWriter::addTerrain(float size, int cells, float amplitude) {
  // A zero or negative count becomes one cell, so the step never divides by zero.
  if (cells < 1) cells = 1;
  const uint32_t base = static_cast<uint32_t>(vertexCount());
  const float step = size / cells;
  const float h = size * 0.5f;
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      const float x = -h + i * step;
      const float z = -h + j * step;
      // Two long waves: rolling ground a character can walk over.
      const float y = amplitude * (std::sin(x * 0.15f) * std::cos(z * 0.11f));
      addVertex(x, y, z);
    }
  }
  const uint32_t row = static_cast<uint32_t>(cells + 1);
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      // v is the quad's corner (i, j) and v+row is the one at j+1; 4 cells give 25 vertices and 32
      // triangles.
      const uint32_t v = base + j * row + i;
      addTriangle(v, v + row, v + row + 1);
      addTriangle(v, v + row + 1, v + 1);
    }
  }
}

bool CollisionMeshWriter::addObj(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "obj " + path + ": cannot open the file";
    return false;
  }
  // OBJ indices are 1-based within this file only, so they are shifted past the vertices already
  // held (base) and checked against those read so far (objVertices).
  const uint32_t base = static_cast<uint32_t>(vertexCount());
  uint32_t objVertices = 0;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "v") {
      float x, y, z;
      if (!(words >> x >> y >> z)) {
        error = "obj " + path + ":" + std::to_string(lineNumber) + ": vertex needs three numbers";
        return false;
      }
      addVertex(x, y, z);
      ++objVertices;
    } else if (tag == "f") {
      std::vector<uint32_t> corners;
      std::string corner;
      while (words >> corner) {
        // "7", "7/1", "7//3", "7/1/3": the position index comes first; negative counts from the end.
        long i = std::strtol(corner.c_str(), nullptr, 10);
        // strtol stops at the first slash, and a corner with no leading number gives 0 and fails
        // the range check; with 10 vertices read, -1 becomes 10.
        if (i < 0) i = static_cast<long>(objVertices) + i + 1;
        if (i < 1 || i > static_cast<long>(objVertices)) {
          error = "obj " + path + ":" + std::to_string(lineNumber) + ": face refers to vertex " +
                  corner + " of " + std::to_string(objVertices);
          return false;
        }
        corners.push_back(base + static_cast<uint32_t>(i - 1));
      }
      if (corners.size() < 3) {
        error = "obj " + path + ":" + std::to_string(lineNumber) + ": face needs three corners";
        return false;
      }
      // Fans from the first corner: a face a b c d gives (a,b,c) and (a,c,d), so n corners give
      // n-2 triangles.
      for (size_t k = 1; k + 1 < corners.size(); ++k) addTriangle(corners[0], corners[k], corners[k + 1]);
    }
  }
  return true;
}

std::vector<unsigned char> CollisionMeshWriter::bytes() const {
  float mn[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float mx[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (size_t i = 0; i < vertices.size(); ++i) {
    mn[i % 3] = std::fmin(mn[i % 3], vertices[i]);
    mx[i % 3] = std::fmax(mx[i % 3], vertices[i]);
  }
  // Without vertices the bounds would stay at FLT_MAX and -FLT_MAX, so zeros are written instead.
  if (vertices.empty()) {
    for (int k = 0; k < 3; ++k) mn[k] = mx[k] = 0.0f;
  }
  std::vector<unsigned char> out;
  // 64 covers the fixed part: eight header words, six bound floats and the two later magic words,
  // (8+6+2) x 4 bytes.
  out.reserve(64 + vertices.size() * 4 + indices.size() * 4);
  putWord(out, kMagic);
  putWord(out, 2);
  putWord(out, static_cast<uint32_t>(triangleCount()));
  putWord(out, static_cast<uint32_t>(vertexCount()));
  putWord(out, 12);
  putWord(out, 4);
  putWord(out, static_cast<uint32_t>(indices.size()));
  putWord(out, 0);
  for (float f : mn) putFloat(out, f);
  for (float f : mx) putFloat(out, f);
  putWord(out, kMagic);
  for (float f : vertices) putFloat(out, f);
  for (uint32_t i : indices) putWord(out, i);
  putWord(out, kMagic);
  return out;
}

bool CollisionMeshWriter::write(const std::string& path, std::string& error) const {
  const std::vector<unsigned char> data = bytes();
  const std::string temp = path + ".tmp";
  // The target is replaced only by the rename, after every byte is written and the file is closed;
  // on any failure the temporary file is removed.
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "collision mesh " + path + ": cannot create " + temp;
    return false;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = "collision mesh " + path + ": writing failed";
    return false;
  }
  return true;
}
