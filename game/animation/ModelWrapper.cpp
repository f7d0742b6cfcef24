#include "game/animation/ModelWrapper.h"

#include <algorithm>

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
#include "game/render/MeshManager.h"
#include "game/render/RenderBackend.h"

void ModelWrapper::renderSkinned(const std::string& meshName)
{
    if (m_drawnName != meshName) {
        m_drawnName = meshName;
        m_drawn[0] = MeshManager::get().getMesh(meshName);
        m_drawn[1] = MeshManager::get().getMesh(meshName + "2");
        m_palette.assign(MeshConverter::kMaxPaletteBones * 12, 0.0f);
    }
    RenderBackend& fx = RenderBackend::current();
    for (Mesh* mesh : m_drawn) {
        if (!mesh || !mesh->hasBuffers())
            continue;
        const std::vector<MeshGroup>& groups = mesh->getGroups();
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            if (groups[g].indexCount == 0)
                continue; // the other split file holds this submesh's faces
            const int n = fillSkinningPalette(groups[g].boneIds, m_palette.data());
            fx.setFloatArray("bones", m_palette.data(), n * 12);
            fx.commit();
            mesh->bind(g, fx);
            mesh->drawBoundGroup(g, fx);
        }
    }
}

ModelWrapper::ModelWrapper(CoreModelWrapper* core)
    : CalModel(core), m_core(core), m_mixer(AnimationMixer::install(this))
{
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
    const CalVector& t = skeleton->getBone(id)->getTranslationAbsolute();
    out = Vector3(t.x, t.y, t.z);
}

int ModelWrapper::fillSkinningPalette(const std::vector<uint32_t>& boneIds, float* out) const
{
    CalSkeleton* skeleton = getSkeleton();
    if (!skeleton)
        return 0;
    const int boneCount = static_cast<int>(skeleton->getVectorBone().size());
    const int n = std::min(static_cast<int>(boneIds.size()), MeshConverter::kMaxPaletteBones);
    for (int i = 0; i < n; ++i) {
        float* row = out + i * 12;
        const int id = static_cast<int>(boneIds[i]);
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
    out.assign(skeleton->getVectorBone().size() * 6, 0.0f);
    return skeleton->getBoneLines(out.data());
}

bool ModelWrapper::attachSoftwareMeshes(const std::string& cmfPath)
{
    if (m_softMeshesTried)
        return m_softMeshesAttached;
    m_softMeshesTried = true;
    if (!getVectorMesh().empty())
        return m_softMeshesAttached = true;
    std::string why;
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
                if (m_softVertices.size() < size_t(vertexCount) * 8)
                    m_softVertices.resize(size_t(vertexCount) * 8);
                if (m_softFaces.size() < size_t(faceCount) * 3) {
                    m_softFaces.resize(size_t(faceCount) * 3);
                    m_softIndices.resize(size_t(faceCount) * 3);
                }
                const int drawn = renderer->getVerticesNormalsAndTexCoords(m_softVertices.data(), 1);
                const int faces = renderer->getFaces(m_softFaces.data());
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
    for (size_t i = 0; i + 5 < floats; i += 6) {
        const D3DXVECTOR3 from(m_boneLines[i], m_boneLines[i + 1], m_boneLines[i + 2]);
        const D3DXVECTOR3 to(m_boneLines[i + 3], m_boneLines[i + 4], m_boneLines[i + 5]);
        draw->drawDebugLine(from, to, 0xFFFF0000u);
    }
}
