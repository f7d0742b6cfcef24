#include "game/render/Mesh.h"

#include <cstring>

#include "game/core/DataProvider.h"
#include "game/core/Log.h"
#include "game/render/RenderBackend.h"

namespace {
Mesh::Reader g_reader = nullptr;
constexpr uint32_t kMagic = 0x2233EE11u;
// A palette longer than this is a corrupt count, not a skeleton.
constexpr uint32_t kMaxBonesPerGroup = 4096;

bool readU32(DataProvider& src, uint32_t& out) { return src.read(&out, 4) == 4; }

bool validType(uint32_t t) { return (t >= 1000 && t <= 1004) || (t >= 1010 && t <= 1013); }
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
  static uint64_t next = 0;
  serial_ = ++next;
}

void Mesh::setReader(Reader reader) { g_reader = reader; }

bool Mesh::load(DataProvider& source) {
  loaded_ = false;
  const bool ok = g_reader != nullptr ? g_reader(*this, source) : readBuiltIn(*this, source);
  return ok;
}

bool Mesh::readBuiltIn(Mesh& mesh, DataProvider& src) {
  const char* file = src.getName();
  if (!src.isOk()) {
    Log::error("mesh %s: cannot be read", file);
    return false;
  }
  MeshHeader h;
  static_assert(sizeof(MeshHeader) == 72, "the header is read as one 72-byte record");
  if (src.read(&h, sizeof h) != sizeof h) {
    Log::error("mesh %s: shorter than its 72-byte header", file);
    return false;
  }
  if (h.magic != kMagic || h.magicEnd != kMagic) {
    Log::error("mesh %s: bad magic in the header", file);
    return false;
  }
  if (h.version < 2) {
    Log::error("mesh %s: version %u is too old", file, h.version);
    return false;
  }
  if (!validType(h.vertexType) || h.vertexSize == 0) {
    Log::error("mesh %s: vertex type %u with vertex size %u is not accepted", file, h.vertexType, h.vertexSize);
    return false;
  }
  const uint32_t indexBytes = h.indexSize == 2 ? 2 : 4;
  std::vector<MeshGroup> groups(h.groupCount > 65536 ? 0 : h.groupCount);
  if (h.groupCount > 65536) {
    Log::error("mesh %s: group count %u is not believable", file, h.groupCount);
    return false;
  }
  for (uint32_t g = 0; g < h.groupCount; ++g) {
    MeshGroup& gr = groups[g];
    if (!readU32(src, gr.firstIndex) || !readU32(src, gr.indexCount)) {
      Log::error("mesh %s: group %u runs past the end of the file", file, g);
      return false;
    }
    if (static_cast<uint64_t>(gr.firstIndex) + gr.indexCount > h.indexCount) {
      Log::error("mesh %s: group %u covers indices %u..%u of %u", file, g, gr.firstIndex,
                 gr.firstIndex + gr.indexCount, h.indexCount);
      return false;
    }
    if (h.version >= 4) {
      uint32_t bones = 0;
      if (!readU32(src, bones) || bones > kMaxBonesPerGroup) {
        Log::error("mesh %s: group %u has a bad bone count", file, g);
        return false;
      }
      gr.boneIds.resize(bones);
      if (bones > 0 && src.read(gr.boneIds.data(), bones * 4u) != bones * 4u) {
        Log::error("mesh %s: bone list of group %u runs past the end of the file", file, g);
        return false;
      }
    }
  }
  const uint64_t vbytes = static_cast<uint64_t>(h.vertexCount) * h.vertexSize;
  const uint64_t ibytes = static_cast<uint64_t>(h.indexCount) * indexBytes;
  if (vbytes > (1ull << 31) || ibytes > (1ull << 31)) {
    Log::error("mesh %s: %u vertices or %u indices are too many", file, h.vertexCount, h.indexCount);
    return false;
  }
  std::vector<uint8_t> vertices(vbytes), indices(ibytes);
  if (src.read(vertices.data(), vbytes) != vbytes) {
    Log::error("mesh %s: vertex count %u runs past the end of the file", file, h.vertexCount);
    return false;
  }
  if (ibytes > 0 && src.read(indices.data(), ibytes) != ibytes) {
    Log::error("mesh %s: index count %u runs past the end of the file", file, h.indexCount);
    return false;
  }
  uint32_t closing = 0;
  if (!readU32(src, closing) || closing != kMagic) {
    Log::error("mesh %s: closing magic missing", file);
    return false;
  }
  // Indices must stay inside the vertex data, or a draw reads past the buffer.
  for (uint32_t i = 0; i < h.indexCount; ++i) {
    uint32_t v = 0;
    if (indexBytes == 2) {
      uint16_t s;
      std::memcpy(&s, &indices[i * 2u], 2);
      v = s;
    } else {
      std::memcpy(&v, &indices[i * 4u], 4);
    }
    if (v >= h.vertexCount) {
      Log::error("mesh %s: index %u names vertex %u of %u", file, i, v, h.vertexCount);
      return false;
    }
  }
  mesh.setData(h, groups, std::move(vertices), std::move(indices));
  return true;
}

void Mesh::setData(const MeshHeader& header, const std::vector<MeshGroup>& groups, std::vector<uint8_t> vertices,
                   std::vector<uint8_t> indices) {
  header_ = header;
  groups_ = groups;
  vertexData_ = std::move(vertices);
  indexData_ = std::move(indices);
  fixedFormat_ = fixedFormatFor(header.vertexType);
  vertexOffset_ = 0;
  bounds_.setMinMax(Vector3(header.boxMin[0], header.boxMin[1], header.boxMin[2]),
                    Vector3(header.boxMax[0], header.boxMax[1], header.boxMax[2]));
  loaded_ = true;
}

void Mesh::render() const {
  if (loaded_) RenderBackend::current().drawMesh(*this);
}

void Mesh::bind(int group) const { bind(group, RenderBackend::current()); }

void Mesh::drawBoundGroup(int group) const { drawBoundGroup(group, RenderBackend::current()); }

void Mesh::bind(int group, RenderBackend& fx) const {
  if (loaded_ && group >= 0 && group < getGroupCount()) fx.bindMesh(*this);
}

void Mesh::drawBoundGroup(int group, RenderBackend& fx) const {
  if (loaded_ && group >= 0 && group < getGroupCount()) fx.drawMeshGroup(*this, group);
}

void Mesh::renderGroup(int group) const {
  bind(group);
  drawBoundGroup(group);
}
