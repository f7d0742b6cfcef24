/*
 * Converts between cal3d bone poses and the poses of ragdoll rigid bodies. boneToPhysics reads a
 * bone's absolute pose, negates the quaternion's w and scales the translation. addMappedBone
 * stores each bone's offset from the body's rest pose, which setRestPose must set first.
 * poseFromSkeleton inverts that offset on the primary bone to derive the body pose, and syncBones
 * writes the body pose plus each offset back onto the skeleton, scaled by the inverse factor.
 */
#include "game/physics/RagdollBody.h"

#include <algorithm>
#include <cmath>

#include <cal3d/bone.h>

#include "game/animation/SkeletonWrapper.h"

// Half a turn (pi radians) about Y.
btQuaternion ragdollR180() { return btQuaternion(btVector3(0, 1, 0), 3.1415927f); }

btTransform boneToPhysics(SkeletonWrapper& skeleton, int boneId, float scale) {
  CalBone* bone = skeleton.getBone(boneId);
  // A missing bone yields identity, which places its pose at the origin.
  if (!bone) return btTransform::getIdentity();
  const CalQuaternion& r = bone->getRotationAbsolute();
  const CalVector& t = bone->getTranslationAbsolute();
  // syncBones negates w again when writing back to the skeleton.
  return btTransform(btQuaternion(r.x, r.y, r.z, -r.w), btVector3(t.x, t.y, t.z) * scale);
}

btQuaternion yawOnly(const btQuaternion& q) {
  // w is clamped so acos stays defined for a slightly denormalized quaternion; a w of 1.0000001
  // becomes 1.
  const float w = std::max(-1.0f, std::min(1.0f, static_cast<float>(q.w())));
  const float angle = 2.0f * std::acos(w);
  const float s2 = 1.0f - w * w;
  btVector3 axis(1, 0, 0);
  // Below this threshold sin(angle/2) is near zero, so the axis stays X, the next lines zero it,
  // and identity is returned.
  if (s2 >= 1.1920929e-6f) {
    const float s = std::sqrt(s2);
    axis = btVector3(q.x() / s, q.y() / s, q.z() / s);
  }
  // Only the Y part of the axis is kept and normalized, with the full angle: a quarter turn about
  // (0.6,0.8,0) becomes a quarter turn about (0,1,0).
  axis.setX(0);
  axis.setZ(0);
  if (std::fabs(axis.y()) > 0.0f) return btQuaternion(axis.normalized(), angle);
  return btQuaternion::getIdentity();
}

void RagdollBody::setRestPose(const btTransform& transform, const std::string& boneName) {
  pose = transform;
  restPose = transform;
  name = boneName;
  hasRestPose = true;
}

void RagdollBody::addMappedBone(SkeletonWrapper& skeleton, int boneId, float scale, const btQuaternion& r180) {
  const btTransform tb = boneToPhysics(skeleton, boneId, scale);
  // The descriptions are authored in the skeleton's space turned half a turn about Y.
  const btQuaternion xRotation = r180 * tb.getRotation();
  const btVector3 xPosition = quatRotate(r180, tb.getOrigin());
  MappedBone mapped;
  mapped.skeleton = &skeleton;
  mapped.boneId = boneId;
  // The rotation offset satisfies restRotation * offset = bone rotation. The position offset is
  // the bone's displacement from the rest origin, expressed in the bone's own rotated frame.
  mapped.offset.rotation = restPose.getRotation().inverse() * xRotation;
  mapped.offset.position = quatRotate(xRotation.inverse(), xPosition - restPose.getOrigin());
  mappedBones.push_back(mapped);
}

const btTransform& RagdollBody::poseFromSkeleton(float scale) {
  // Without a mapped primary bone, the previous pose is returned unchanged.
  if (primaryIndex >= mappedBones.size()) return pose;
  const MappedBone& mapped = mappedBones[primaryIndex];
  const btTransform tb = boneToPhysics(*mapped.skeleton, mapped.boneId, scale);
  const btQuaternion rotation = tb.getRotation() * mapped.offset.rotation.inverse();
  // These lines undo addMappedBone's offsets, so the pose is the one that would place the primary
  // bone where the skeleton has it.
  const btVector3 position = tb.getOrigin() - quatRotate(tb.getRotation(), mapped.offset.position);
  pose = btTransform(rotation, position);
  return pose;
}

void RagdollBody::syncBones(float invScale) {
  const btQuaternion bodyRotation = pose.getRotation();
  for (const MappedBone& mapped : mappedBones) {
    SkeletonWrapper& skeleton = *mapped.skeleton;
    const btQuaternion rotation = bodyRotation * mapped.offset.rotation;
    const btVector3 position = (pose.getOrigin() + quatRotate(rotation, mapped.offset.position)) * invScale;
    // Each bone is switched to model space, posed, locked and then recalculated, in that order.
    skeleton.setModelSpace(mapped.boneId, true);
    skeleton.setTranslation(mapped.boneId, CalVector(position.x(), position.y(), position.z()));
    skeleton.setRotation(mapped.boneId, CalQuaternion(rotation.x(), rotation.y(), rotation.z(), -rotation.w()));
    if (CalBone* bone = skeleton.getBone(mapped.boneId)) bone->lockState();
    skeleton.calculateBoneState(mapped.boneId);
  }
}
