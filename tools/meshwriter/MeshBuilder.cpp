/*
 * Keeps vertices in a struct that holds every attribute and keeps triangles as a flat index list,
 * three per triangle, with each group marked by the index where it begins. Callers add vertices
 * and triangles, may start groups, and may then derive normals and tangents. computeTangents reads
 * the stored normals, so computeNormals must run first when both are wanted. build then writes the
 * chosen vertex type's attributes as raw float or byte runs, picks 16- or 32-bit indices, and
 * turns the group starts into index ranges, with a bone palette for skinned meshes.
 */
#include "tools/meshwriter/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void sub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vector shorter than 1e-12, such as the zero sum of a vertex that no triangle uses, is replaced
// by the fallback instead of being divided.
void normalize(float* v, const float* fallback) {
  const float len = std::sqrt(dot(v, v));
  if (len > 1e-12f) {
    for (int i = 0; i < 3; ++i) v[i] /= len;
  } else {
    for (int i = 0; i < 3; ++i) v[i] = fallback[i];
  }
}

// Appends the bytes of count floats.
void put(ByteBuffer& out, const float* values, int count) {
  // The buffer is grown first and the bytes are copied into the new tail, so successive calls
  // append in call order, in the host's float byte order.
  const size_t at = out.size();
  out.resize(at + sizeof(float) * count);
  std::memcpy(out.data() + at, values, sizeof(float) * count);
}

}  // namespace

// Numbers are handed out densely from 0 in call order, so the fifth vertex added gets number 4.
uint32_t MeshBuilder::addVertex(const Vertex& v) {
  vertices_.push_back(v);
  return static_cast<uint32_t>(vertices_.size() - 1);
}

// No check is made against the vertex count here, so every index must be below getVertexCount()
// before computeNormals, computeTangents or build runs, because they index vertices_ directly.
void MeshBuilder::addTriangle(uint32_t a, uint32_t b, uint32_t c) { indices_.insert(indices_.end(), {a, b, c}); }

void MeshBuilder::beginGroup() {
  const uint32_t start = static_cast<uint32_t>(indices_.size());
  // groupStarts_ starts as {0}, so back() always exists; calling this before any triangle, or
  // twice with no triangle between, keeps one group instead of adding an empty one.
  if (groupStarts_.back() == start) return;  // the current group is still empty
  groupStarts_.push_back(start);
}

void MeshBuilder::computeNormals() {
  std::vector<float> sums(vertices_.size() * 3, 0.0f);
  // t + 2 < size stops before a trailing partial triangle.
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    float e1[3], e2[3], n[3];
    sub(vertices_[indices_[t + 1]].pos, vertices_[indices_[t]].pos, e1);
    sub(vertices_[indices_[t + 2]].pos, vertices_[indices_[t]].pos, e2);
    // The cross product's length is twice the triangle's area, so larger faces weigh more in
    // shared normals; e2 x e1 reverses the inward e1 x e2, so the sums point outwards.
    cross(e2, e1, n);  // area-weighted; front faces wind so that e1 x e2 points inwards
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) sums[indices_[t + k] * 3 + i] += n[i];
  }
  const float up[3] = {0, 1, 0};
  for (size_t v = 0; v < vertices_.size(); ++v) {
    // A vertex that no triangle touches has a zero sum and ends up with the +y fallback.
    std::memcpy(vertices_[v].normal, &sums[v * 3], sizeof(float) * 3);
    normalize(vertices_[v].normal, up);
  }
}

void MeshBuilder::computeTangents() {
  std::vector<float> tan(vertices_.size() * 3, 0.0f), bit(vertices_.size() * 3, 0.0f);
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    const Vertex& a = vertices_[indices_[t]];
    const Vertex& b = vertices_[indices_[t + 1]];
    const Vertex& c = vertices_[indices_[t + 2]];
    float e1[3], e2[3];
    sub(b.pos, a.pos, e1);
    sub(c.pos, a.pos, e2);
    const float du1 = b.uv0[0] - a.uv0[0], dv1 = b.uv0[1] - a.uv0[1];
    const float du2 = c.uv0[0] - a.uv0[0], dv2 = c.uv0[1] - a.uv0[1];
    // Example: uv0 of a, b and c at (0,0), (1,0) and (0,1) gives du1 = 1, dv1 = 0, du2 = 0, dv2 =
    // 1 and det = 1, so the tangent sum gains e1 (the edge along u) and the bitangent sum gains
    // e2.
    const float det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) < 1e-12f) continue;  // degenerate mapping: no direction to give
    const float r = 1.0f / det;
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 3; ++i) {
        tan[indices_[t + k] * 3 + i] += (e1[i] * dv2 - e2[i] * dv1) * r;
        bit[indices_[t + k] * 3 + i] += (e2[i] * du1 - e1[i] * du2) * r;
      }
    }
  }
  for (size_t v = 0; v < vertices_.size(); ++v) {
    Vertex& vx = vertices_[v];
    float* t = &tan[v * 3];
    // Gram-Schmidt against the normal; handedness from the bitangent's side.
    const float d = dot(vx.normal, t);
    for (int i = 0; i < 3; ++i) t[i] -= vx.normal[i] * d;
    float fallback[3] = {1, 0, 0};
    // When the normal lies close to the x axis, the fallback switches to y so that it is not
    // nearly parallel to the normal.
    if (std::fabs(vx.normal[0]) > 0.9f) {
      fallback[0] = 0;
      fallback[1] = 1;
    }
    normalize(t, fallback);
    float nxt[3];
    cross(vx.normal, t, nxt);
    std::memcpy(vx.tangent, t, sizeof(float) * 3);
    // The sign is -1 when the summed bitangent lies opposite normal x tangent, as on a mirrored uv
    // mapping; a vertex with no bitangent sum gets +1.
    vx.tangent[3] = dot(nxt, &bit[v * 3]) < 0.0f ? -1.0f : 1.0f;
  }
}

bool MeshBuilder::build(uint32_t vertexType, MeshFile& out, std::string& error) const {
  if (!MeshFile::isAcceptedVertexType(vertexType)) {
    error = "vertex type " + std::to_string(vertexType) + " is not one the engine draws";
    return false;
  }
  if (vertices_.empty() || indices_.empty()) {
    error = "the mesh has no triangles";
    return false;
  }
  // Resetting out first keeps earlier contents from carrying over into the packed buffers.
  out = MeshFile();
  out.header.vertexType = vertexType;
  out.header.vertexSize = MeshFile::layoutSize(vertexType);
  // With at most 65536 vertices the largest index is 65535, which still fits in 16 bits; this is
  // what makes the narrowing cast below lossless.
  out.header.indexSize = vertices_.size() <= 65536 ? 2 : 4;
  out.header.primitiveType = MeshFile::TRIANGLE_LIST;
  out.vertices.reserve(vertices_.size() * out.header.vertexSize);
  for (const Vertex& v : vertices_) {
    put(out.vertices, v.pos, 3);
    switch (vertexType) {
      case MeshFile::VERTEX_P:
        break;
      case MeshFile::VERTEX_PT:
        put(out.vertices, v.uv0, 2);
        break;
      case MeshFile::VERTEX_PNT:
        put(out.vertices, v.normal, 3);
        put(out.vertices, v.uv0, 2);
        break;
      case MeshFile::VERTEX_PNTT:
        put(out.vertices, v.normal, 3);
        put(out.vertices, v.uv0, 2);
        put(out.vertices, v.uv1, 2);
        break;
      case MeshFile::VERTEX_SKINNED:
        // Skinned vertices put the four weight bytes and four bone bytes straight after the
        // position, then uv0, normal and tangent, which is a different order from the other types.
        out.vertices.insert(out.vertices.end(), v.weights, v.weights + 4);
        out.vertices.insert(out.vertices.end(), v.bones, v.bones + 4);
        put(out.vertices, v.uv0, 2);
        put(out.vertices, v.normal, 3);
        put(out.vertices, v.tangent, 4);
        break;
      case MeshFile::VERTEX_PNT_TANGENT:
      case MeshFile::VERTEX_PNT_TANGENT_B:
        put(out.vertices, v.normal, 3);
        put(out.vertices, v.uv0, 2);
        put(out.vertices, v.tangent, 4);
        break;
      case MeshFile::VERTEX_PNT_TANGENT_UV:
        put(out.vertices, v.normal, 3);
        put(out.vertices, v.uv0, 2);
        put(out.vertices, v.tangent, 4);
        put(out.vertices, v.uv1, 2);
        break;
      case MeshFile::VERTEX_VEGETATION:
        put(out.vertices, v.normal, 3);
        put(out.vertices, v.uv0, 2);
        put(out.vertices, v.uv1, 2);
        put(out.vertices, v.uv2, 2);
        put(out.vertices, v.tangent, 4);
        break;
    }
  }
  const uint32_t indexSize = out.header.indexSize;
  out.indices.resize(indices_.size() * indexSize);
  for (size_t i = 0; i < indices_.size(); ++i) {
    if (indexSize == 2) {
      const uint16_t v = static_cast<uint16_t>(indices_[i]);
      std::memcpy(out.indices.data() + i * 2, &v, 2);
    } else {
      std::memcpy(out.indices.data() + i * 4, &indices_[i], 4);
    }
  }
  for (size_t g = 0; g < groupStarts_.size(); ++g) {
    MeshFile::Group group;
    group.firstIndex = groupStarts_[g];
    // Each group runs up to the next group's start, and the last one runs to the end of the
    // indices.
    const size_t end = g + 1 < groupStarts_.size() ? groupStarts_[g + 1] : indices_.size();
    group.indexCount = static_cast<uint32_t>(end - group.firstIndex);
    if (vertexType == MeshFile::VERTEX_SKINNED) {
      // The palette lists skeleton bones 0..n-1 in order, n covering every weighted entry of the group.
      int last = 0;
      for (size_t i = group.firstIndex; i < end; ++i)
        for (int k = 0; k < 4; ++k)
          if (vertices_[indices_[i]].weights[k]) last = std::max(last, int(vertices_[indices_[i]].bones[k]));
      for (int b = 0; b <= last; ++b) group.bones.push_back(static_cast<uint32_t>(b));
    }
    out.groups.push_back(group);
  }
  out.updateHeader();
  return true;
}
