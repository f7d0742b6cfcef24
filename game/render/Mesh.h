#pragma once
// The render side of one .mesh file: header, groups, bounds and the vertex and
// index data, plus the GPU buffers the render backend made from them. Meshes
// are shared by every component that names them and live until the process ends.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/AABB.h"
#include "game/core/ByteBuffer.h"

class DataProvider;
class RenderBackend;

/// The 72-byte record at the start of a .mesh file.
struct MeshHeader {
  uint32_t magic = 0x2233EE11u;          ///< File magic.
  uint32_t version = 3;                  ///< Format version.
  uint32_t primitiveCount = 0;           ///< Primitives of the whole mesh.
  uint32_t vertexCount = 0;              ///< Vertices in the vertex data.
  uint32_t vertexType = 0;               ///< Layout code 1000..1013.
  uint32_t vertexSize = 0;               ///< Bytes per vertex (the stride).
  uint32_t indexSize = 0;                ///< 2 for 16-bit indices, else 4.
  uint32_t primitiveType = 0x7FFFFFFFu;  ///< Direct3D primitive type (unset until read).
  uint32_t indexCount = 0;               ///< Indices in the index data.
  uint32_t reserved = 0;                 ///< Not read.
  uint32_t groupCount = 0;               ///< Number of group records.
  float boxMin[3] = {0, 0, 0};           ///< Smallest corner of the bounds.
  float boxMax[3] = {0, 0, 0};           ///< Largest corner of the bounds.
  uint32_t magicEnd = 0x2233EE11u;       ///< Closing magic of the header.
};

/// A range of the index data drawn with one material.
struct MeshGroup {
  uint32_t firstIndex = 0;          ///< First index of the group, in indices.
  uint32_t indexCount = 0;          ///< Number of indices; count / 3 triangles.
  std::vector<uint32_t> boneIds;    ///< Matrix palette (files of version 4 and above).
};

class Mesh {
 public:
  /// Reads the file's bytes; the installed reader, else MeshFile's bounded one.
  typedef bool (*Reader)(Mesh& mesh, DataProvider& source);

  /// An empty mesh with a fresh serial number.
  Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  virtual ~Mesh() = default;

  /// Reads a .mesh from the source and asks the backend for buffers; false (with a message) on a bad file.
  bool load(DataProvider& source);
  /// Draws the whole mesh; nothing for a mesh without buffers.
  void render() const;
  /// Binds the streams and index buffer for drawing groups; the group only has to be below the count.
  void bind(int group) const;
  /// Draws one group of the mesh bound by bind.
  void drawBoundGroup(int group) const;
  /// bind then drawBoundGroup.
  void renderGroup(int group) const;
  /// Binds the mesh as the per-vertex stream of an instanced draw of frequency instances.
  void bindForInstancing(int frequency, RenderBackend& fx) const;
  /// bind through the given backend.
  void bind(int group, RenderBackend& fx) const;
  /// drawBoundGroup through the given backend.
  void drawBoundGroup(int group, RenderBackend& fx) const;

  /// Model-space bounds.
  const AABB& getBounds() const { return bounds_; }
  /// Replaces the bounds.
  void setBounds(const AABB& box) { bounds_ = box; }
  /// The name the manager holds the mesh under.
  const std::string& getName() const { return name_; }
  /// Sets the name.
  void setName(const std::string& name) { name_ = name; }
  /// The header as read.
  const MeshHeader& getHeader() const { return header_; }
  /// The group records.
  const std::vector<MeshGroup>& getGroups() const { return groups_; }
  /// Number of groups.
  int getGroupCount() const { return static_cast<int>(groups_.size()); }
  /// Fixed-function vertex format code (0 for the declaration types).
  uint32_t getFixedFormat() const { return fixedFormat_; }
  /// Byte offset of the first vertex in the vertex buffer.
  uint32_t getVertexOffset() const { return vertexOffset_; }
  /// The vertex bytes as read (kept for the backend and for CPU-side tools).
  const ByteBuffer& getVertexData() const { return vertexData_; }
  /// The index bytes as read.
  const ByteBuffer& getIndexData() const { return indexData_; }
  /// Whether the mesh holds drawable data (a failed load leaves none).
  bool hasBuffers() const { return loaded_; }
  /// Process-unique number of this mesh object (backends key their GPU buffers by it).
  uint64_t getSerial() const { return serial_; }

  /// Fills the mesh from CPU data (tools and tests); the header's counts must match the data.
  void setData(const MeshHeader& header, const std::vector<MeshGroup>& groups, ByteBuffer vertices,
               ByteBuffer indices);
  /// setData from plain byte vectors (copies them).
  void setData(const MeshHeader& header, const std::vector<MeshGroup>& groups, const std::vector<uint8_t>& vertices,
               const std::vector<uint8_t>& indices);
  /// Installs a reader in place of MeshFile's (tests count loads with it; null restores it).
  static void setReader(Reader reader);
  /// The fixed-function format code of a vertex type (0 for 1004, 1013 and unknown types).
  static uint32_t fixedFormatFor(uint32_t vertexType);

 private:

  std::string name_;
  MeshHeader header_;
  std::vector<MeshGroup> groups_;
  uint32_t fixedFormat_ = 0;
  uint32_t vertexOffset_ = 0;
  ByteBuffer vertexData_;
  ByteBuffer indexData_;
  AABB bounds_;
  bool loaded_ = false;
  uint64_t serial_;
};
