/*
 * Assembles a Cal3D skeleton and keyframed animations in memory for a core model. The constructor
 * creates the skeleton and attaches it to the model. Bones are then added parents first, and
 * finishSkeleton derives the bind pose once they all exist. Animations are created before addKey
 * fills their per-bone tracks.
 */
#include "game/animation/CoreModelBuilder.h"

#include <cal3d/coreanimation.h>
#include <cal3d/corebone.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coremodel.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/coretrack.h>

CoreModelBuilder::CoreModelBuilder(CalCoreModel& core)
    : m_core(core), m_skeleton(new CalCoreSkeleton())
{
    // The core model takes its reference at once, so the skeleton never leaks.
    m_core.setCoreSkeleton(m_skeleton);
}

int CoreModelBuilder::addBone(const std::string& name, int parentId, const CalVector& translation,
                              const CalQuaternion& rotation)
{
    auto* bone = new CalCoreBone(name);
    bone->setParentId(parentId);
    bone->setCoreSkeleton(m_skeleton);
    bone->setTranslation(translation);
    bone->setRotation(rotation);
    // Ids follow the order of addition. parentId must name a bone already added, since the parent
    // is dereferenced just below.
    const int id = m_skeleton->addCoreBone(bone);
    m_skeleton->mapCoreBoneName(id, name);
    if (parentId >= 0)
        m_skeleton->getCoreBone(parentId)->addChildId(id);
    return id;
}

void CoreModelBuilder::finishSkeleton()
{
    m_skeleton->calculateState();
    // Bone space is the inverse of the bind pose, so the bind pose skins to itself.
    for (CalCoreBone* bone : m_skeleton->getVectorCoreBone()) {
        // Example: a bone whose absolute pose is identity rotation at (0, 1, 0) gets bone-space
        // rotation identity and translation (0, -1, 0), which carries its bind position back to
        // the origin.
        CalQuaternion inverse = bone->getRotationAbsolute();
        inverse.conjugate();
        CalVector translation = bone->getTranslationAbsolute();
        translation *= -1.0f;
        translation *= inverse;
        bone->setRotationBoneSpace(inverse);
        bone->setTranslationBoneSpace(translation);
    }
    m_skeleton->calculateState();
}

int CoreModelBuilder::addAnimation(const std::string& name, float duration)
{
    auto* animation = new CalCoreAnimation();
    animation->setName(name);
    animation->setDuration(duration);
    const int id = m_core.addCoreAnimation(animation);
    m_core.addAnimationName(name, id);
    return id;
}

void CoreModelBuilder::addKey(int animationId, int boneId, float time, const CalVector& translation,
                              const CalQuaternion& rotation)
{
    CalCoreAnimation* animation = m_core.getCoreAnimation(animationId);
    CalCoreTrack* track = animation->getCoreTrack(boneId);
    // The first key for a bone creates its track; later keys for that bone are appended to the
    // same track.
    if (!track) {
        track = new CalCoreTrack();
        track->create();
        track->setCoreBoneId(boneId);
        animation->addCoreTrack(track);
    }
    auto* key = new CalCoreKeyframe();
    key->create();
    key->setTime(time);
    key->setTranslation(translation);
    key->setRotation(rotation);
    track->addCoreKeyframe(key);
}
