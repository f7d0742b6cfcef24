/*
 * Draws one live model's GPU-skinned meshes and keeps their bone palettes current. renderSkinned
 * looks up the named mesh and its "2" companion. layOutPalettes gives each group with faces a
 * slot: its bone ids are appended to m_paletteBones, and its rows take 12 floats per bone in
 * m_palettes from firstBone on. updatePalettes refills every slot from the current pose and
 * records the skeleton wrapper's state count, so draws refill only after the pose has changed. The
 * same layout also yields per-bone bind-pose boxes, which growByPosedBounds pushes through the
 * posed bones to bound the drawn mesh. Besides this there are bone lookups, a CPU-skinned debug
 * view and bone lines.
 */
#include "game/animation/ModelWrapper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <cal3d/bone.h>
#include <cal3d/corebone.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/coremesh.h>
#include <cal3d/matrix.h>
#include <cal3d/renderer.h>
#include <cal3d/skeleton.h>

#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/MeshConverter.h"
#include "game/core/Log.h"
#include "game/core/services/IDebugDraw.h"
#include "game/render/Mesh.h"
#include "game/render/MeshFile.h"
#include "game/render/MeshManager.h"
#include "game/render/RenderBackend.h"

void ModelWrapper::renderSkinned(const std::string& meshName)
{
    // Only a change of name triggers a fresh lookup, and the layout that follows also remeasures
    // the bone boxes.
    if (m_drawnName != meshName) {
        m_drawnName = meshName;
        m_drawn[0] = MeshManager::get().getMesh(meshName);
        m_drawn[1] = MeshManager::get().getMesh(meshName + "2");
        layOutPalettes();
    }
    // The slots follow the drawn groups in order; a mesh whose buffers came since the
    // layout (or groups that changed) lays them out anew.
    size_t slot = 0;
    bool laidOut = true;
    for (const Mesh* mesh : m_drawn) {
        if (!mesh || !mesh->hasBuffers())
            continue;
        const std::vector<MeshGroup>& groups = mesh->getGroups();
        for (int g = 0; g < static_cast<int>(groups.size()) && laidOut; ++g) {
            if (groups[g].indexCount == 0)
                continue;
            // Clamped exactly as addSlot clamps, so an unchanged group compares equal.
            const int bones = std::min(static_cast<int>(groups[g].boneIds.size()), MeshConverter::kMaxPaletteBones);
            laidOut = slot < m_slots.size() && m_slots[slot].mesh == mesh && m_slots[slot].group == g &&
                      m_slots[slot].bones == bones;
            ++slot;
        }
    }
    // A count mismatch catches groups or meshes that have disappeared since the layout.
    if (!laidOut || slot != m_slots.size())
        layOutPalettes();
    if (!palettesCurrent())
        updatePalettes();

    RenderBackend& fx = RenderBackend::current();
    for (const PaletteSlot& s : m_slots) {
        // Each slot uploads its own run of rows: firstBone 40 with 20 bones starts at float 480
        // and sends 240 floats. commit comes before bind and draw so the constants take effect for
        // this group.
        fx.setFloatArray("bones", m_palettes.data() + size_t(s.firstBone) * 12, s.bones * 12);
        fx.commit();
        s.mesh->bind(s.group, fx);
        s.mesh->drawBoundGroup(s.group, fx);
    }
}

void ModelWrapper::layOutPalettes()
{
    m_slots.clear();
    m_paletteBones.clear();
    for (Mesh* mesh : m_drawn) {
        if (!mesh || !mesh->hasBuffers())
            continue;
        const std::vector<MeshGroup>& groups = mesh->getGroups();
        for (int g = 0; g < static_cast<int>(groups.size()); ++g)
            if (groups[g].indexCount != 0) // else the other split file holds this submesh's faces
                addSlot(mesh, g, groups[g].boneIds);
    }
    // Rows are zeroed and marked unfilled, so the next palettesCurrent check fails and forces a
    // refill.
    m_palettes.assign(m_paletteBones.size() * 12, 0.0f);
    m_palettesFilled = false;
    measureBoneBoxes();
}

void ModelWrapper::measureBoneBoxes()
{
    m_boneBoxes.clear();
    CalSkeleton* skeleton = getSkeleton();
    if (!skeleton)
        return;
    const size_t boneCount = skeleton->getVectorBone().size();
    // lo above hi marks a bone that moves no vertex; growByPosedBounds skips such boxes.
    const BoneBox none{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    bool any = false;
    for (const Mesh* mesh : m_drawn) {
        if (!mesh || !mesh->hasBuffers())
            continue;
        const MeshHeader& header = mesh->getHeader();
        const size_t stride = header.vertexSize;
        // A header index size of 2 means 16-bit indices; any other value is read as 32-bit.
        const size_t indexSize = header.indexSize == 2 ? 2 : 4;
        const ByteBuffer& vertices = mesh->getVertexData();
        const ByteBuffer& indices = mesh->getIndexData();
        // Position (3 floats), then four weight bytes and four palette index bytes.
        if (header.vertexType != MeshFile::VERTEX_SKINNED || stride < 20)
            continue;
        // Partial trailing bytes are ignored; the integer division floors the count.
        const size_t vertexCount = vertices.size() / stride;
        for (const MeshGroup& group : mesh->getGroups()) {
            const size_t paletteBones =
                std::min(group.boneIds.size(), static_cast<size_t>(MeshConverter::kMaxPaletteBones));
            // The group's range is clamped to the index buffer, so a group whose range runs past
            // the buffer's end never reads beyond it.
            const size_t end =
                std::min(static_cast<size_t>(group.firstIndex) + group.indexCount, indices.size() / indexSize);
            for (size_t i = group.firstIndex; i < end; ++i) {
                uint32_t vi = 0;
                if (indexSize == 2) {
                    uint16_t v16 = 0;
                    // memcpy reads the index without assuming the buffer is aligned.
                    std::memcpy(&v16, indices.data() + i * 2, 2);
                    vi = v16;
                } else {
                    std::memcpy(&vi, indices.data() + i * 4, 4);
                }
                // Indices beyond the vertex data are skipped rather than read.
                if (vi >= vertexCount)
                    continue;
                const uint8_t* v = vertices.data() + size_t(vi) * stride;
                float p[3];
                std::memcpy(p, v, sizeof p);
                for (int j = 0; j < 4; ++j) {
                    // Byte 12+j is weight j and byte 16+j is its palette slot. A zero weight, or a
                    // slot beyond the group's clamped palette, contributes no box.
                    const uint8_t slot = v[16 + j];
                    if (v[12 + j] == 0 || slot >= paletteBones)
                        continue;
                    const uint32_t bone = group.boneIds[slot];
                    if (bone >= boneCount)
                        continue;
                    // The table is allocated only on the first contributing vertex, one box per
                    // skeleton bone.
                    if (m_boneBoxes.empty())
                        m_boneBoxes.assign(boneCount, none);
                    BoneBox& b = m_boneBoxes[bone];
                    for (int c = 0; c < 3; ++c) {
                        b.lo[c] = std::min(b.lo[c], p[c]);
                        b.hi[c] = std::max(b.hi[c], p[c]);
                    }
                    any = true;
                }
            }
        }
    }
    // An empty table makes growByPosedBounds report false.
    if (!any)
        m_boneBoxes.clear();
}

bool ModelWrapper::growByPosedBounds(Vector3& lo, Vector3& hi) const
{
    CalSkeleton* skeleton = getSkeleton();
    // The table must match the current skeleton's bone count, since boxes are indexed by core bone
    // id.
    if (m_boneBoxes.empty() || !skeleton || skeleton->getVectorBone().size() != m_boneBoxes.size())
        return false;
    float outLo[3] = {lo.x, lo.y, lo.z}, outHi[3] = {hi.x, hi.y, hi.z};
    for (size_t id = 0; id < m_boneBoxes.size(); ++id) {
        const BoneBox& b = m_boneBoxes[id];
        if (b.lo[0] > b.hi[0])
            continue;
        // A vertex is the weighted mean of its bones' palette matrices applied to it, so it lies
        // within the boxes its bones' matrices make of their own vertices.
        CalBone* bone = skeleton->getBone(static_cast<int>(id));
        const CalMatrix& m = bone->getTransformMatrix();
        const CalVector& t = bone->getTranslationBoneSpace();
        // These are the same rows fillSkinningPalette uploads, so the bound follows exactly what
        // the GPU draws.
        const float rows[3][4] = {
            {m.dxdx, m.dxdy, m.dxdz, t.x}, {m.dydx, m.dydy, m.dydz, t.y}, {m.dzdx, m.dzdy, m.dzdz, t.z}};
        const float c[3] = {0.5f * (b.lo[0] + b.hi[0]), 0.5f * (b.lo[1] + b.hi[1]), 0.5f * (b.lo[2] + b.hi[2])};
        const float e[3] = {0.5f * (b.hi[0] - b.lo[0]), 0.5f * (b.hi[1] - b.lo[1]), 0.5f * (b.hi[2] - b.lo[2])};
        for (int r = 0; r < 3; ++r) {
            const float centre = rows[r][0] * c[0] + rows[r][1] * c[1] + rows[r][2] * c[2] + rows[r][3];
            // This is the standard transformed-box extent. With a 90° turn about z, row 0 is (0,
            // -1, 0), so the x extent becomes the box's y half-size e[1].
            const float extent =
                std::fabs(rows[r][0]) * e[0] + std::fabs(rows[r][1]) * e[1] + std::fabs(rows[r][2]) * e[2];
            outLo[r] = std::min(outLo[r], centre - extent);
            outHi[r] = std::max(outHi[r], centre + extent);
        }
    }
    // The comparison fails when the x range is still inverted, as when the caller passed an empty
    // box and no bone contributed, or when a value is NaN.
    if (!(outLo[0] <= outHi[0]))
        return false;
    lo = Vector3(outLo[0], outLo[1], outLo[2]);
    hi = Vector3(outHi[0], outHi[1], outHi[2]);
    return true;
}

void ModelWrapper::addSlot(Mesh* mesh, int group, const std::vector<uint32_t>& boneIds)
{
    // A group with more ids than kMaxPaletteBones keeps only the first ones. firstBone is the
    // number of palette bones laid out before this slot.
    const int bones = std::min(static_cast<int>(boneIds.size()), MeshConverter::kMaxPaletteBones);
    m_slots.push_back(PaletteSlot{mesh, group, static_cast<int>(m_paletteBones.size()), bones});
    m_paletteBones.insert(m_paletteBones.end(), boneIds.begin(), boneIds.begin() + bones);
}

void ModelWrapper::setPaletteBones(const std::vector<std::vector<uint32_t>>& palettes)
{
    // Clearing the drawn name means the next renderSkinned lays out its own slots and replaces
    // these.
    m_drawnName.clear();
    m_drawn[0] = m_drawn[1] = nullptr;
    m_slots.clear();
    m_paletteBones.clear();
    for (size_t i = 0; i < palettes.size(); ++i)
        addSlot(nullptr, static_cast<int>(i), palettes[i]);
    m_palettes.assign(m_paletteBones.size() * 12, 0.0f);
    m_palettesFilled = false;
}

void ModelWrapper::updatePalettes()
{
    // Before any layout there is nothing to fill.
    if (m_slots.empty())
        return;
    for (const PaletteSlot& s : m_slots)
        fillSkinningPalette(m_paletteBones.data() + s.firstBone, s.bones, m_palettes.data() + size_t(s.firstBone) * 12);
    // The state count recorded here is what palettesCurrent compares against.
    m_paletteState = m_skeletonWrapper->getStateCount();
    m_palettesFilled = true;
}

bool ModelWrapper::palettesCurrent() const
{
    return m_palettesFilled && m_paletteState == m_skeletonWrapper->getStateCount();
}

const float* ModelWrapper::getPalette(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_slots.size()))
        return nullptr;
    // The pointer is into m_palettes and stays valid until the next layout or setPaletteBones
    // reassigns it.
    return m_palettes.data() + size_t(m_slots[size_t(i)].firstBone) * 12;
}

ModelWrapper::ModelWrapper(CoreModelWrapper* core)
    : CalModel(core), m_core(core), m_mixer(AnimationMixer::install(this))
{
    // The body runs after CalModel's constructor, so getSkeleton already returns this instance's
    // skeleton.
    m_skeletonWrapper.reset(new SkeletonWrapper(getSkeleton()));
    m_mixer->setSkeletonWrapper(m_skeletonWrapper.get());
    m_scale = core->getScale();
    if (CalCoreSkeleton* skeleton = core->getCoreSkeleton()) {
        std::vector<CalCoreBone*>& bones = skeleton->getVectorCoreBone();
        for (size_t i = 0; i < bones.size(); ++i)
            m_boneIds.emplace(bones[i]->getName(), static_cast<int>(i));
    }
}

void ModelWrapper::update(float dt)
{
    CalModel::update(dt);
}

void ModelWrapper::updateWithRootOffset(float dt, const CalVector& rootOffset)
{
    updateModelWithRootOffset(this, dt, rootOffset);
}

int ModelWrapper::getBoneId(const std::string& boneName) const
{
    auto it = m_boneIds.find(boneName);
    // Unknown names give -1, which getBonePosition treats as invalid.
    return it == m_boneIds.end() ? -1 : it->second;
}

void ModelWrapper::getBonePosition(const std::string& boneName, Vector3& out) const
{
    getBonePosition(getBoneId(boneName), out);
}

void ModelWrapper::getBonePosition(int id, Vector3& out) const
{
    CalSkeleton* skeleton = getSkeleton();
    if (id < 0 || !skeleton || id >= static_cast<int>(skeleton->getVectorBone().size()))
        return;
    // This is the posed absolute translation of the bone.
    const CalVector& t = skeleton->getBone(id)->getTranslationAbsolute();
    out = Vector3(t.x, t.y, t.z);
}

int ModelWrapper::fillSkinningPalette(const std::vector<uint32_t>& boneIds, float* out) const
{
    return fillSkinningPalette(boneIds.data(), static_cast<int>(boneIds.size()), out);
}

int ModelWrapper::fillSkinningPalette(const uint32_t* boneIds, int count, float* out) const
{
    CalSkeleton* skeleton = getSkeleton();
    if (!skeleton)
        return 0;
    const int boneCount = static_cast<int>(skeleton->getVectorBone().size());
    // Example: 80 ids write only kMaxPaletteBones rows, and that smaller count is returned.
    const int n = std::min(count, MeshConverter::kMaxPaletteBones);
    for (int i = 0; i < n; ++i) {
        float* row = out + i * 12;
        const int id = static_cast<int>(boneIds[i]);
        // Ids too large for int turn negative in the cast and fall into this identity branch as
        // well.
        if (id < 0 || id >= boneCount) { // a palette naming a bone this skeleton lacks stays in place
            const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            std::copy(identity, identity + 12, row);
            continue;
        }
        CalBone* bone = skeleton->getBone(id);
        const CalMatrix& m = bone->getTransformMatrix();
        const CalVector& t = bone->getTranslationBoneSpace();
        // Row r gives output component r, as Cal3D's physique computes it.
        const float rows[12] = {m.dxdx, m.dxdy, m.dxdz, t.x, m.dydx, m.dydy, m.dydz, t.y,
                                m.dzdx, m.dzdy, m.dzdz, t.z};
        std::copy(rows, rows + 12, row);
    }
    return n;
}

int ModelWrapper::getBoneLines(std::vector<float>& out) const
{
    CalSkeleton* skeleton = getSkeleton();
    if (!skeleton)
        return 0;
    // Six zeroed floats per bone; the return value is the line count the skeleton reports.
    out.assign(skeleton->getVectorBone().size() * 6, 0.0f);
    return skeleton->getBoneLines(out.data());
}

bool ModelWrapper::attachSoftwareMeshes(const std::string& cmfPath)
{
    // The attempt happens once; later calls return the first result.
    if (m_softMeshesTried)
        return m_softMeshesAttached;
    m_softMeshesTried = true;
    // Meshes already attached count as success and nothing is loaded.
    if (!getVectorMesh().empty())
        return m_softMeshesAttached = true;
    std::string why;
    // A load failure is logged once per path; the flag set above keeps later frames from retrying.
    if (m_core->getCoreMeshCount() == 0 && m_core->loadMeshFileChecked(cmfPath, &why) < 0) {
        Log::errorOnce("softwaremesh:" + cmfPath, "Cal3D mesh %s: %s; no software-skinned debug view",
                       cmfPath.c_str(), why.c_str());
        return false;
    }
    for (int id = 0; id < m_core->getCoreMeshCount(); ++id)
        attachMesh(id);
    return m_softMeshesAttached = !getVectorMesh().empty();
}

void ModelWrapper::renderSoftware()
{
    IDebugDraw* draw = IDebugDraw::current();
    CalRenderer* renderer = getRenderer();
    if (!draw || !renderer)
        return;
    draw->clearTexture(0);
    // Nothing is drawn when the renderer cannot begin, but the texture is still cleared below.
    if (renderer->beginRendering()) {
        for (int mesh = 0; mesh < renderer->getMeshCount(); ++mesh) {
            for (int sub = 0; sub < renderer->getSubmeshCount(mesh); ++sub) {
                if (!renderer->selectMeshSubmesh(mesh, sub))
                    continue;
                // Position, normal and one uv set: 8 floats (32 bytes) a vertex.
                const int vertexCount = renderer->getVertexCount();
                const int faceCount = renderer->getFaceCount();
                if (vertexCount <= 0 || faceCount <= 0)
                    continue;
                // Scratch buffers only grow, so a frame with a smaller submesh reuses them without
                // reallocating.
                if (m_softVertices.size() < size_t(vertexCount) * 8)
                    m_softVertices.resize(size_t(vertexCount) * 8);
                if (m_softFaces.size() < size_t(faceCount) * 3) {
                    m_softFaces.resize(size_t(faceCount) * 3);
                    m_softIndices.resize(size_t(faceCount) * 3);
                }
                // The second argument asks for one texture-coordinate set, which gives the 32-byte
                // stride passed below.
                const int drawn = renderer->getVerticesNormalsAndTexCoords(m_softVertices.data(), 1);
                const int faces = renderer->getFaces(m_softFaces.data());
                // The debug draw takes 32-bit indices, so Cal3D's indices are widened one by one.
                for (int i = 0; i < faces * 3; ++i)
                    m_softIndices[size_t(i)] = static_cast<uint32_t>(m_softFaces[size_t(i)]);
                draw->setCullMode(IDebugDraw::kCullNone);
                draw->drawIndexedTriangleList(m_softVertices.data(), static_cast<uint32_t>(drawn), 32,
                                              m_softIndices.data(), static_cast<uint32_t>(faces));
            }
        }
        renderer->endRendering();
    }
    draw->clearTexture(0);
}

void ModelWrapper::drawSkeleton()
{
    IDebugDraw* draw = IDebugDraw::current();
    CalSkeleton* skeleton = getSkeleton();
    if (!draw || !skeleton)
        return;
    // Two points per core bone, zeroed: pairs the skeleton leaves empty are lines at the origin.
    const size_t floats = skeleton->getCoreSkeleton()->getVectorCoreBone().size() * 6;
    m_boneLines.assign(floats, 0.0f);
    skeleton->getBoneLines(m_boneLines.data());
    // The i + 5 bound guarantees that a whole pair lies inside the buffer.
    for (size_t i = 0; i + 5 < floats; i += 6) {
        const D3DXVECTOR3 from(m_boneLines[i], m_boneLines[i + 1], m_boneLines[i + 2]);
        const D3DXVECTOR3 to(m_boneLines[i + 3], m_boneLines[i + 4], m_boneLines[i + 5]);
        draw->drawDebugLine(from, to, 0xFFFF0000u);
    }
}
