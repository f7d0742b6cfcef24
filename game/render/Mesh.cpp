/*
 * Holds one mesh's header, groups, bounds and raw vertex and index bytes, filled through setData,
 * and hands drawing to the current or a given render backend. Draw and bind calls do nothing until
 * data has been set, and group calls also need a group index below the group count.
 */
#include "game/render/Mesh.h"

#include <cstring>

#include "game/core/DataProvider.h"
#include "game/render/MeshFile.h"
#include "game/render/RenderBackend.h"

namespace {
// One reader is shared by all meshes; while it is null, load uses MeshFile::loadInto.
Mesh::Reader g_reader = nullptr;
}  // namespace

uint32_t Mesh::fixedFormatFor(uint32_t vertexType) {
  switch (vertexType) {
    case 1000: return 0x002;
    case 1001: return 0x102;
    case 1002: return 0x112;
    case 1003: return 0x212;
    case 1010:
    case 1012: return 0x80212;
    case 1011: return 0x80312;
    default: return 0;
  }
}

Mesh::Mesh() {
  // Serials count up from 1 across every mesh built.
  static uint64_t next = 0;
  serial_ = ++next;
}

void Mesh::setReader(Reader reader) { g_reader = reader; }

bool Mesh::load(DataProvider& source) {
  // Cleared first so a failed read leaves the mesh undrawable; in this file only setData sets it
  // back.
  loaded_ = false;
  const bool ok = g_reader != nullptr ? g_reader(*this, source) : MeshFile::loadInto(*this, source);
  return ok;
}

void Mesh::setData(const MeshHeader& header, const std::vector<MeshGroup>& groups, ByteBuffer vertices,
                   ByteBuffer indices) {
  header_ = header;
  groups_ = groups;
  vertexData_ = std::move(vertices);
  indexData_ = std::move(indices);
  fixedFormat_ = fixedFormatFor(header.vertexType);
  vertexOffset_ = 0;
  // The bounds come from the header's box corners, not from the vertex data.
  bounds_.setMinMax(Vector3(header.boxMin[0], header.boxMin[1], header.boxMin[2]),
                    Vector3(header.boxMax[0], header.boxMax[1], header.boxMax[2]));
  loaded_ = true;
}

void Mesh::setData(const MeshHeader& header, const std::vector<MeshGroup>& groups,
                   const std::vector<uint8_t>& vertices, const std::vector<uint8_t>& indices) {
  setData(header, groups, ByteBuffer(vertices.begin(), vertices.end()), ByteBuffer(indices.begin(), indices.end()));
}

void Mesh::render() const {
  if (loaded_) RenderBackend::current().drawMesh(*this);
}

void Mesh::bind(int group) const { bind(group, RenderBackend::current()); }

void Mesh::drawBoundGroup(int group) const { drawBoundGroup(group, RenderBackend::current()); }

void Mesh::bind(int group, RenderBackend& fx) const {
  // The group only gates the call: the whole mesh is bound, and drawBoundGroup picks the range.
  if (loaded_ && group >= 0 && group < getGroupCount()) fx.bindMesh(*this);
}

void Mesh::bindForInstancing(int frequency, RenderBackend& fx) const {
  if (loaded_ && frequency > 0) fx.bindMeshForInstancing(*this, frequency);
}

void Mesh::drawBoundGroup(int group, RenderBackend& fx) const {
  if (loaded_ && group >= 0 && group < getGroupCount()) fx.drawMeshGroup(*this, group);
}

void Mesh::renderGroup(int group) const {
  bind(group);
  drawBoundGroup(group);
}
