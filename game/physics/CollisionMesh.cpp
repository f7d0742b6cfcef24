/*
 * Reads a collision mesh from a DataProvider and checks every part of it. The file has a 60-byte
 * little-endian header, then three floats per vertex, then 32-bit indices, then a closing magic
 * word. The header holds the magic at offsets 0 and 56, the version, the counts, the per-element
 * sizes and a six-float bounding box. read checks the data in file order, then checks index ranges
 * and float finiteness. On any refusal it logs through fail, and the triangle, vertex and index
 * counts stay zero because they are assigned only after the last check passes.
 */
#include "game/physics/CollisionMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/DataProvider.h"
#include "game/core/Log.h"

namespace {

// floatAt copies one assembled 32-bit word into a float, so the two sizes must match.
static_assert(sizeof(float) == 4, "the file stores 32-bit floats");

uint32_t wordAt(const unsigned char* bytes, size_t offset) {
  // The file is little-endian; assemble the word byte by byte so the reader
  // does not depend on the host's order or on alignment.
  return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) |
         (uint32_t(bytes[offset + 2]) << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

// memcpy moves the bits from the integer into the float without breaking aliasing rules, unlike a
// pointer cast.
float floatAt(const unsigned char* bytes, size_t offset) {
  const uint32_t w = wordAt(bytes, offset);
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Reads count 32-bit words into out. The buffer grows with the data actually
// read, so a header claiming billions of vertices costs no more memory than
// the file holds. Returns the number of bytes read.
template <class T>
size_t readWords(DataProvider& provider, uint32_t count, std::vector<T>& out) {
  // Each read lands directly in the vector's storage as 4-byte elements, so T must be a 4-byte
  // type.
  static_assert(sizeof(T) == 4, "words only");
  constexpr size_t kChunkWords = 16384;
  out.clear();
  size_t total = 0;
  while (out.size() < count) {
    // Reads in chunks of at most 16384 words. For example, a count of 40000 gives chunks of 16384,
    // 16384 and 7232.
    const size_t want = std::min<size_t>(kChunkWords, count - out.size());
    const size_t start = out.size();
    out.resize(start + want);
    const size_t got = provider.read(out.data() + start, want * 4);
    total += got;
    // On a short read only whole words are kept: 10 bytes keep 2 words. The caller detects
    // truncation by comparing out.size() with the count it asked for.
    if (got != want * 4) {
      out.resize(start + got / 4);
      break;
    }
  }
  // This is the byte total, including any trailing partial word, and the caller uses it only to
  // report an offset.
  return total;
}

}  // namespace

CollisionMesh::CollisionMesh(const std::string& name_) : name(name_) {}

bool CollisionMesh::fail(const std::string& what) const {
  Log::error("collision mesh %s: %s", name.c_str(), what.c_str());
  return false;
}

bool CollisionMesh::read(DataProvider& provider) {
  // A mesh built without a name takes the provider's name, so its messages still identify the
  // file.
  if (name.empty()) name = provider.getName();
  vertices.clear();
  indices.clear();
  // Zeroing here means every early return leaves the getters reporting an empty mesh.
  triangleCount = vertexCount = indexCount = 0;

  unsigned char header[kHeaderSize];
  const size_t headerBytes = provider.read(header, kHeaderSize);
  if (headerBytes != kHeaderSize) {
    return fail("the file is shorter than its " + std::to_string(kHeaderSize) + "-byte header (" +
                std::to_string(headerBytes) + " bytes)");
  }
  // Both magic words and the version are checked before any count is trusted.
  const uint32_t magic = wordAt(header, 0);
  const uint32_t version = wordAt(header, 4);
  const uint32_t magic2 = wordAt(header, 56);
  if (magic != kMagic || magic2 != kMagic) return fail("header is invalid (wrong magic)");
  if (version != kVersion) {
    return fail("header is invalid (version " + std::to_string(version) + ", expected 2)");
  }
  const uint32_t triangles = wordAt(header, 8);
  const uint32_t verts = wordAt(header, 12);
  const uint32_t bpv = wordAt(header, 16);
  const uint32_t bpi = wordAt(header, 20);
  const uint32_t idx = wordAt(header, 24);
  if (bpv != kBytesPerVertex || bpi != kBytesPerIndex) {
    return fail("vertex and index sizes " + std::to_string(bpv) + "/" + std::to_string(bpi) +
                " bytes are not supported (12/4)");
  }
  // 3 * triangles in 64 bits so a huge count cannot wrap to a match.
  if (uint64_t(idx) != uint64_t(triangles) * 3u) {
    // The index count must be exactly three per triangle, for example 12 for 4 triangles.
    return fail("index count " + std::to_string(idx) + " is not three per triangle (" +
                std::to_string(triangles) + " triangles)");
  }

  // The product is formed in 64 bits. For example, 1,500,000,000 vertices would need 4.5e9 words,
  // which exceeds UINT32_MAX and is refused instead of wrapping.
  const uint64_t vertexWords = uint64_t(verts) * 3u;
  if (vertexWords > UINT32_MAX) return fail("vertex count " + std::to_string(verts) + " is too large");
  size_t offset = kHeaderSize;
  // offset tracks the bytes consumed, only so that messages can name where the data ran out.
  const size_t vertexBytes = readWords(provider, uint32_t(vertexWords), vertices);
  offset += vertexBytes;
  if (vertices.size() != vertexWords) {
    return fail("vertex count " + std::to_string(verts) + " runs past the end of the file (" +
                std::to_string(offset) + " bytes)");
  }
  // Because idx equals three times triangles, zero here means a mesh with no triangles, and the
  // index read is skipped.
  if (idx != 0) {
    const size_t indexBytes = readWords(provider, idx, indices);
    offset += indexBytes;
    if (indices.size() != idx) {
      vertices.clear();
      indices.clear();
      return fail("index count " + std::to_string(idx) + " runs past the end of the file (" +
                  std::to_string(offset) + " bytes)");
    }
  }
  unsigned char end[4];
  // The closing magic confirms that the counts matched the data actually present.
  if (provider.read(end, 4) != 4 || wordAt(end, 0) != kMagic) {
    vertices.clear();
    indices.clear();
    return fail("end magic missing after the data (offset " + std::to_string(offset) + ")");
  }
  // Indices are range-checked against the header's vertex count only after everything has been
  // read.
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= verts) {
      const std::string bad = std::to_string(indices[i]);
      vertices.clear();
      indices.clear();
      return fail("index " + std::to_string(i) + " refers to vertex " + bad + " of " +
                  std::to_string(verts));
    }
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (!std::isfinite(vertices[i])) {
      vertices.clear();
      indices.clear();
      // Word i belongs to vertex i / 3 and component i % 3. For example, i = 4 is vertex 1's y at
      // file offset 60 + 16 = 76.
      return fail("vertex " + std::to_string(i / 3) + "'s " + "xyz"[i % 3] + " is not a finite number (offset " +
                  std::to_string(kHeaderSize + 4 * i) + ")");
    }
  }
  // Offsets 32 to 52 hold the six bounding-box floats: min x, y, z, then max x, y, z.
  for (size_t at = 32; at < 56; at += 4) {
    if (!std::isfinite(floatAt(header, at))) {
      vertices.clear();
      indices.clear();
      return fail("the bounding box holds a number that is not finite (offset " + std::to_string(at) + ")");
    }
  }

  // The mesh fields are written only here, after every check has passed.
  triangleCount = triangles;
  vertexCount = verts;
  bytesPerVertex = bpv;
  bytesPerIndex = bpi;
  indexCount = idx;
  aabb.setMinMax(Vector3(floatAt(header, 32), floatAt(header, 36), floatAt(header, 40)),
                 Vector3(floatAt(header, 44), floatAt(header, 48), floatAt(header, 52)));
  return true;
}
