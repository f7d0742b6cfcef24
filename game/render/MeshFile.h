#pragma once
// The engine's binary render mesh (.mesh): a 72-byte header, the group
// records, one vertex block, an optional index block and a closing magic. This
// class holds a mesh as plain bytes; `Mesh::load` turns it into device buffers
// and the mesh converter and tools write it.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/AABB.h"
#include "game/core/ByteBuffer.h"

class CDataSaver;
class DataProvider;
class Mesh;

class MeshFile {
 public:
  /// Opening and closing word of the header and of the file.
  static constexpr uint32_t MAGIC = 0x2233EE11;
  /// Version written by the converter and the tools (adds bone lists to groups).
  static constexpr uint32_t CURRENT_VERSION = 4;
  /// Oldest version the reader accepts.
  static constexpr uint32_t MIN_VERSION = 2;
  /// First version whose group records carry a bone list.
  static constexpr uint32_t BONES_VERSION = 4;
  /// Direct3D 9 primitive type code of a triangle list.
  static constexpr uint32_t TRIANGLE_LIST = 4;
  /// Direct3D 9 primitive type code of a triangle strip.
  static constexpr uint32_t TRIANGLE_STRIP = 5;

  /// Vertex layout codes; 1005 to 1009 do not exist and are refused.
  enum VertexType : uint32_t {
    VERTEX_P = 1000,               ///< position (12 bytes)
    VERTEX_PT = 1001,              ///< position, uv (20)
    VERTEX_PNT = 1002,             ///< position, normal, uv (32)
    VERTEX_PNTT = 1003,            ///< position, normal, uv, uv (40)
    VERTEX_SKINNED = 1004,         ///< position, weights, bone indices, uv, normal, tangent (56)
    VERTEX_PNT_TANGENT = 1010,     ///< position, normal, uv, tangent (48)
    VERTEX_PNT_TANGENT_UV = 1011,  ///< position, normal, uv, tangent, uv (56)
    VERTEX_PNT_TANGENT_B = 1012,   ///< as 1010 (48)
    VERTEX_VEGETATION = 1013,      ///< position, normal, uv, uv, uv, float4 (64)
  };

  /// The 72-byte header, field for field as it lies in the file.
  struct Header {
    uint32_t magic = MAGIC;                  ///< 0x2233EE11
    uint32_t version = CURRENT_VERSION;      ///< format version, 2 or more
    uint32_t primitiveCount = 0;             ///< primitives drawn when the whole mesh is drawn
    uint32_t vertexCount = 0;                ///< vertices in the vertex block
    uint32_t vertexType = VERTEX_PNT;        ///< layout code
    uint32_t vertexSize = 32;                ///< bytes per vertex (the stride)
    uint32_t indexSize = 2;                  ///< 2 or 4 bytes per index
    uint32_t primitiveType = TRIANGLE_LIST;  ///< Direct3D 9 primitive type code
    uint32_t indexCount = 0;                 ///< indices in the index block, 0 for none
    uint32_t reserved = 0;                   ///< not read
    uint32_t groupCount = 0;                 ///< group records
    float boxMin[3] = {0, 0, 0};             ///< smallest corner of the bounding box
    float boxMax[3] = {0, 0, 0};             ///< largest corner of the bounding box
    uint32_t magicTail = MAGIC;              ///< 0x2233EE11 again
  };

  /// One group: a range of the index block drawn with one material.
  struct Group {
    uint32_t firstIndex = 0;      ///< first index of the range, in indices
    uint32_t indexCount = 0;      ///< indices in the range
    std::vector<uint32_t> bones;  ///< matrix palette: skeleton bone ids (version 4 and later)
  };

  Header header;                  ///< The header as read or to be written.
  std::vector<Group> groups;      ///< The group records.
  ByteBuffer vertices;            ///< The vertex block, vertexCount * vertexSize bytes.
  ByteBuffer indices;             ///< The index block, indexCount * indexSize bytes.

  /// Reads a whole mesh, checking every count, size and index against the
  /// data and that the box and every float of the vertices is finite; on
  /// failure returns false with getError set (naming the offset of a number
  /// that is not finite) and the mesh emptied.
  bool read(DataProvider& source);
  /// Checks the mesh and writes it; false with getError set when it is
  /// inconsistent or the sink refuses bytes.
  bool write(CDataSaver& sink);
  /// Sets the counts, the primitive count and the bounding box from the data
  /// (keeps version, vertex type and size, index size and primitive type).
  void updateHeader();
  /// Reader for `Mesh::setReader`: reads with every check and hands the data to
  /// the mesh. A source that did not open fails quietly (the mesh manager then
  /// tries its fallback folder); a damaged file is reported as an error.
  static bool loadInto(Mesh& mesh, DataProvider& source);
  /// The reason of the last failed read or write, naming the source.
  const std::string& getError() const { return error_; }
  /// The header's box as an AABB.
  AABB getBounds() const;

  /// True for the vertex types the engine draws (1000-1004, 1010-1013).
  static bool isAcceptedVertexType(uint32_t type);
  /// Bytes of the elements of an accepted vertex type, 0 for any other.
  static uint32_t layoutSize(uint32_t type);
  /// Bytes per index for an index size field (2 for 2, otherwise 4).
  static uint32_t indexBytes(uint32_t indexSizeField) { return indexSizeField == 2 ? 2 : 4; }
  /// Index at position i of the index block, read with the header's index size.
  uint32_t indexAt(size_t i) const;

 private:
  // What makes the mesh unusable (counts, sizes, ranges, indices), empty when nothing.
  std::string findProblem() const;
  bool fail(const std::string& name, const std::string& what);

  std::string error_;
};
