#pragma once
// Hand-made .collisionmesh bytes for the tests: every header word can be set
// on its own so a test can break exactly one thing.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/MemoryDataProvider.h"

struct MeshBytes {
  uint32_t magic = 0x2233EE11u;
  uint32_t version = 2;
  uint32_t triangles = 0;
  uint32_t vertexCount = 0;  // 0 = from the vertex list
  bool vertexCountSet = false;
  uint32_t bytesPerVertex = 12;
  uint32_t bytesPerIndex = 4;
  uint32_t indexCount = 0;
  bool indexCountSet = false;
  uint32_t magic2 = 0x2233EE11u;
  uint32_t endMagic = 0x2233EE11u;
  bool writeEnd = true;
  std::vector<float> vertices;
  std::vector<uint32_t> indices;

  /// A square floor of side size at height y (two triangles).
  static MeshBytes floor(float size, float y) {
    const float h = size * 0.5f;
    MeshBytes m;
    m.vertices = {-h, y, -h, -h, y, h, h, y, h, h, y, -h};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.triangles = 2;
    return m;
  }

  /// A square floor of side size at height y made of cells x cells quads (small triangles keep contacts stable).
  static MeshBytes grid(float size, int cells, float y) {
    MeshBytes m;
    const float step = size / cells;
    for (int j = 0; j <= cells; ++j) {
      for (int i = 0; i <= cells; ++i) {
        m.vertices.insert(m.vertices.end(), {-size * 0.5f + i * step, y, -size * 0.5f + j * step});
      }
    }
    const uint32_t row = uint32_t(cells + 1);
    for (int j = 0; j < cells; ++j) {
      for (int i = 0; i < cells; ++i) {
        const uint32_t v = uint32_t(j) * row + uint32_t(i);
        m.indices.insert(m.indices.end(), {v, v + row, v + row + 1, v, v + row + 1, v + 1});
      }
    }
    m.triangles = uint32_t(m.indices.size() / 3);
    return m;
  }

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out;
    auto word = [&out](uint32_t w) {
      for (int i = 0; i < 4; ++i) out.push_back((w >> (8 * i)) & 0xFF);
    };
    auto real = [&word](float f) {
      uint32_t w;
      std::memcpy(&w, &f, 4);
      word(w);
    };
    word(magic);
    word(version);
    word(triangles);
    word(vertexCountSet ? vertexCount : uint32_t(vertices.size() / 3));
    word(bytesPerVertex);
    word(bytesPerIndex);
    word(indexCountSet ? indexCount : uint32_t(indices.size()));
    word(0);
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    for (size_t i = 0; i < vertices.size(); ++i) {
      if (i < 3 || vertices[i] < mn[i % 3]) mn[i % 3] = vertices[i];
      if (i < 3 || vertices[i] > mx[i % 3]) mx[i % 3] = vertices[i];
    }
    for (float f : mn) real(f);
    for (float f : mx) real(f);
    word(magic2);
    for (float f : vertices) real(f);
    for (uint32_t i : indices) word(i);
    if (writeEnd) word(endMagic);
    return out;
  }

  void writeTo(const std::string& path) const {
    const std::vector<unsigned char> b = bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
};

