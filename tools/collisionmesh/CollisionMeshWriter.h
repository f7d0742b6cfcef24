#pragma once
// Builds triangle soups and writes them as .collisionmesh files (version 2).
// The game only reads these files; this tool makes the sample data.
#include <cstdint>
#include <string>
#include <vector>

/// A triangle mesh to be written as a .collisionmesh file.
class CollisionMeshWriter {
 public:
  /// Appends a vertex; returns its index.
  uint32_t addVertex(float x, float y, float z);
  /// Appends one triangle of three vertex indices.
  void addTriangle(uint32_t a, uint32_t b, uint32_t c);
  /// Appends a closed box between the two corners, faces outward.
  void addBox(const float minCorner[3], const float maxCorner[3]);
  /// Appends a square of side size centred on the origin at height y, facing up.
  void addPlane(float size, float y);
  /// Appends a closed sphere of the radius centred on the origin, faces outward: segments round
  /// and half as many rings, the same tessellation as the drawn sphere of meshwriter, so a body
  /// over it meets what is drawn.
  void addSphere(float radius, int segments);
  /// Appends a height-field patch of cells x cells quads over size x size, heights from a smooth wave of the amplitude.
  void addTerrain(float size, int cells, float amplitude);
  /// Reads vertices and faces (fans triangulated) from an OBJ file; false with a message on errors.
  bool addObj(const std::string& path, std::string& error);

  /// The whole file as bytes.
  std::vector<unsigned char> bytes() const;
  /// Writes the file through a temporary file renamed over path; false with a message on errors.
  bool write(const std::string& path, std::string& error) const;

  /// Number of vertices so far.
  size_t vertexCount() const { return vertices.size() / 3; }
  /// Number of triangles so far.
  size_t triangleCount() const { return indices.size() / 3; }

 private:
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
};
