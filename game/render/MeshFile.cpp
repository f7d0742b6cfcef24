/*
 * Reads, checks and writes the binary .mesh format. read walks the file in order: header, group
 * records, vertex type and stride check, vertex and index blocks, closing magic, and finally
 * findProblem. Any failure goes through fail, which empties the object. write runs the same
 * findProblem before writing a single byte, then emits the same sequence, so what it writes reads
 * back. loadInto copies a successful read into the Mesh types; updateHeader recomputes counts,
 * primitive count and box from the data before a write.
 */
#include "game/render/MeshFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/core/CDataSaver.h"
#include "game/core/DataProvider.h"
#include "game/core/Log.h"
#include "game/render/Mesh.h"

// The header is read and written as one 72-byte copy, so its in-memory layout must equal the file
// layout.
static_assert(sizeof(MeshFile::Header) == 72, "the mesh header is eighteen 4-byte words");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "mesh files are little-endian and copied as they lie");

namespace {

// Formats words for error messages, e.g. 0x2233EE11.
std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// Vertices (or indices) a draw of count primitives of a Direct3D 9 type reads; -1 for unknown types.
int64_t elementsNeeded(uint32_t primitiveType, uint64_t count) {
  // A zero count returns 0 before the type is checked, so a mesh drawing nothing passes with any
  // primitive type. Example: a strip of 10 triangles reads 12 elements.
  if (count == 0) return 0;
  switch (primitiveType) {
    case 1:
      return static_cast<int64_t>(count);  // point list
    case 2:
      return static_cast<int64_t>(count * 2);  // line list
    case 3:
      return static_cast<int64_t>(count + 1);  // line strip
    case 4:
      return static_cast<int64_t>(count * 3);  // triangle list
    case 5:                                    // triangle strip
    case 6:
      return static_cast<int64_t>(count + 2);  // triangle fan
    default:
      return -1;
  }
}

// Primitives that n elements make for a primitive type (the inverse of elementsNeeded).
uint32_t primitivesFrom(uint32_t primitiveType, uint32_t n) {
  // Unknown types fall to n / 3, like a triangle list. Example: 12 elements make 10 strip
  // triangles or 4 list triangles.
  switch (primitiveType) {
    case 1:
      return n;
    case 2:
      return n / 2;
    case 3:
      return n > 1 ? n - 1 : 0;
    case 5:
    case 6:
      return n > 2 ? n - 2 : 0;
    default:
      return n / 3;
  }
}

// Reads a block of the given size straight into out, sized once: a count that
// asks for more than the source still holds is refused before anything is
// allocated. False (out emptied) when the bytes are not there.
bool readBlock(DataProvider& source, ByteBuffer& out, uint64_t bytes) {
  out.clear();
  // Checking remaining() first keeps a huge count in a small file from allocating. Example: 4e9
  // vertices of 64 bytes in a 1 KB file fail here.
  if (bytes > source.remaining()) return false;
  out.resize(static_cast<size_t>(bytes));
  // A short read clears out, so a failed block never leaves partial data.
  if (bytes != 0 && source.read(out.data(), out.size()) != bytes) {
    out.clear();
    return false;
  }
  return true;
}

// The largest index of a block in one pass. The lanes of a fixed-size block
// let -O2 vectorise the loop, which takes a quarter of a large mesh's load
// when it runs one index at a time.
template <typename T>
uint32_t largestIndex(const uint8_t* bytes, size_t count) {
  constexpr size_t kLanes = 64;
  T lanes[kLanes] = {};
  size_t i = 0;
  // Each pass folds 64 indices into 64 running maxima; memcpy avoids unaligned reads from the byte
  // buffer. Example: count 130 gives two blocks, then 2 tail indices.
  for (; i + kLanes <= count; i += kLanes) {
    T block[kLanes];
    std::memcpy(block, bytes + i * sizeof(T), sizeof block);
    for (size_t k = 0; k < kLanes; ++k) lanes[k] = block[k] > lanes[k] ? block[k] : lanes[k];
  }
  // Lanes start at 0, so an empty block yields 0.
  T largest = 0;
  for (size_t k = 0; k < kLanes; ++k) largest = lanes[k] > largest ? lanes[k] : largest;
  for (; i < count; ++i) {
    T v;
    std::memcpy(&v, bytes + i * sizeof(T), sizeof(T));
    largest = v > largest ? v : largest;
  }
  return largest;
}

bool readU32(DataProvider& source, uint32_t& value) { return source.read(&value, sizeof value) == sizeof value; }

// An IEEE single whose exponent bits are all set is an infinity or a NaN.
bool finiteBits(const uint8_t* at) {
  uint32_t bits;
  std::memcpy(&bits, at, 4);
  // Example: 0x7F800000 is +infinity and fails; 0x3F800000 (1.0) passes.
  return (bits & 0x7F800000u) != 0x7F800000u;
}

// Byte ranges of a vertex that hold floats: every element but the skinned
// layout's blend weights and indices (four bytes each at 12) is floats.
struct FloatSpan {
  uint32_t first, end;
};
// Bytes between the layout size and a larger stride are not in any span and are not checked.
int floatSpans(uint32_t vertexType, FloatSpan spans[2]) {
  if (vertexType == MeshFile::VERTEX_SKINNED) {
    spans[0] = {0, 12};
    spans[1] = {20, 56};
    return 2;
  }
  spans[0] = {0, MeshFile::layoutSize(vertexType)};
  return 1;
}

}  // namespace

bool MeshFile::loadInto(Mesh& mesh, DataProvider& source) {
  // An unopened source returns false without a log entry, letting the caller try another path.
  if (!source.isOk()) return false;
  MeshFile file;
  if (!file.read(source)) {
    Log::error("%s", file.getError().c_str());
    return false;
  }
  const Header& h = file.header;
  MeshHeader header;
  header.magic = h.magic;
  header.version = h.version;
  header.primitiveCount = h.primitiveCount;
  header.vertexCount = h.vertexCount;
  header.vertexType = h.vertexType;
  header.vertexSize = h.vertexSize;
  header.indexSize = h.indexSize;
  header.primitiveType = h.primitiveType;
  header.indexCount = h.indexCount;
  header.reserved = h.reserved;
  header.groupCount = h.groupCount;
  for (int a = 0; a < 3; ++a) {
    header.boxMin[a] = h.boxMin[a];
    header.boxMax[a] = h.boxMax[a];
  }
  header.magicEnd = h.magicTail;
  std::vector<MeshGroup> groups(file.groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    groups[g].firstIndex = file.groups[g].firstIndex;
    groups[g].indexCount = file.groups[g].indexCount;
    groups[g].boneIds = std::move(file.groups[g].bones);
  }
  // The vertex and index blocks are moved out of the local file object.
  mesh.setData(header, groups, std::move(file.vertices), std::move(file.indices));
  return true;
}

bool MeshFile::isAcceptedVertexType(uint32_t type) { return layoutSize(type) != 0; }

// Serves both as the accepted-type test (non-zero) and as the minimum stride.
uint32_t MeshFile::layoutSize(uint32_t type) {
  switch (type) {
    case VERTEX_P:
      return 12;
    case VERTEX_PT:
      return 20;
    case VERTEX_PNT:
      return 32;
    case VERTEX_PNTT:
      return 40;
    case VERTEX_SKINNED:
      return 56;
    case VERTEX_PNT_TANGENT:
      return 48;
    case VERTEX_PNT_TANGENT_UV:
      return 56;
    case VERTEX_PNT_TANGENT_B:
      return 48;
    case VERTEX_VEGETATION:
      return 64;
    default:
      return 0;
  }
}

uint32_t MeshFile::indexAt(size_t i) const {
  // Any index size other than 2 is read as 4 bytes; i must be below the index count.
  if (indexBytes(header.indexSize) == 2) {
    uint16_t v;
    std::memcpy(&v, indices.data() + i * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, indices.data() + i * 4, 4);
  return v;
}

AABB MeshFile::getBounds() const {
  return AABB(Vector3(header.boxMin[0], header.boxMin[1], header.boxMin[2]),
              Vector3(header.boxMax[0], header.boxMax[1], header.boxMax[2]));
}

bool MeshFile::fail(const std::string& name, const std::string& what) {
  error_ = "mesh " + name + ": " + what;
  // Resetting to defaults means a failed read never leaves a half-read mesh behind.
  header = Header();
  groups.clear();
  vertices.clear();
  indices.clear();
  return false;
}

bool MeshFile::read(DataProvider& source) {
  error_.clear();
  // getName may be null, hence the placeholder.
  const std::string name = source.getName() ? source.getName() : "?";
  if (!source.isOk()) return fail(name, "cannot be opened for reading");

  // 1-2. Header.
  Header h;
  const size_t got = source.read(&h, sizeof h);
  // The detailed messages are picked in order: short file first, then magic, then version.
  if (got != sizeof h || h.magic != MAGIC || h.version < MIN_VERSION || h.magicTail != MAGIC) {
    Log::dbg("Header of mesh %s is invalid\n", name.c_str());
    if (got != sizeof h)
      return fail(name, "header is invalid: the file ends after " + std::to_string(got) + " of its 72 bytes");
    if (h.magic != MAGIC || h.magicTail != MAGIC)
      return fail(name,
                  "header is invalid: magic " + hex(h.magic) + "/" + hex(h.magicTail) + " instead of " + hex(MAGIC));
    return fail(name, "header is invalid: version " + std::to_string(h.version) + " is older than 2");
  }
  header = h;

  // 3. Group records; each takes at least 8 bytes, so the bytes left cap the reservation.
  groups.clear();
  // Example: groupCount 1e9 with 800 bytes left reserves only 100 records.
  groups.reserve(static_cast<size_t>(std::min<uint64_t>(h.groupCount, source.remaining() / 8)));
  for (uint32_t g = 0; g < h.groupCount; ++g) {
    Group group;
    bool ok = readU32(source, group.firstIndex) && readU32(source, group.indexCount);
    uint32_t boneCount = 0;
    if (ok && h.version >= BONES_VERSION) {
      ok = readU32(source, boneCount);
      ByteBuffer bytes;
      // The byte count is formed in 64 bits, so a bone count near 2^32 cannot wrap to a small
      // size.
      ok = ok && readBlock(source, bytes, uint64_t(boneCount) * 4);
      if (ok) {
        group.bones.resize(boneCount);
        // The bytes are copied as they lie, relying on the little-endian assertion.
        if (boneCount) std::memcpy(group.bones.data(), bytes.data(), bytes.size());
      }
    }
    if (!ok)
      return fail(name, "group " + std::to_string(g) + " of " + std::to_string(h.groupCount) +
                            " runs past the end of the file");
    groups.push_back(std::move(group));
  }

  // 4. Vertex type.
  if (!isAcceptedVertexType(h.vertexType)) {
    Log::dbg("Invalid vertex type %d\n", static_cast<int>(h.vertexType));
    return fail(name, "vertex type " + std::to_string(h.vertexType) + " is not one the engine draws");
  }

  // A stride below the layout would make the device read each vertex's last
  // elements from the next one, and the last vertex's from past the buffer.
  if (h.vertexSize < layoutSize(h.vertexType))
    return fail(name, "vertex size " + std::to_string(h.vertexSize) + " is smaller than the " +
                          std::to_string(layoutSize(h.vertexType)) + " bytes of vertex type " +
                          std::to_string(h.vertexType));

  // 5-6. Vertex and index blocks.
  const uint64_t vertexBytes = uint64_t(h.vertexCount) * h.vertexSize;
  // Taken before the read so the message reports what was actually left.
  const uint64_t vertexLeft = source.remaining();
  if (!readBlock(source, vertices, vertexBytes))
    return fail(name, "vertex count " + std::to_string(h.vertexCount) + " (" + std::to_string(vertexBytes) +
                          " bytes) runs past the end of the file, " + std::to_string(vertexLeft) + " bytes left");
  indices.clear();
  // With no indices, the index size field is not checked and no block is read.
  if (h.indexCount != 0) {
    if (h.indexSize != 2 && h.indexSize != 4)
      return fail(name, "index size " + std::to_string(h.indexSize) + " is neither 2 nor 4");
    const uint64_t indexBlock = uint64_t(h.indexCount) * h.indexSize;
    const uint64_t indexLeft = source.remaining();
    if (!readBlock(source, indices, indexBlock))
      return fail(name, "index count " + std::to_string(h.indexCount) + " (" + std::to_string(indexBlock) +
                            " bytes) runs past the end of the file, " + std::to_string(indexLeft) + " bytes left");
  }

  // 7. Closing magic.
  uint32_t closing = 0;
  if (!readU32(source, closing)) return fail(name, "closing magic is missing (the file ends after the data)");
  if (closing != MAGIC) return fail(name, "closing magic is " + hex(closing) + " instead of " + hex(MAGIC));

  // Cross-checks the header against the data just read, e.g. primitive counts, group ranges,
  // finite floats and index ranges.
  const std::string problem = findProblem();
  if (!problem.empty()) return fail(name, problem);
  return true;
}

std::string MeshFile::findProblem() const {
  const Header& h = header;
  if (!isAcceptedVertexType(h.vertexType))
    return "vertex type " + std::to_string(h.vertexType) + " is not one the engine draws";
  if (h.vertexSize < layoutSize(h.vertexType))
    return "vertex size " + std::to_string(h.vertexSize) + " is smaller than the " +
           std::to_string(layoutSize(h.vertexType)) + " bytes of vertex type " + std::to_string(h.vertexType);
  // These repeat read's checks so write, which gets no such reading pass, is held to the same
  // rules.
  if (vertices.size() != uint64_t(h.vertexCount) * h.vertexSize)
    return "vertex block holds " + std::to_string(vertices.size()) + " bytes, not vertex count " +
           std::to_string(h.vertexCount) + " times vertex size " + std::to_string(h.vertexSize);
  if (h.indexCount != 0 && h.indexSize != 2 && h.indexSize != 4)
    return "index size " + std::to_string(h.indexSize) + " is neither 2 nor 4";
  // With no indices, the block must be empty whatever the index size says.
  if (indices.size() != uint64_t(h.indexCount) * (h.indexCount ? h.indexSize : 0))
    return "index block holds " + std::to_string(indices.size()) + " bytes, not index count " +
           std::to_string(h.indexCount) + " times index size " + std::to_string(h.indexSize);
  if (groups.size() != h.groupCount)
    return "group count " + std::to_string(h.groupCount) + " but " + std::to_string(groups.size()) + " group records";
  for (int a = 0; a < 6; ++a) {
    const float corner = a < 3 ? h.boxMin[a] : h.boxMax[a - 3];
    if (!std::isfinite(corner))
      return std::string("bounding box ") + (a < 3 ? "minimum" : "maximum") + " " + "xyz"[a % 3] +
             " is not a finite number (offset " + std::to_string(offsetof(Header, boxMin) + 4 * a) + ")";
  }
  FloatSpan spans[2];
  const int spanCount = floatSpans(h.vertexType, spans);
  for (uint32_t v = 0; v < h.vertexCount; ++v) {
    const uint8_t* vertex = vertices.data() + size_t(v) * h.vertexSize;
    for (int s = 0; s < spanCount; ++s) {
      for (uint32_t b = spans[s].first; b < spans[s].end; b += 4) {
        if (finiteBits(vertex + b)) continue;
        // The file offset is only computed on failure. Each group takes 8 bytes, plus 4 and 4 per
        // bone from version 4. Example: version 4, groups with 3 and 0 bones give 72 + 24 + 12 =
        // 108; vertex 5 at stride 32, byte 8 is at 276.
        uint64_t offset = sizeof(Header);
        for (const Group& g : groups) offset += 8 + (h.version >= BONES_VERSION ? 4 + 4 * uint64_t(g.bones.size()) : 0);
        offset += uint64_t(v) * h.vertexSize + b;
        return "vertex " + std::to_string(v) + " holds a number that is not finite at its byte " + std::to_string(b) +
               " (offset " + std::to_string(offset) + ")";
      }
    }
  }
  const int64_t needed = elementsNeeded(h.primitiveType, h.primitiveCount);
  if (needed < 0) return "primitive type " + std::to_string(h.primitiveType) + " is unknown";
  // Indices are counted when present, otherwise vertices. Example: 100 list triangles need 300, so
  // 299 indices fail.
  const uint32_t available = h.indexCount ? h.indexCount : h.vertexCount;
  if (needed > available)
    return "primitive count " + std::to_string(h.primitiveCount) + " needs " + std::to_string(needed) +
           (h.indexCount ? " indices" : " vertices") + " but there are " + std::to_string(available);
  for (size_t g = 0; g < groups.size(); ++g) {
    // The sum is formed in 64 bits so a range cannot wrap past the index count.
    if (uint64_t(groups[g].firstIndex) + groups[g].indexCount > h.indexCount)
      return "group " + std::to_string(g) + " covers indices " + std::to_string(groups[g].firstIndex) + " to " +
             std::to_string(uint64_t(groups[g].firstIndex) + groups[g].indexCount) + " past index count " +
             std::to_string(h.indexCount);
    // read never fills bones below version 4, so this only trips on a mesh about to be written.
    if (h.version < BONES_VERSION && !groups[g].bones.empty())
      return "group " + std::to_string(g) + " has bones, which version " + std::to_string(h.version) + " cannot hold";
  }
  // With no indices, count 0 gives 0 and the check below is skipped.
  const uint32_t largest = indexBytes(h.indexSize) == 2 ? largestIndex<uint16_t>(indices.data(), h.indexCount)
                                                       : largestIndex<uint32_t>(indices.data(), h.indexCount);
  if (h.indexCount != 0 && largest >= h.vertexCount) {
    // Only a bad file pays for finding the first offender.
    size_t i = 0;
    while (indexAt(i) < h.vertexCount) ++i;
    return "index " + std::to_string(i) + " is " + std::to_string(indexAt(i)) + ", past vertex count " +
           std::to_string(h.vertexCount);
  }
  return std::string();
}

void MeshFile::updateHeader() {
  Header& h = header;
  h.magic = MAGIC;
  h.magicTail = MAGIC;
  // A zero stride gives zero vertices rather than dividing by zero.
  h.vertexCount = h.vertexSize ? static_cast<uint32_t>(vertices.size() / h.vertexSize) : 0;
  h.indexCount = static_cast<uint32_t>(indices.size() / indexBytes(h.indexSize));
  h.groupCount = static_cast<uint32_t>(groups.size());
  // Example: 300 indices in a triangle list give 100 primitives.
  h.primitiveCount = primitivesFrom(h.primitiveType, h.indexCount ? h.indexCount : h.vertexCount);
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (uint32_t v = 0; v < h.vertexCount; ++v) {
    float p[3];
    // The first 12 bytes of every layout are the position.
    std::memcpy(p, vertices.data() + size_t(v) * h.vertexSize, sizeof p);
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  for (int a = 0; a < 3; ++a) {
    // An empty mesh gets a zero box, not the FLT_MAX sentinels.
    h.boxMin[a] = h.vertexCount ? lo[a] : 0.0f;
    h.boxMax[a] = h.vertexCount ? hi[a] : 0.0f;
  }
}

bool MeshFile::write(CDataSaver& sink) {
  error_.clear();
  const std::string name = sink.getName() ? sink.getName() : "?";
  // Without this check, a default header has the right magic but a caller-modified one might not,
  // and findProblem does not look at magic or version.
  if (header.magic != MAGIC || header.magicTail != MAGIC || header.version < MIN_VERSION) {
    error_ = "mesh " + name + ": header is invalid: magic or version";
    return false;
  }
  const std::string problem = findProblem();
  if (!problem.empty()) {
    error_ = "mesh " + name + ": " + problem;
    return false;
  }
  // Every check comes before any byte is written, so a refused mesh leaves the sink untouched.
  if (!sink.isOk()) {
    error_ = "mesh " + name + ": cannot be written";
    return false;
  }
  bool ok = sink.write(&header, sizeof header) == sizeof header;
  for (const Group& g : groups) {
    // Once ok is false, the && skips every later write.
    ok = ok && sink.write(&g.firstIndex, 4) == 4 && sink.write(&g.indexCount, 4) == 4;
    // Bone lists are written only from version 4, matching what read expects.
    if (header.version >= BONES_VERSION) {
      const uint32_t boneCount = static_cast<uint32_t>(g.bones.size());
      ok = ok && sink.write(&boneCount, 4) == 4;
      if (boneCount) ok = ok && sink.write(g.bones.data(), boneCount * 4u) == boneCount * 4u;
    }
  }
  if (!vertices.empty()) ok = ok && sink.write(vertices.data(), vertices.size()) == vertices.size();
  if (!indices.empty()) ok = ok && sink.write(indices.data(), indices.size()) == indices.size();
  const uint32_t closing = MAGIC;
  ok = ok && sink.write(&closing, 4) == 4;
  if (!ok) error_ = "mesh " + name + ": the sink refused bytes";
  return ok;
}
