#pragma once
// Collects vertices and triangles in a layout-free form and packs them into a
// .mesh of any accepted vertex type.
#include <cstdint>
#include <string>
#include <vector>

#include "game/render/MeshFile.h"

class MeshBuilder {
 public:
  /// Every attribute any vertex type can hold; each type packs the ones it has.
  struct Vertex {
    float pos[3] = {0, 0, 0};             ///< position
    float normal[3] = {0, 1, 0};          ///< unit normal
    float uv0[2] = {0, 0};                ///< material texture coordinates
    float uv1[2] = {0, 0};                ///< second set (light map, patch-wide)
    float uv2[2] = {0, 0};                ///< vegetation: sway weight 0..1 (root to tip), phase 0..1
    float tangent[4] = {1, 0, 0, 1};      ///< tangent x, y, z and handedness
    uint8_t weights[4] = {255, 0, 0, 0};  ///< skinning weights (type 1004)
    uint8_t bones[4] = {0, 0, 0, 0};      ///< palette positions (type 1004)
  };

  /// Appends a vertex; returns its number.
  uint32_t addVertex(const Vertex& v);
  /// Appends a triangle. Scenes cull clockwise faces, so a front face runs
  /// counter-clockwise seen from outside: (b - a) x (c - a) points inwards.
  void addTriangle(uint32_t a, uint32_t b, uint32_t c);
  /// Starts a new group (material) at the next triangle.
  void beginGroup();
  /// Recomputes per-vertex tangents from positions and uv0.
  void computeTangents();
  /// Recomputes smooth per-vertex normals from the triangles.
  void computeNormals();
  /// Number of vertices so far.
  size_t getVertexCount() const { return vertices_.size(); }
  /// Number of triangles so far.
  size_t getTriangleCount() const { return indices_.size() / 3; }
  /// Vertex number i.
  const Vertex& getVertex(size_t i) const { return vertices_[i]; }
  /// Mutable vertex number i.
  Vertex& vertex(size_t i) { return vertices_[i]; }

  /// Packs the mesh as vertexType (16-bit indices while they fit); false with
  /// error set for a refused type or an empty mesh.
  bool build(uint32_t vertexType, MeshFile& out, std::string& error) const;

 private:
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<uint32_t> groupStarts_{0};  // first index of each group
};
