/*
 * Blends a skeleton from its current pose back to a stored reference pose. capture records the
 * absolute pose of every bone with the root motion zeroed, setRoot places that pose in the world,
 * and begin moves every bone into model space at the pose it shows now. Each later step call moves
 * each bone part of the way toward the placed reference pose. When the time runs out, step hands
 * the skeleton back to animation by clearing model space.
 */
#include "game/physics/RecoverPoseBlender.h"

#include <cal3d/bone.h>

#include "game/animation/AnimationMixer.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/SkeletonWrapper.h"
#include "game/core/GameTimer.h"

void RecoverPoseBlender::capture(ModelWrapper* model_) {
  model = model_;
  if (!model) return;
  AnimationMixer* mixer = model->getMixer();
  CalVector savedTranslation;
  CalQuaternion savedRotation;
  mixer->getRootTransform(savedTranslation, savedRotation);
  // The root transform is zeroed so that the pose is recorded relative to the model; the saved
  // values go back afterwards.
  mixer->setRootTransform(CalVector(0, 0, 0), CalQuaternion(0, 0, 0, 1));
  // A zero-length update recomputes the bones without advancing any animation.
  model->update(0.0f);
  SkeletonWrapper& skeleton = model->getSkeletonWrapper();
  // The first capture of a controller's life fixes the pose for good.
  for (int id = 0; id < skeleton.getBoneCount(); ++id) {
    CalBone* bone = skeleton.getBone(id);
    pose.translations.emplace(id, bone->getTranslationAbsolute());
    pose.rotations.emplace(id, bone->getRotationAbsolute());
  }
  mixer->setRootTransform(savedTranslation, savedRotation);
}

void RecoverPoseBlender::setRoot(const btVector3& position, const btQuaternion& rotation) {
  rootTranslation = CalVector(position.x(), position.y(), position.z());
  // The w is negated to turn the physics rotation into Cal3D's convention.
  rootRotation = CalQuaternion(rotation.x(), rotation.y(), rotation.z(), -rotation.w());
}

void RecoverPoseBlender::begin() {
  if (!model) return;
  SkeletonWrapper& skeleton = model->getSkeletonWrapper();
  for (int id = 0; id < skeleton.getBoneCount(); ++id) {
    CalBone* bone = skeleton.getBone(id);
    // Every bone is pinned at the pose it shows now, so the blend starts from what is on screen.
    skeleton.setModelSpace(id, true);
    skeleton.setTranslation(id, bone->getTranslationAbsolute());
    skeleton.setRotation(id, bone->getRotationAbsolute());
  }
  skeleton.lockState();
  skeleton.calculateState();
  blending = true;
}

bool RecoverPoseBlender::step() {
  elapsed += GameTimer::get().delta;
  if (!model) {
    blending = false;
    return false;
  }
  SkeletonWrapper& skeleton = model->getSkeletonWrapper();
  if (elapsed > duration) {
    elapsed = 0.0f;
    skeleton.clearModelSpace();
    blending = false;
    return false;
  }
  // Each step moves a bone this fraction of the remaining gap from its current pose; from elapsed
  // 0 with a delta of 0.25 and a duration of 1, the steps use t = 0.25, 0.5, 0.75 and 1.0, and the
  // fifth step sees 1.25 > 1 and ends.
  const float t = elapsed / duration;
  skeleton.lockState();
  for (const auto& entry : pose.translations) {
    const int id = entry.first;
    CalBone* bone = skeleton.getBone(id);
    const auto rotationIt = pose.rotations.find(id);
    if (!bone || rotationIt == pose.rotations.end()) continue;
    // The captured model-space pose is first rotated by the root rotation and then offset by the
    // root translation.
    CalVector target = entry.second;
    target *= rootRotation;
    target += rootTranslation;
    CalQuaternion targetRotation = rotationIt->second;
    targetRotation *= rootRotation;
    const CalVector current = bone->getTranslationAbsolute();
    CalQuaternion rotation = bone->getRotationAbsolute();
    rotation.blend(t, targetRotation);
    skeleton.setModelSpace(id, true);
    skeleton.setTranslation(id, current + (target - current) * t);
    skeleton.setRotation(id, rotation);
    bone->lockState();
    skeleton.calculateBoneState(id);
  }
  skeleton.calculateState();
  blending = true;
  return true;
}
