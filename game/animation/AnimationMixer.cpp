/*
 * Implements the game's Cal3D mixer: a cycle sits in its animation's slot and in the cycle list,
 * actions sit in the action list, and a started-id list records each animation started, oldest
 * first, until it is removed or ends. updateAnimation advances the common time of the synchronised
 * cycles and every animation, deleting the ones that ended; blendSkeleton then blends actions and
 * cycles into the bones, places bone 0 with the root transform and calculates the skeleton.
 * updateModelWithRootOffset runs those two steps and then morph targets, physique and springs, for
 * a model whose mixer was put in by install.
 */
#include "game/animation/AnimationMixer.h"
#include "game/animation/SkeletonWrapper.h"

#include <cmath>

#include <cal3d/animation_cycle.h>
#include <cal3d/bone.h>
#include <cal3d/coreanimation.h>
#include <cal3d/corebone.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coremodel.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/coretrack.h>
#include <cal3d/error.h>
#include <cal3d/model.h>
#include <cal3d/morphtargetmixer.h>
#include <cal3d/physique.h>
#include <cal3d/skeleton.h>
#include <cal3d/springsystem.h>

#include "game/animation/MixerAction.h"

AnimationMixer::AnimationMixer(CalModel* model) : m_model(model)
{
    const int count = model->getCoreModel()->getCoreAnimationCount();
    // One slot per core animation at construction; a negative count gives no slots.
    m_animationSlots.assign(count > 0 ? count : 0, nullptr);
    // Cal3D's clear gives a zero vector and the identity quaternion, so a new mixer places the
    // pose unmoved.
    m_rootTranslation.clear();
    m_rootRotation.clear();
}

AnimationMixer::~AnimationMixer()
{
    // The mixer owns its actions and cycles; slots only point at cycles in the list, so they are
    // not deleted separately.
    for (MixerAction* action : m_actions)
        delete action;
    for (CalAnimationCycle* cycle : m_cycles)
        delete cycle;
}

AnimationMixer* AnimationMixer::install(CalModel* model)
{
    // setAbstractMixer does not delete the mixer it replaces.
    delete model->getAbstractMixer();
    auto* mixer = new AnimationMixer(model);
    model->setAbstractMixer(mixer);
    return mixer;
}

CalCoreAnimation* AnimationMixer::coreAnimation(int id) const
{
    CalCoreModel* core = m_model->getCoreModel();
    // Ids outside [0, count) give null instead of reaching getCoreAnimation.
    if (id < 0 || id >= core->getCoreAnimationCount())
        return nullptr;
    return core->getCoreAnimation(id);
}

bool AnimationMixer::validSlot(int id)
{
    // Animations loaded after the model was made get their slots on first use.
    const int count = m_model->getCoreModel()->getCoreAnimationCount();
    // Slots only ever grow: with 10 slots and 12 core animations the vector becomes 12 long, the
    // two new slots null.
    if (static_cast<int>(m_animationSlots.size()) < count)
        m_animationSlots.resize(count, nullptr);
    if (id < 0 || id >= static_cast<int>(m_animationSlots.size())) {
        // The failure is reported through Cal3D's last-error record as well as by returning false.
        CalError::setLastError(CalError::INVALID_HANDLE, __FILE__, __LINE__);
        return false;
    }
    return true;
}

void AnimationMixer::eraseStartedId(const CalCoreAnimation* anim)
{
    // Only the first entry whose id maps to anim goes: started ids [3, 5, 3] for animation 3
    // become [5, 3].
    for (auto it = m_startedIds.begin(); it != m_startedIds.end(); ++it) {
        if (coreAnimation(*it) == anim) {
            m_startedIds.erase(it);
            return;
        }
    }
}

void AnimationMixer::dropStartedEntry(MixerAction* action)
{
    // An action gives back its entry once, whether it is removed, fades out or ends;
    // a second erase would take the entry of another live animation of the same kind.
    if (action->startedEntryRemoved())
        return;
    action->markStartedEntryRemoved();
    eraseStartedId(action->getCoreAnimation());
}

// Closes a cycle's loop by giving every non-empty track a last keyframe, at the animation's
// duration, that copies its first keyframe, so the wrap from the end back to time 0 blends toward
// the starting pose. Only the first track decides: once its last key is at or past the duration
// nothing is added, so a core animation that was already closed by an earlier call gets no second
// set of keys.
void AnimationMixer::closeLoop(CalCoreAnimation* anim)
{
    std::list<CalCoreTrack*>& tracks = anim->getListCoreTrack();
    if (tracks.empty())
        return;
    CalCoreTrack* first = tracks.front();
    const int firstCount = first->getCoreKeyframeCount();
    if (firstCount == 0)
        return;
    const float duration = anim->getDuration();
    // Example: duration 2.0 and a last key at 1.9 add a key at 2.0 to each track; a last key at
    // 2.0 adds nothing.
    if (!(first->getCoreKeyframe(firstCount - 1)->getTime() < duration))
        return;
    for (CalCoreTrack* track : tracks) {
        if (track->getCoreKeyframeCount() == 0)
            continue;
        CalCoreKeyframe* start = track->getCoreKeyframe(0);
        auto* key = new CalCoreKeyframe();
        key->create();
        key->setTime(duration);
        key->setTranslation(start->getTranslation());
        key->setRotation(start->getRotation());
        track->addCoreKeyframe(key);
    }
}

bool AnimationMixer::blendCycle(int id, float weight, float delay)
{
    if (!validSlot(id))
        return false;
    CalAnimation* slot = m_animationSlots[id];
    // An id with a live slot is reblended in place, so starting the same cycle again neither
    // creates a second cycle nor records a second started id.
    if (slot) {
        if (slot->getType() != CalAnimation::TYPE_CYCLE) {
            CalError::setLastError(CalError::INVALID_ANIMATION_TYPE, __FILE__, __LINE__);
            return false;
        }
        auto* cycle = static_cast<CalAnimationCycle*>(slot);
        // After the slot is emptied, updateAnimation deletes the cycle and erases its started id
        // once its fade ends.
        if (weight == 0.0f)
            m_animationSlots[id] = nullptr; // it stays in the cycle list and fades out
        cycle->blend(weight, delay);
        cycle->checkCallbacks(0.0f, m_model);
        return true;
    }
    // Weight 0 for a cycle that is not running succeeds without creating anything.
    if (weight == 0.0f)
        return true;
    CalCoreAnimation* anim = coreAnimation(id);
    if (!anim)
        return false;
    // closeLoop changes the shared core animation, so every model using that animation sees the
    // added keys.
    closeLoop(anim);
    auto* cycle = new CalAnimationCycle(anim);
    m_animationSlots[id] = cycle;
    m_cycles.push_back(cycle);
    m_startedIds.push_back(id);
    return cycle->blend(weight, delay);
}

bool AnimationMixer::clearCycle(int id, float delay)
{
    if (!validSlot(id))
        return false;
    CalAnimation* slot = m_animationSlots[id];
    // Clearing a cycle that is not running succeeds and does nothing.
    if (!slot)
        return true;
    if (slot->getType() != CalAnimation::TYPE_CYCLE) {
        CalError::setLastError(CalError::INVALID_ANIMATION_TYPE, __FILE__, __LINE__);
        return false;
    }
    auto* cycle = static_cast<CalAnimationCycle*>(slot);
    m_animationSlots[id] = nullptr;
    // Puts the cycle on its own clock, starting from its share of the common time, so
    // blendSkeleton samples it with getTime while it fades, no longer bound to the mean duration
    // of the remaining cycles.
    cycle->setAsync(m_animationTime, m_animationDuration);
    cycle->blend(0.0f, delay);
    cycle->checkCallbacks(0.0f, m_model);
    return true;
}

bool AnimationMixer::executeAction(int id, float delayIn, float delayOut, float weight, bool autoLock)
{
    CalCoreAnimation* anim = coreAnimation(id);
    if (!anim) {
        CalError::setLastError(CalError::INVALID_HANDLE, __FILE__, __LINE__);
        return false;
    }
    auto* action = new MixerAction(anim, id);
    // The time factor is copied once here, so a later setTimeFactor leaves running actions at
    // their own speed.
    action->setTimeFactor(m_timeFactor);
    m_actions.push_back(action);
    // Every action adds its own entry, so two running actions of one id hold two entries.
    m_startedIds.push_back(id);
    if (!action->execute(delayIn, delayOut, weight, autoLock))
        return false;
    action->checkCallbacks(0.0f, m_model);
    return true;
}

bool AnimationMixer::removeAction(int id, float delay)
{
    CalCoreAnimation* anim = coreAnimation(id);
    if (!anim)
        return false;
    // With delay 0 only the first action of id goes, with callbacks, and true is returned; with a
    // delay every action of id starts to fade, its entry is dropped at once and the result is
    // false, e.g. two actions of id 4 and delay 0.3 leave both fading.
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        MixerAction* action = *it;
        if (action->getCoreAnimation() != anim) {
            ++it;
            continue;
        }
        dropStartedEntry(action);
        if (delay == 0.0f) {
            action->completeCallbacks(m_model);
            delete action;
            m_actions.erase(it);
            return true;
        }
        action->remove(delay);
        ++it;
    }
    return false;
}

void AnimationMixer::removeAllActions(float delay)
{
    // Started entries are dropped now even for actions that keep fading; the mark set by
    // dropStartedEntry stops a second drop when they end in updateAnimation.
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        MixerAction* action = *it;
        dropStartedEntry(action);
        if (delay == 0.0f) {
            action->completeCallbacks(m_model);
            delete action;
            it = m_actions.erase(it);
        } else {
            action->remove(delay);
            ++it;
        }
    }
}

bool AnimationMixer::removeActionNow(int id)
{
    MixerAction* action = findAction(id);
    if (!action)
        return false;
    // Its started-id entry goes too: a stale entry would answer getFrontId forever.
    dropStartedEntry(action);
    // Unlike removeAction with delay 0, no completion callbacks run here.
    m_actions.remove(action);
    delete action;
    return true;
}

MixerAction* AnimationMixer::findAction(int id) const
{
    CalCoreAnimation* anim = coreAnimation(id);
    return anim ? getAnimationAction(anim) : nullptr;
}

bool AnimationMixer::isActionRunning(int id) const
{
    return findAction(id) != nullptr;
}

MixerAction* AnimationMixer::getAnimationAction(const CalCoreAnimation* anim) const
{
    // Linear search in start order; the first match wins when several actions share an animation.
    for (MixerAction* action : m_actions)
        if (action->getCoreAnimation() == anim)
            return action;
    return nullptr;
}

bool AnimationMixer::hasActionNamed(const std::string& name) const
{
    // Matches by the core animation's name, not by id.
    for (MixerAction* action : m_actions)
        if (action->getCoreAnimation()->getName() == name)
            return true;
    return false;
}

bool AnimationMixer::hasCycleNamed(const std::string& name) const
{
    for (CalAnimationCycle* cycle : m_cycles)
        if (cycle->getCoreAnimation()->getName() == name)
            return true;
    return false;
}

std::string AnimationMixer::getCycleName() const
{
    // STATE_IN means fading in; a cycle that is fading out still counts and can be the one named.
    for (CalAnimationCycle* cycle : m_cycles)
        if (cycle->getState() != CalAnimation::STATE_IN)
            return cycle->getCoreAnimation()->getName();
    return std::string();
}

void AnimationMixer::setRootTransform(const CalVector& translation, const CalQuaternion& rotation)
{
    m_rootTranslation = translation;
    m_rootRotation = rotation;
}

void AnimationMixer::getRootTransform(CalVector& translation, CalQuaternion& rotation) const
{
    translation = m_rootTranslation;
    rotation = m_rootRotation;
}

void AnimationMixer::updateAnimation(float dt)
{
    // The duration here is the one worked out at the end of the last call; with none, the common
    // time rests at 0.
    if (m_animationDuration == 0.0f) {
        m_animationTime = 0.0f;
    } else {
        m_animationTime += m_timeFactor * dt;
        // The common time wraps into [0, duration): duration 1.2, time 1.1 and a step of 0.2 give
        // 1.3, then 0.1; going backwards to -0.1 gives 1.1.
        if (m_animationTime >= m_animationDuration || m_animationTime < 0.0f) {
            m_animationTime = std::fmod(m_animationTime, m_animationDuration);
            if (m_animationTime < 0.0f)
                m_animationTime += m_animationDuration;
        }
    }

    for (auto it = m_actions.begin(); it != m_actions.end();) {
        MixerAction* action = *it;
        // Actions advance by the raw dt here; their speed is the factor each one was given at
        // start.
        if (action->update(dt)) {
            action->checkCallbacks(action->getTime(), m_model);
            ++it;
        } else {
            dropStartedEntry(action);
            action->completeCallbacks(m_model);
            delete action;
            it = m_actions.erase(it);
        }
    }

    // Only synchronised cycles shape the common duration, as a weighted mean: weights 0.75 and
    // 0.25 with durations 1.0 and 2.0 give 1.25 / 1.0 = 1.25.
    float weights = 0.0f;
    float durations = 0.0f;
    for (auto it = m_cycles.begin(); it != m_cycles.end();) {
        CalAnimationCycle* cycle = *it;
        if (cycle->update(dt)) {
            if (cycle->getState() == CalAnimation::STATE_SYNC) {
                weights += cycle->getWeight();
                durations += cycle->getWeight() * cycle->getCoreAnimation()->getDuration();
            }
            cycle->checkCallbacks(m_animationTime, m_model);
            ++it;
        } else {
            // A cycle gives back its started entry only here, when its fade has ended.
            eraseStartedId(cycle->getCoreAnimation());
            cycle->completeCallbacks(m_model);
            // A cycle that faded out still in its slot (blended to 0 in place) leaves it.
            for (CalAnimation*& slot : m_animationSlots)
                if (slot == cycle)
                    slot = nullptr;
            delete cycle;
            it = m_cycles.erase(it);
        }
    }
    m_animationDuration = weights > 0.0f ? durations / weights : 0.0f;
}

void AnimationMixer::updateSkeleton()
{
    blendSkeleton(nullptr);
}

void AnimationMixer::updateSkeleton(const CalVector& rootOffset)
{
    blendSkeleton(&rootOffset);
}

void AnimationMixer::blendSkeleton(const CalVector* rootOffset)
{
    CalSkeleton* skeleton = m_model->getSkeleton();
    // Without a skeleton or bones nothing is blended and the root transform is not applied.
    if (!skeleton)
        return;
    std::vector<CalBone*>& bones = skeleton->getVectorBone();
    if (bones.empty())
        return;
    // Cleared bones fall back to their core pose in calculateState; setting the
    // core pose here by hand would give them full weight and block every blend.
    skeleton->clearState();
    const int boneCount = static_cast<int>(bones.size());
    bool rootBlended = false; // whether any track gave bone 0 a pose this frame

    // Cal3D 0.11 bones blend by weight only: scale, ramp and replace of the action
    // are all neutral for the actions this game starts (see MixerAction).
    for (MixerAction* action : m_actions) {
        if (!action->on())
            continue;
        for (CalCoreTrack* track : action->getCoreAnimation()->getListCoreTrack()) {
            const int boneId = track->getCoreBoneId();
            if (boneId < 0 || boneId >= boneCount)
                continue; // a track for a bone this skeleton lacks
            CalBone* bone = bones[boneId];
            CalVector translation(0.0f, 0.0f, 0.0f);
            CalQuaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
            track->getState(action->getTime(), translation, rotation);
            // The offset comes off parentless bones in actions only; cycles keep their root
            // translation. Offset (0, 0, 0.3) turns a track translation of (0, 0, 1.0) into (0, 0,
            // 0.7).
            if (rootOffset && bone->getCoreBone()->getParentId() == -1)
                translation -= *rootOffset;
            bone->blendState(action->getWeight(), translation, rotation);
            rootBlended = rootBlended || (boneId == 0 && action->getWeight() > 0.0f);
        }
    }
    // Locking the action layer before the cycles are blended gives the actions precedence over the
    // cycles, in Cal3D's layered blending.
    skeleton->lockState();

    for (CalAnimationCycle* cycle : m_cycles) {
        float time;
        // A synchronised cycle is sampled at the common time scaled to its own length: duration
        // 2.0 with common time 0.6 of a mean 1.25 gives 0.96.
        if (cycle->getState() == CalAnimation::STATE_SYNC) {
            time = m_animationDuration == 0.0f
                ? 0.0f
                : cycle->getCoreAnimation()->getDuration() * m_animationTime / m_animationDuration;
        } else {
            time = cycle->getTime();
        }
        for (CalCoreTrack* track : cycle->getCoreAnimation()->getListCoreTrack()) {
            const int boneId = track->getCoreBoneId();
            if (boneId < 0 || boneId >= boneCount)
                continue;
            CalVector translation(0.0f, 0.0f, 0.0f);
            CalQuaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
            track->getState(time, translation, rotation);
            bones[boneId]->blendState(cycle->getWeight(), translation, rotation);
            rootBlended = rootBlended || (boneId == 0 && cycle->getWeight() > 0.0f);
        }
    }
    skeleton->lockState();

    // Root placement on bone 0. Written back as a full-weight blend so that a root
    // that no animation drives keeps it too (calculateState would reset it otherwise).
    CalBone* root = bones[0];
    // When nothing with weight drove bone 0, the core bone's rest pose is placed instead; the pose
    // is turned by the root rotation and then moved by the root translation.
    CalQuaternion rotation = rootBlended ? root->getRotation() : root->getCoreBone()->getRotation();
    rotation *= m_rootRotation;
    CalVector translation = rootBlended ? root->getTranslation() : root->getCoreBone()->getTranslation();
    translation *= m_rootRotation;
    translation += m_rootTranslation;
    // Clearing first makes the placed pose replace whatever the animations left on bone 0.
    root->clearState();
    root->blendState(1.0f, translation, rotation);
    root->lockState();

    // A wrapper, when set, does the state calculation in place of Cal3D's own.
    if (m_skeletonWrapper)
        m_skeletonWrapper->calculateState();
    else
        skeleton->calculateState();
}

void updateModelWithRootOffset(CalModel* model, float dt, const CalVector& rootOffset)
{
    // Cal3D's own mixer (a model that never had ours installed) says so; the game
    // installs no other mixer, so any mixer that is not the default one is ours.
    CalAbstractMixer* abstractMixer = model->getAbstractMixer();
    if (!abstractMixer || abstractMixer->isDefaultMixer())
        return;
    auto* mixer = static_cast<AnimationMixer*>(abstractMixer);
    // Same order as a Cal3D model update: animation time, skeleton, then morph targets, physique
    // and springs on the posed bones.
    mixer->updateAnimation(dt);
    mixer->updateSkeleton(rootOffset);
    if (model->getMorphTargetMixer())
        model->getMorphTargetMixer()->update(dt);
    if (model->getPhysique())
        model->getPhysique()->update();
    if (model->getSpringSystem())
        model->getSpringSystem()->update(dt);
}
