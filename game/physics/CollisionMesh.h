#pragma once
// Triangle soup of one .collisionmesh file. The file is outside input: every
// count, size and index is checked against what the file holds before any of
// it can reach Bullet.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/AABB.h"

class DataProvider;

/// One collision mesh read from a .collisionmesh file.
class CollisionMesh {
 public:
  /// Frames the header, the data and the end of the file.
  static constexpr uint32_t kMagic = 0x2233EE11u;
  /// The only version the reader accepts.
  static constexpr uint32_t kVersion = 2;
  /// Size of the fixed header in bytes.
  static constexpr size_t kHeaderSize = 60;
  /// Bytes per vertex the shapes are built for (three floats).
  static constexpr uint32_t kBytesPerVertex = 12;
  /// Bytes per index the shapes are built for (32-bit).
  static constexpr uint32_t kBytesPerIndex = 4;

  /// An empty mesh called name.
  explicit CollisionMesh(const std::string& name = std::string());

  /// Reads the whole file from provider; false (with a message naming the file) when it is refused.
  bool read(DataProvider& provider);

  /// Name the cache knows the mesh by.
  const std::string& getName() const { return name; }
  /// Renames the mesh (the cache names it after its request, not its path).
  void setName(const std::string& name_) { name = name_; }
  /// Triangle count of the header.
  uint32_t getTriangleCount() const { return triangleCount; }
  /// Vertex count of the header.
  uint32_t getVertexCount() const { return vertexCount; }
  /// Index count of the header (three per triangle, or 0).
  uint32_t getIndexCount() const { return indexCount; }
  /// Vertex positions, three floats per vertex.
  const float* getVertices() const { return vertices.data(); }
  /// Triangle corner indices, all below the vertex count.
  const uint32_t* getIndices() const { return indices.data(); }
  /// Bounding box from the header.
  const AABB& getAabb() const { return aabb; }

 private:
  bool fail(const std::string& what) const;

  std::string name;
  uint32_t triangleCount = 0;
  uint32_t vertexCount = 0;
  uint32_t bytesPerVertex = 0;
  uint32_t bytesPerIndex = 0;
  uint32_t indexCount = 0;
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  AABB aabb;
};
