/*
 * Turns a Cal3D core mesh into the engine's binary skinned-mesh file. For each submesh, influences
 * are cut to four and the faces in range become 16-bit indices offset by earlier vertices. The
 * bones those faces reach form an ascending palette, and every vertex is packed into a 56-byte
 * record. Vertices and indices collect in memory so the header, which needs the final counts and
 * box, can be written first. Group records, vertices, indices and a closing magic value follow.
 */
#include "game/animation/MeshConverter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <cal3d/coremesh.h>
#include <cal3d/coremodel.h>
#include <cal3d/coresubmesh.h>

#include "game/core/AABB.h"
#include "game/core/CFileDataSaver.h"
#include "game/core/CMemoryDataSaver.h"
#include "game/core/Log.h"

namespace {

constexpr uint32_t kMagic = 0x2233EE11u;
constexpr uint32_t kVersion = 4;
constexpr uint32_t kSkinnedType = 1004;
constexpr uint32_t kSkinnedSize = 56;
// Matches the four weight bytes and four palette-slot bytes of each vertex record.
constexpr int kMaxInfluences = 4;

struct Influence { int bone; float weight; };

// The vertex format has four weight and four index bytes: keep the four largest
// influences and share their weight out again so the vertex still sums to one.
int limitInfluences(const std::vector<CalCoreSubmesh::Influence>& in, std::array<Influence, kMaxInfluences>& out)
{
    const int count = static_cast<int>(in.size());
    // Four or fewer influences are copied as they are, without renormalising.
    if (count <= kMaxInfluences) {
        for (int i = 0; i < count; ++i)
            out[i] = {in[i].boneId, in[i].weight};
        return count;
    }
    std::vector<Influence> sorted;
    sorted.reserve(in.size());
    for (const auto& inf : in)
        sorted.push_back({inf.boneId, inf.weight});
    // Ties keep their input order. Example: weights 0.4, 0.3, 0.1, 0.1, 0.1 keep the first four
    // (sum 0.9), which become about 0.444, 0.333, 0.111, 0.111.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    float sum = 0.0f;
    for (int i = 0; i < kMaxInfluences; ++i)
        sum += sorted[i].weight;
    for (int i = 0; i < kMaxInfluences; ++i)
        out[i] = {sorted[i].bone, sum > 0.0f ? sorted[i].weight / sum : (i == 0 ? 1.0f : 0.0f)};
    return kMaxInfluences;
}

void put(uint8_t* at, float v) { std::memcpy(at, &v, 4); }

} // namespace

bool MeshConverter::convert(CalCoreModel& core, int coreMeshId, const std::string& path, int firstFace,
                            int endFace)
{
    CalCoreMesh* mesh = core.getCoreMesh(coreMeshId);
    if (!mesh) {
        Log::error("mesh %s: no Cal3D core mesh %d to convert", path.c_str(), coreMeshId);
        return false;
    }
    struct Group { uint32_t firstIndex, indexCount; std::vector<uint32_t> bones; };
    std::vector<Group> groups;
    CMemoryDataSaver vertices, indices;
    uint32_t vertexBase = 0, indexBase = 0;
    float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
    bool anyVertex = false;

    const int submeshCount = mesh->getCoreSubmeshCount();
    for (int s = 0; s < submeshCount; ++s) {
        CalCoreSubmesh* sub = mesh->getCoreSubmesh(s);
        std::vector<CalCoreSubmesh::Vertex>& verts = sub->getVectorVertex();
        std::vector<CalCoreSubmesh::Face>& faces = sub->getVectorFace();
        const int vertexCount = static_cast<int>(verts.size());
        // Indices are 16 bits and offset by earlier submeshes' vertices, so the whole file holds
        // at most 65536 vertices. The sum is taken in 64 bits so it cannot wrap.
        if (vertexBase + static_cast<uint64_t>(vertexCount) > 65536u) {
            Log::error("mesh %s: %u vertices do not fit 16-bit indices", path.c_str(),
                       static_cast<unsigned>(vertexBase + vertexCount));
            return false;
        }

        std::vector<std::array<Influence, kMaxInfluences>> limited(vertexCount);
        std::vector<int> influenceCount(vertexCount);
        for (int v = 0; v < vertexCount; ++v)
            influenceCount[v] = limitInfluences(verts[v].vectorInfluence, limited[v]);

        // A submesh with fewer faces than the split point gives an empty range.
        const int faceCount = static_cast<int>(faces.size());
        // Example: with 3000 faces, endFace 2400 gives [0, 2400), while firstFace 2400 with
        // endFace 0 gives [2400, 3000).
        const int end = endFace == 0 ? faceCount : std::min(endFace, faceCount);
        const int begin = std::max(0, firstFace);
        std::map<int, int> used; // bone id -> uses, ordered so the palette is ascending
        uint32_t groupIndices = 0;
        for (int f = begin; f < end; ++f) {
            for (int c = 0; c < 3; ++c) {
                // Face vertex ids come from the file, so each one is bounded before it indexes the
                // per-vertex arrays.
                const int vid = faces[f].vertexId[c];
                if (vid < 0 || vid >= vertexCount) {
                    Log::error("mesh %s: submesh %d face %d names vertex %d of %d", path.c_str(), s, f, vid,
                               vertexCount);
                    return false;
                }
                // Only bones reached by faces in the range enter the palette, so each half of a
                // split mesh gets its own palette.
                for (int i = 0; i < influenceCount[vid]; ++i)
                    ++used[limited[vid][i].bone];
                const uint16_t index = static_cast<uint16_t>(vertexBase + vid);
                indices.write(&index, sizeof(index));
                ++groupIndices;
            }
        }
        Group group{indexBase, groupIndices, {}};
        std::map<int, int> paletteIndex;
        // A bone's palette slot is its rank in ascending id order. Vertices store slots, while the
        // group record stores the ids.
        for (const auto& [bone, uses] : used) {
            (void)uses;
            paletteIndex[bone] = static_cast<int>(group.bones.size());
            group.bones.push_back(static_cast<uint32_t>(bone));
        }
        // Beyond 256 bones a slot no longer fits its byte, so conversion stops. Between the shader
        // limit and 256, the file is still written.
        if (group.bones.size() > 256) {
            Log::error("mesh %s: submesh %d uses %zu bones, more than 8-bit indices reach", path.c_str(), s,
                       group.bones.size());
            return false;
        }
        if (group.bones.size() > static_cast<size_t>(kMaxPaletteBones))
            Log::warning("mesh %s: submesh %d uses %zu bones; only the first %d are skinned", path.c_str(), s,
                         group.bones.size(), kMaxPaletteBones);

        auto& maps = sub->getVectorVectorTextureCoordinate();
        const bool hasMap = !maps.empty() && static_cast<int>(maps[0].size()) == vertexCount;
        if (hasMap)
            sub->enableTangents(0, true);
        auto& tangentMaps = sub->getVectorVectorTangentSpace();
        // Tangents are written only when the first texture map covers every vertex and a tangent
        // exists for each vertex; otherwise bytes 40 to 55 stay zero.
        const bool hasTangents = hasMap && !tangentMaps.empty() && static_cast<int>(tangentMaps[0].size()) == vertexCount;
        if (!hasMap)
            Log::warning("mesh %s: submesh %d has no texture coordinates", path.c_str(), s);

        for (int v = 0; v < vertexCount; ++v) {
            // Record layout: position at 0, weight bytes at 12, palette slots at 16, texture
            // coordinates at 20, normal at 28, tangent at 40 and its cross factor at 52. Any field
            // not set stays zero.
            uint8_t out[kSkinnedSize] = {};
            const CalVector& p = verts[v].position;
            const CalVector& n = verts[v].normal;
            put(out + 0, p.x); put(out + 4, p.y); put(out + 8, p.z);
            if (hasMap) {
                put(out + 20, maps[0][v].u);
                put(out + 24, maps[0][v].v);
            }
            put(out + 28, n.x); put(out + 32, n.y); put(out + 36, n.z);
            if (hasTangents) {
                const auto& t = tangentMaps[0][v];
                if (std::isfinite(t.tangent.x) && std::isfinite(t.tangent.y) && std::isfinite(t.tangent.z) &&
                    std::isfinite(t.crossFactor)) {
                    put(out + 40, t.tangent.x); put(out + 44, t.tangent.y); put(out + 48, t.tangent.z);
                    put(out + 52, t.crossFactor);
                } else {
                    // Cal3D divides by the texture's area at the vertex: a face whose
                    // coordinates coincide gives no tangent. Any unit vector across the
                    // normal keeps the mesh readable and its lighting plain.
                    const CalVector axis = std::fabs(n.x) < 0.9f ? CalVector(1.0f, 0.0f, 0.0f) : CalVector(0.0f, 1.0f, 0.0f);
                    // Cross product of the normal and the axis. Example: normal (0, 0, 1) takes
                    // axis (1, 0, 0) and gives (0, 1, 0).
                    CalVector across(n.y * axis.z - n.z * axis.y, n.z * axis.x - n.x * axis.z, n.x * axis.y - n.y * axis.x);
                    const float length = across.length();
                    across = length > 0.0f && std::isfinite(length) ? across / length : CalVector(1.0f, 0.0f, 0.0f);
                    put(out + 40, across.x); put(out + 44, across.y); put(out + 48, across.z);
                    put(out + 52, 1.0f);
                }
            }
            unsigned sum = 0;
            for (int i = 0; i < influenceCount[v]; ++i) {
                const float w = limited[v][i].weight * 255.0f;
                out[12 + i] = static_cast<uint8_t>(w > 0.0f ? (w < 255.0f ? w : 255.0f) : 0.0f);
                sum += out[12 + i];
                auto it = paletteIndex.find(limited[v][i].bone);
                // A bone missing from the palette points at slot 0. This happens for vertices that
                // no face in the range uses.
                out[16 + i] = static_cast<uint8_t>(it == paletteIndex.end() ? 0 : it->second);
            }
            // The first byte absorbs the rounding so the bytes total 255. Example: weights 0.5 and
            // 0.5 truncate to 127 and 127, so the first becomes 128. A vertex with no influences
            // gets 255 on slot 0.
            if (sum != 255)
                out[12] = static_cast<uint8_t>(out[12] + (255 - sum));
            vertices.write(out, sizeof(out));
            const float xyz[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                // The first vertex replaces the zero start values, so a mesh with no vertices
                // writes a box of zeros.
                boxMin[k] = anyVertex ? std::min(boxMin[k], xyz[k]) : xyz[k];
                boxMax[k] = anyVertex ? std::max(boxMax[k], xyz[k]) : xyz[k];
            }
            anyVertex = true;
        }
        groups.push_back(std::move(group));
        vertexBase += static_cast<uint32_t>(vertexCount);
        indexBase += groupIndices;
    }

    uint32_t header[18] = {};
    header[0] = kMagic;
    header[1] = kVersion;
    header[2] = indexBase / 3;
    header[3] = vertexBase;
    header[4] = kSkinnedType;
    header[5] = kSkinnedSize;
    header[6] = 2;
    header[7] = 4; // triangle list
    header[8] = indexBase;
    header[9] = 0;
    header[10] = static_cast<uint32_t>(groups.size());
    std::memcpy(&header[11], boxMin, sizeof(boxMin));
    std::memcpy(&header[14], boxMax, sizeof(boxMax));
    header[17] = kMagic;

    CFileDataSaver file(path);
    if (!file.isOk()) {
        Log::error("mesh %s: cannot be created", path.c_str());
        return false;
    }
    file.write(header, sizeof(header));
    for (const Group& g : groups) {
        // Each group record is first index, index count and bone count, followed by that many bone
        // ids.
        const uint32_t record[3] = {g.firstIndex, g.indexCount, static_cast<uint32_t>(g.bones.size())};
        file.write(record, sizeof(record));
        if (!g.bones.empty())
            file.write(g.bones.data(), g.bones.size() * sizeof(uint32_t));
    }
    if (vertices.size())
        file.write(vertices.data(), vertices.size());
    if (indices.size())
        file.write(indices.data(), indices.size());
    file.write(&kMagic, sizeof(kMagic));
    if (!file.close()) {
        Log::error("mesh %s: writing failed", path.c_str());
        return false;
    }
    return true;
}

AABB MeshConverter::standingBounds(const AABB& skinBounds)
{
    if (skinBounds.isEmpty())
        return skinBounds;
    const Vector3& lo = skinBounds.min;
    const Vector3& hi = skinBounds.max;
    // Maps (x, y, z) to (x, z, -y), so the new minimum z comes from the old maximum y. Example: y
    // in [-0.2, 0.3] and z in [0, 1.8] give y in [0, 1.8] and z in [-0.3, 0.2].
    return AABB(Vector3(lo.x, lo.z, -hi.y), Vector3(hi.x, hi.z, -lo.y));
}
