#pragma once
// One ragdoll bone: its Bullet body and the skeleton bones it drives, with the
// conversions between the body's pose and the bones' poses.
//
// Physics poses are Bullet transforms. A Cal3D rotation and the physics
// rotation of the same orientation share x, y, z and have opposite w.
#include <string>
#include <vector>

#include <LinearMath/btTransform.h>

class Entity;
class SkeletonWrapper;
class btCapsuleShape;
class btRigidBody;

/// Fixed relation between a body and one skeleton bone: bone = body composed with the offset.
struct BoneOffset {
  btQuaternion rotation{0, 0, 0, 1};  ///< Physics convention.
  btVector3 position{0, 0, 0};        ///< In the body's frame.
};

/// A skeleton bone driven by a body.
struct MappedBone {
  SkeletonWrapper* skeleton = nullptr;  ///< The bone's skeleton (not owned).
  int boneId = -1;                      ///< The bone's id in that skeleton.
  BoneOffset offset;                    ///< Measured once, in the bind pose.
};

/// The half turn about Y between the skeleton's space and the space the descriptions are authored in.
btQuaternion ragdollR180();

/// Physics transform of a skeleton bone's absolute pose: w negated, position times scale.
btTransform boneToPhysics(SkeletonWrapper& skeleton, int boneId, float scale);

/// The heading of a rotation: its turn about the Y axis alone (identity when it has none).
btQuaternion yawOnly(const btQuaternion& q);

/// One ragdoll bone of a RagdollComp.
struct RagdollBody {
  Entity* entity = nullptr;            ///< The bone's own entity (owned by the ragdoll).
  btRigidBody* body = nullptr;         ///< The body, in the physics world once built.
  btCapsuleShape* shape = nullptr;     ///< The body's capsule (owned by the bone entity's collider).
  bool hasRestPose = false;            ///< Set by setRestPose.
  std::string name;                    ///< Ragdoll bone name.
  unsigned primaryIndex = 0;           ///< The mapped bone that positions the body when animation-driven.
  std::vector<MappedBone> mappedBones; ///< Skeleton bones this body drives.
  btTransform pose = btTransform::getIdentity();      ///< Last pose computed for the body.
  btTransform restPose = btTransform::getIdentity();  ///< Pose from the description.

  /// pose and restPose = transform, name = boneName, hasRestPose = true.
  void setRestPose(const btTransform& transform, const std::string& boneName);
  /// Appends the bone with the offset measured now (skeleton in its bind pose) from the rest pose.
  void addMappedBone(SkeletonWrapper& skeleton, int boneId, float scale, const btQuaternion& r180);
  /// Body pose from its primary bone (with scale); stored as pose. The pose unchanged when no bone is mapped.
  const btTransform& poseFromSkeleton(float scale);
  /// Sets pose.
  void setPose(const btTransform& transform) { pose = transform; }
  /// The pose.
  const btTransform& getPose() const { return pose; }
  /// Sets every mapped bone from pose, in model space (positions times invScale), and recalculates it.
  void syncBones(float invScale);
};
