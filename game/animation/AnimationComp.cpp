/*
 * Wraps a Cal3D core model and one model instance for a character and drives the instance's mixer:
 * looping cycles and one-shot actions fade in and out with delays from each animation's
 * parameters, or from a transition registered for the pair. createCoreModel must come first, since
 * loading animations and building the instance both stop without a skeleton; the instance is built
 * on the core model and is deleted whenever it is replaced. Each update sets the mixer's root
 * transform, steps the pose, turns the spine towards a look-at target and refreshes the skinning
 * palettes.
 */
#include "game/animation/AnimationComp.h"

#include <cal3d/coreanimation.h>
#include <cal3d/coremodel.h>
#include <cal3d/coretrack.h>
#include <cal3d/coreskeleton.h>

#include "game/animation/AnimationManager.h"
#include "game/animation/AnimationMixer.h"
#include "game/animation/AnimationParamsLoader.h"
#include "game/animation/AnimationTrackLoader.h"
#include "game/animation/CKeyframedRAO.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/MixerAction.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/XMLAnimationsParser.h"
#include "game/core/AABB.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"

namespace {

// Each character's skeleton, animations, per-animation XML tracks and anim_params.xml sit in a
// folder named after it under this one.
constexpr const char* kAnimationFolder = "data/animation/";

// Shared by every instance; without it, root motion still offsets the pose but moves no entity.
AnimationComp::BodyTranslator s_translator = nullptr;

// Direct3D quaternions turn the other way from Cal3D's: the same rotation is the conjugate.
CalQuaternion toCal3d(const D3DXQUATERNION& q)
{
    return CalQuaternion(-q.x, -q.y, -q.z, q.w);
}

} // namespace

AnimationComp::AnimationComp() = default;

AnimationComp::~AnimationComp()
{
    // The instance goes first, since it was built on the core model.
    delete m_model;
    delete m_coreModel;
}

void AnimationComp::setBodyTranslator(BodyTranslator translator)
{
    s_translator = translator;
}

void AnimationComp::createCoreModel(const std::string& name)
{
    // The old instance was built on the core model replaced here, so it goes too.
    delete m_model;
    m_model = nullptr;
    delete m_coreModel;
    m_coreModel = new CoreModelWrapper(name);
    m_modelName = name;
    const std::string path = kAnimationFolder + name + "/" + name + ".csf";
    std::string why;
    // On failure the core model stays without a skeleton, and loadAnimation and
    // createModelInstance then do nothing. Example: name "guard" reads
    // data/animation/guard/guard.csf.
    if (!m_coreModel->loadSkeletonFile(path, &why))
        Log::error("character %s: skeleton %s: %s", name.c_str(), path.c_str(), why.c_str());
}

void AnimationComp::loadAnimationParams(const std::string& name)
{
    const std::string folder = kAnimationFolder + name + "/";
    XMLAnimationsParser parser(folder, *this);
    if (!parser.xmlParseFile(folder + "anim_params.xml"))
        Log::error("character %s: %s", name.c_str(), parser.getErrorText().c_str());
}

void AnimationComp::loadAnimation(const std::string& folder, const std::string& name, float weight,
                                  float delay_in, float delay_out, float timefactor, float frame_out)
{
    if (!m_coreModel || !m_coreModel->getCoreSkeleton())
        return;
    std::string why;
    const int id = m_coreModel->loadAnimationFile(folder + name + ".caf", name, &why);
    if (id < 0) {
        Log::error("character %s: animation %s%s.caf: %s", m_modelName.c_str(), folder.c_str(), name.c_str(),
                   why.c_str());
        return;
    }
    loadRootMotionTrack(folder, name, id);
    m_params[id] = AnimationParams{weight, delay_in, delay_out, timefactor, frame_out};
    // The first animation loaded becomes the current cycle, so a new instance starts posed by it.
    if (m_currentCycleId == -1)
        m_currentCycleId = id;
    // emplace keeps the first id when a name is loaded twice.
    m_animationIds.emplace(name, id);
}

void AnimationComp::loadRootMotionTrack(const std::string& folder, const std::string& name, int id)
{
    AnimationTrackLoader loader;
    if (loader.load(folder + name + ".xml"))
        m_rootMotionTracks[id] = loader.getTrack();
}

void AnimationComp::addTransition(const std::string& a, const std::string& b, float blend_A, float blend_B)
{
    const int from = idOf(a);
    const int to = idOf(b);
    // A transition naming an animation not yet loaded is dropped without a report, so animations
    // must be loaded before their transitions.
    if (from < 0 || to < 0)
        return;
    m_transitions.push_back(AnimationTransition{from, to, blend_A, blend_B});
}

bool AnimationComp::createModel()
{
    createModelInstance();
    if (!m_model)
        return false;
    // False both without a skeleton and when the meshes fail to load.
    return m_coreModel->loadMeshes(m_modelName);
}

void AnimationComp::createModelInstance()
{
    delete m_model;
    m_model = nullptr;
    // It points into the old instance's mixer.
    m_rootMotionAction = nullptr;
    // Cal3D cannot build a model on a missing skeleton; the character stays without one.
    if (!m_coreModel || !m_coreModel->getCoreSkeleton()) {
        Log::error("character %s: no skeleton, no model", m_modelName.c_str());
        return;
    }
    m_model = new ModelWrapper(m_coreModel);
    // Starts the current cycle at full weight with no fade, so the first frame is already posed.
    if (m_currentCycleId >= 0)
        m_model->getMixer()->blendCycle(m_currentCycleId, 1.0f, 0.0f);
}

int AnimationComp::idOf(const std::string& name) const
{
    auto it = m_animationIds.find(name);
    return it == m_animationIds.end() ? -1 : it->second;
}

int AnimationComp::getAnimationId(const std::string& name) const
{
    return idOf(name);
}

const AnimationParams* AnimationComp::getParams(int id) const
{
    auto it = m_params.find(id);
    return it == m_params.end() ? nullptr : &it->second;
}

const AnimationTransition* AnimationComp::findTransition(int from, int to) const
{
    for (const AnimationTransition& t : m_transitions)
        if (t.fromId == from && t.toId == to)
            return &t;
    return nullptr;
}

void AnimationComp::playCycle(const std::string& name, bool clearPrevious, float weight, float delay)
{
    const int id = idOf(name);
    // Asking for the cycle already current does nothing, not even a re-blend.
    if (id < 0 || id == m_currentCycleId || !m_model)
        return;
    AnimationMixer* mixer = m_model->getMixer();
    float clearDelay = 0.0f;
    // An explicit weight or delay bypasses params and transitions, and the previous cycle fades
    // out over that same delay.
    if (weight != 0.0f || delay != 0.0f) {
        mixer->blendCycle(id, weight, delay);
        clearDelay = delay;
    } else {
        const int current = mixer->getFrontId();
        // Looked up from the mixer's front animation, which may be an action rather than the
        // current cycle.
        const AnimationTransition* transition = findTransition(current, id);
        float delayIn = 0.0f;
        if (transition) {
            clearDelay = transition->blend_A;
            delayIn = transition->blend_B;
            // With a transition the old front fades out over blend_A and the new cycle fades in
            // over blend_B.
            mixer->removeAction(current, transition->blend_A);
        }
        const AnimationParams* p = getParams(id);
        // Without params for the id nothing is blended and the current cycle is kept.
        if (!p)
            return;
        mixer->setTimeFactor(p->timefactor);
        if (!transition)
            delayIn = p->delay_in;
        mixer->blendCycle(id, p->weight, delayIn);
        if (!transition && m_currentCycleId >= 0) {
            // Example: new cycle delay_in 0.3, old cycle delay_out 0.2: the new one fades in over
            // 0.3 and, with clearPrevious, the old one out over 0.2.
            if (const AnimationParams* cur = getParams(m_currentCycleId))
                clearDelay = cur->delay_out;
        }
    }
    if (clearPrevious && m_currentCycleId >= 0)
        mixer->clearCycle(m_currentCycleId, clearDelay);
    m_currentCycleId = id;
}

void AnimationComp::clearCycle(const std::string& name)
{
    const int id = idOf(name);
    if (id < 0 || !m_model)
        return;
    const AnimationParams* p = getParams(id);
    // Fades out over the cycle's own delay_out, or at once without params.
    m_model->getMixer()->clearCycle(id, p ? p->delay_out : 0.0f);
    if (id == m_currentCycleId)
        m_currentCycleId = -1;
}

bool AnimationComp::stopCycle(float delay)
{
    const bool result = m_model && m_model->getMixer()->clearCycle(m_currentCycleId, delay);
    m_currentCycleId = -1;
    return result;
}

bool AnimationComp::isCycleActive(const std::string& name) const
{
    return m_model && m_model->getMixer()->hasCycleNamed(name);
}

void AnimationComp::playAction(const std::string& name, bool removeOthers, float removeDelay)
{
    const int id = idOf(name);
    if (id < 0 || !m_model)
        return;
    AnimationMixer* mixer = m_model->getMixer();
    if (removeOthers)
        mixer->removeAllActions(removeDelay);
    // An action already running under the name is not started again; restartAction does that.
    if (mixer->hasActionNamed(name))
        return;
    executeActionOnce(mixer, id);
}

void AnimationComp::executeActionOnce(AnimationMixer* mixer, int id)
{
    const AnimationParams* p = getParams(id);
    if (!p)
        return;
    mixer->setTimeFactor(p->timefactor);
    float delayIn = p->delay_in;
    // A transition from the front animation replaces delay_in with its blend_A.
    if (const AnimationTransition* t = findTransition(mixer->getFrontId(), id))
        delayIn = t->blend_A;
    mixer->executeAction(id, delayIn, p->delay_out, 1.0f, false);
    // Makes applyRootMotion measure the new action's first offset from zero rather than from the
    // previous action's last root position.
    m_rootMotionRestart = true;
}

void AnimationComp::restartAction(const std::string& name)
{
    const int id = idOf(name);
    if (id < 0 || !m_model)
        return;
    AnimationMixer* mixer = m_model->getMixer();
    // Immediate removal lets even an action of the same name start again.
    mixer->removeAllActions(0.0f);
    executeActionOnce(mixer, id);
}

void AnimationComp::stopAction(const std::string& name, float delay)
{
    const int id = idOf(name);
    if (id >= 0 && m_model)
        m_model->getMixer()->removeAction(id, delay);
}

void AnimationComp::removeAction(const std::string& name)
{
    const int id = idOf(name);
    if (id >= 0 && m_model)
        m_model->getMixer()->removeActionNow(id);
}

void AnimationComp::clearActions()
{
    if (m_model)
        m_model->getMixer()->removeAllActions(0.0f);
}

bool AnimationComp::isActionRunning(const std::string& name) const
{
    return m_model && m_model->getMixer()->hasActionNamed(name);
}

bool AnimationComp::isActionFinished(const std::string& name)
{
    const int id = idOf(name);
    if (id < 0 || !m_model)
        return false;
    const bool finished = m_model->getMixer()->findAction(id) == nullptr;
    // Finishing also rewinds the mixer's animation time, which is why this method is not const.
    if (finished)
        m_model->getMixer()->setAnimationTime(0.0f);
    return finished;
}

bool AnimationComp::isActionPlaying(const std::string& name) const
{
    const int id = idOf(name);
    if (id < 0 || !m_model || !m_model->getMixer()->hasActionNamed(name))
        return false;
    const MixerAction* action = m_model->getMixer()->findAction(id);
    // Running by name but not found by id counts as still playing.
    if (!action)
        return true;
    const float duration = m_coreModel->getCoreAnimation(id)->getDuration();
    // Plays until 80% of its duration, or until frame_out when set. Example: a duration of 2.0
    // ends at 1.6.
    float end = duration - duration * 0.2f;
    const AnimationParams* p = getParams(id);
    if (p && p->frame_out > 0.0f)
        end = p->frame_out;
    return const_cast<MixerAction*>(action)->getTime() < end;
}

float AnimationComp::getAnimationTime(const std::string& name) const
{
    const int id = idOf(name);
    if (id < 0 || !m_model)
        return -1.0f;
    AnimationMixer* mixer = m_model->getMixer();
    if (MixerAction* action = mixer->findAction(id))
        return action->getTime();
    // Without an action, the mixer's time belongs only to the current cycle; any other id gets -1.
    if (id != m_currentCycleId)
        return -1.0f;
    return mixer->getAnimationTime();
}

void AnimationComp::resetAnimationTime()
{
    if (m_model)
        m_model->getMixer()->setAnimationTime(0.0f);
}

std::string AnimationComp::getCycleName() const
{
    return m_model ? m_model->getMixer()->getCycleName() : std::string();
}

Vector3 AnimationComp::getBonePosition(const std::string& boneName) const
{
    Vector3 out(0.0f, 0.0f, 0.0f);
    if (m_model)
        m_model->getBonePosition(boneName, out);
    return out;
}

void AnimationComp::lookAt(const Vector3& target)
{
    if (!m_model)
        return;
    const CalVector t(target.x, target.y, target.z);
    const CalVector forward(0.0f, 1.0f, 0.0f);
    // The turn is spread down the spine, weights rising 0.3, 0.6 and 1.0 towards the neck, with +y
    // as the forward axis; update runs the controllers after the pose step.
    BoneLookAtController::append(m_lookAt, "Bip001 Spine1", 0.3f, m_model, t, forward);
    BoneLookAtController::append(m_lookAt, "Bip001 Spine2", 0.6f, m_model, t, forward);
    BoneLookAtController::append(m_lookAt, "Bip001 Neck", 1.0f, m_model, t, forward);
}

void AnimationComp::holdFor(float seconds)
{
    m_holdActive = true;
    m_holdDuration = seconds;
    m_holdElapsed = 0.0f;
}

void AnimationComp::reloadAnimations()
{
    if (!m_coreModel)
        return;
    // The model's folder: the owner entity's name need not be the model's name.
    const std::string folder = kAnimationFolder + m_modelName + "/";
    // The old instances point at the animations about to be replaced.
    delete m_model;
    m_model = nullptr;
    m_rootMotionAction = nullptr;
    for (const auto& [name, id] : m_animationIds) {
        loadRootMotionTrack(folder, name, id);
        AnimationParamsLoader params(name);
        params.xmlParseFile(folder + "anim_params.xml");
        m_params[id] = params.getParams();
        std::string why;
        CalCoreAnimationPtr fresh = m_coreModel->readAnimationFile(folder + name + ".caf", &why);
        if (!fresh) {
            Log::error("character %s: reloading %s%s.caf: %s; the old one stays", m_modelName.c_str(),
                       folder.c_str(), name.c_str(), why.c_str());
            continue;
        }
        // Cal3D cannot put a new animation under an old id: the tracks move into
        // the animation already there instead, so every id stays valid.
        CalCoreAnimation* kept = m_coreModel->getCoreAnimation(id);
        for (CalCoreTrack* track : kept->getListCoreTrack()) {
            track->destroy();
            delete track;
        }
        // Only the pointers are removed here; the tracks were destroyed and deleted above.
        kept->getListCoreTrack().clear();
        for (CalCoreTrack* track : fresh->getListCoreTrack())
            kept->addCoreTrack(track);
        // Emptied so the moved tracks, now owned by kept, are not released along with fresh.
        fresh->getListCoreTrack().clear();
        kept->setDuration(fresh->getDuration());
    }
    createModelInstance();
    m_coreModel->loadMeshes(m_modelName);
}

void AnimationComp::init()
{
    // A second call neither registers the component with the manager again nor resets its state.
    if (m_initialized)
        return;
    m_folder = kAnimationFolder;
    AnimationManager::get().addComponent(this);
    m_lookAt.clear();
    if (TransformComp* own = owner_ ? getTransform() : nullptr)
        m_rootMotionTransform = own->getParent() ? own->getParent() : own;
    m_deactivated = false;
    m_initialized = true;
}

void AnimationComp::activate()
{
    m_deactivated = false;
    IAnimationComp::activate();
}

void AnimationComp::deactivate()
{
    m_deactivated = true;
    IAnimationComp::deactivate();
}

void AnimationComp::update()
{
    const float dt = GameTimer::get().delta;
    // Frames are skipped until the elapsed time passes the hold. Example: holdFor(0.5) with steps
    // of 0.2 skips three frames (elapsed 0.2, 0.4, 0.6) and animates on the fourth.
    if (m_holdActive && m_holdDuration >= m_holdElapsed) {
        m_holdElapsed += dt;
        return;
    }
    if (m_deactivated || !m_model)
        return;
    AnimationMixer* mixer = m_model->getMixer();
    if (Entity* root = owner_ ? getRootEntity() : nullptr) {
        const TransformComp* t = root->getTransform();
        const Vector3& p = t->getPosition();
        // The root entity's position and rotation reach the mixer each frame, the rotation
        // converted for Cal3D.
        mixer->setRootTransform(CalVector(p.x, p.y, p.z), toCal3d(t->getRotation()));
    }
    bool stepped = false;
    if (mixer->hasActions()) {
        MixerAction* front = mixer->getActions().front();
        m_rootMotionAction = front;
        auto track = m_rootMotionTracks.find(front->getId());
        // applyRootMotion steps the model itself, so the plain step below is skipped and the pose
        // advances once.
        if (track != m_rootMotionTracks.end()) {
            applyRootMotion(track->second, dt);
            stepped = true;
        }
    }
    if (!stepped)
        m_model->update(dt);
    // After the step: the step rebuilds every bone from the animations and would
    // undo a turn made before it.
    BoneLookAtController::run(m_lookAt);
    // Here, on the update's worker, rather than on the main thread at each draw.
    m_model->updatePalettes();
}

void AnimationComp::applyRootMotion(const RootMotionTrack& track, float dt)
{
    if (m_rootMotionRestart) {
        m_lastRootPosition = Vector3(0.0f, 0.0f, 0.0f);
        m_rootMotionRestart = false;
    }
    CalCoreAnimation* anim = m_rootMotionAction->getCoreAnimation();
    const float duration = anim->getDuration();
    // Sampled at the time the action reaches in this step, so the offset taken out of
    // the pose matches the pose (sampling before the step lags a frame and drifts).
    const float time = m_rootMotionAction->getTime() + dt * m_rootMotionAction->getTimeFactor();
    // u is the fraction of the animation reached: time 0.5 of duration 2.0 samples the track at
    // 0.25, and a zero duration samples 0.
    const float u = duration > 0.0f ? time / duration : 0.0f;
    const Vector3 pos = track.sample(u);
    m_model->updateWithRootOffset(dt, CalVector(pos.x, pos.y, pos.z));
    // Only the change since the previous sample moves the entity; after a restart the first delta
    // is the whole sample.
    const Vector3 delta = pos - m_lastRootPosition;
    m_lastRootPosition = pos;
    if (!m_rootMotionTransform || !s_translator)
        return;
    // The offset is turned by the root-motion transform's rotation into world space before the
    // translator applies it to the root entity.
    const D3DXVECTOR3 world = CKeyframedRAO::rotate(delta, m_rootMotionTransform->getRotation());
    Entity* root = owner_ ? getRootEntity() : nullptr;
    if (root)
        s_translator(root, Vector3(world));
}

void AnimationComp::render()
{
    if (m_model)
        m_model->renderSkinned(m_modelName);
}

bool AnimationComp::growBySkinnedBounds(AABB& box) const
{
    Vector3 lo = box.min, hi = box.max;
    // The box is left unchanged when there is no model or no posed bounds.
    if (!m_model || !m_model->growByPosedBounds(lo, hi))
        return false;
    box.setMinMax(lo, hi);
    return true;
}
