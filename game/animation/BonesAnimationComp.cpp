/*
 * Drives one prop's Cal3D model. A load call creates the core model and its skeleton,
 * loadAnimation records name-to-id entries, and createModel builds the live model and its mesh.
 * init registers with the animation manager, finds the mesh renderer and the root entity's
 * transform, and starts idle. update then feeds that transform to the mixer, advances the model by
 * the frame delta, applies look-at bones and rebuilds skinning palettes, skipping props out of the
 * camera's view. The play calls return without effect until createModel has made a model.
 */
#include "game/animation/BonesAnimationComp.h"


#include "game/animation/AnimationManager.h"
#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/AABB.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"

BonesAnimationComp::BonesAnimationComp() = default;

BonesAnimationComp::~BonesAnimationComp()
{
    delete m_model;
    delete m_coreModel;
}

void BonesAnimationComp::loadSkeleton()
{
    if (m_skeletonName.empty()) {
        Log::error("prop %s: no skeleton named for it", m_modelName.c_str());
        return;
    }
    // After loadModel this is data/animation/<name>/<name>.csf. After loadSkeletonModel it is the
    // folder already set, by default the no_biped one, with the skeleton the manager names.
    const std::string path = m_folder + m_skeletonName + ".csf";
    std::string why;
    if (!m_coreModel->loadSkeletonFile(path, &why))
        Log::error("prop %s: skeleton %s: %s", m_modelName.c_str(), path.c_str(), why.c_str());
}

void BonesAnimationComp::loadSkeletonModel(const std::string& meshName)
{
    m_modelName = meshName;
    m_skeletonName = AnimationManager::get().getSkeletonOf(meshName);
    // The live model is built on the old core model, so it is freed and nulled before the core
    // model is replaced; createModel must run again.
    delete m_model;
    m_model = nullptr;
    delete m_coreModel;
    m_coreModel = new CoreModelWrapper(meshName);
    loadSkeleton();
}

void BonesAnimationComp::loadModel(const std::string& name)
{
    delete m_model;
    m_model = nullptr;
    delete m_coreModel;
    m_coreModel = new CoreModelWrapper(name);
    m_modelName = m_skeletonName = name;
    m_folder = "data/animation/" + name + "/";
    loadSkeleton();
}

void BonesAnimationComp::loadAnimation(const std::string& name)
{
    // Animation files are named per skeleton: idle on skeleton crate gives key idle_crate and the
    // file <folder>idle_crate.caf.
    const std::string key = name + "_" + m_skeletonName;
    int id = -1;
    std::string why = "no skeleton";
    if (m_coreModel && m_coreModel->getCoreSkeleton())
        id = m_coreModel->loadAnimationFile(m_folder + key + ".caf", key, &why);
    if (id < 0)
        Log::error("prop %s: animation %s%s.caf: %s", m_modelName.c_str(), m_folder.c_str(), key.c_str(),
                   why.c_str());
    // Failures are still recorded, with id -1. Because emplace keeps an existing entry, loading
    // the same name twice does not replace the first id.
    m_animations.emplace(name, id);
}

bool BonesAnimationComp::createModel()
{
    delete m_model;
    m_model = nullptr;
    if (!m_coreModel || !m_coreModel->getCoreSkeleton())
        return false; // the prop stays still and undrawn
    m_model = new ModelWrapper(m_coreModel);
    // The model exists even when the mesh fails, so the prop still animates; the return value
    // reports only the mesh.
    return m_coreModel->loadMeshFile(m_modelName, m_folder);
}

int BonesAnimationComp::getAnimationId(const std::string& name) const
{
    auto it = m_animations.find(name);
    return it == m_animations.end() ? -1 : it->second;
}

void BonesAnimationComp::playIdle()
{
    auto it = m_animations.find("idle");
    if (it != m_animations.end() && m_model)
        m_model->getMixer()->blendCycle(it->second, 1.0f, 0.0f);
}

void BonesAnimationComp::playCycle(const std::string& name)
{
    const int previous = m_currentAnimation;
    auto it = m_animations.find(name);
    if (it == m_animations.end() || !m_model)
        return;
    AnimationMixer* mixer = m_model->getMixer();
    // The mixer knows cycles by their key name, so the skeleton suffix is added exactly as
    // loadAnimation built it.
    if (mixer->hasCycleNamed(name + "_" + m_skeletonName))
        return;
    mixer->blendCycle(it->second, 1.0f, 0.2f);
    m_currentAnimation = it->second;
    // The one just started must not be the one cleared.
    if (previous >= 0 && previous != it->second) {
        mixer->setAnimationTime(0.0f);
        mixer->clearCycle(previous, 0.2f);
    }
}

void BonesAnimationComp::playAction(const std::string& name)
{
    auto it = m_animations.find(name);
    if (it == m_animations.end() || !m_model)
        return;
    AnimationMixer* mixer = m_model->getMixer();
    if (mixer->hasActionNamed(name + "_" + m_skeletonName))
        return;
    mixer->executeAction(it->second, 1.0f, 0.3f, 1.0f, false);
    m_currentAnimation = it->second;
}

bool BonesAnimationComp::isVisible() const
{
    Entity* cameraEntity = AnimationManager::get().getCamera();
    CameraComp* camera = cameraEntity ? cameraEntity->getComponent<CameraComp>() : nullptr;
    // Without a camera or a mesh there is nothing to cull against: the prop animates.
    const Mesh* mesh = m_meshRender ? m_meshRender->getMesh() : nullptr;
    if (!camera || !owner_ || !mesh)
        return true;
    AABB world;
    // The mesh's local bounds are carried into world space by the entity's matrix before the
    // camera's test.
    mesh->getBounds().transform(getTransform()->getMatrix(), world);
    return camera->isVisible(world);
}

void BonesAnimationComp::init()
{
    // A second init does nothing, so the component registers with the manager only once.
    if (m_initialized)
        return;
    AnimationManager::get().addComponent(this);
    m_lookAt.clear();
    if (owner_) {
        m_meshRender = owner_->getComponent<MeshRenderComp>();
        Entity* root = getRootEntity();
        // Without a root entity the prop follows its own transform.
        m_rootTransform = root ? root->getTransform() : getTransform();
    }
    m_initialized = true;
    playIdle();
}

void BonesAnimationComp::update()
{
    if (!m_model || !isVisible())
        return;
    if (m_rootTransform) {
        const Vector3 p = m_rootTransform->getPosition() + positionOffset;
        const D3DXQUATERNION& q = m_rootTransform->getRotation();
        // (x, y, z, -w) is the negated conjugate, so Cal3D receives the inverse of the root's
        // rotation.
        m_model->getMixer()->setRootTransform(CalVector(p.x, p.y, p.z), CalQuaternion(q.x, q.y, q.z, -q.w));
    }
    m_model->update(GameTimer::get().delta);
    BoneLookAtController::run(m_lookAt);
    // Here, on the update's worker, rather than on the main thread at each draw.
    m_model->updatePalettes();
}

void BonesAnimationComp::render()
{
    if (m_model)
        m_model->renderSkinned(m_modelName);
}
