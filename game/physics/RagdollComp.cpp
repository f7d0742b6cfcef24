/*
 * Builds a character's ragdoll once and keeps it in step with the animation or the physics. The
 * first activation runs init, which loads the description, puts the skeleton in its bind pose and
 * then runs mapBones, buildBodies and buildJoints in turn. init also registers the component as a
 * Bullet action, so updateAction runs on every substep. activateRagdoll and deactivateRagdoll flip
 * the bodies' kinematic flags and switch the animation component off or on, and that choice
 * decides which way poses flow. leaveWorld is the single teardown path, and it checks the world
 * generation before it frees anything.
 */
#include "game/physics/RagdollComp.h"

#include <cal3d/bone.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/SkeletonWrapper.h"
#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/PhysicBodyComp.h"

namespace {

// Ragdoll bones collide with everything but the combat colliders (group 0x40).
constexpr int kRagdollGroup = 129;
constexpr int kRagdollMask = -65;
// A kinematic body with no contact response is moved only through its transform, and other bodies
// pass through it without being pushed; activateRagdoll clears both bits and deactivateRagdoll
// sets them again.
constexpr int kAnimationDrivenFlags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
// Animation-driven bodies ride a little above their bones; new bodies start higher
// so that they never begin inside the ground the character stands on.
constexpr float kFollowLift = 0.035f;
// 0.5 + 0.035 = 0.535, so a bone at height 1.0 starts its body at 1.535, and once updateAction
// follows the skeleton the body sits at 1.035.
constexpr float kStartLift = 0.5f + kFollowLift;

// Places a body without giving it a velocity: Bullet derives the velocity of a
// kinematic body from its motion state, so that moves too.
void teleport(btRigidBody* body, const btTransform& t) {
  body->setWorldTransform(t);
  // The interpolation transform is set as well, so the old and new transforms match and Bullet has
  // no gap to cover.
  body->setInterpolationWorldTransform(t);
  if (btMotionState* state = body->getMotionState()) state->setWorldTransform(t);
}

}  // namespace

RagdollComp::RagdollComp() = default;

// leaveWorld nulls or clears everything it releases, so after markForRemoval this call finds no
// action, no constraints and only null pointers.
RagdollComp::~RagdollComp() { leaveWorld(); }

void RagdollComp::activate() {
  Component::activate();
  // built is never reset, so the build happens once and later activations only set the active
  // flag.
  if (!built) init();
}

void RagdollComp::deactivate() {
  Component::deactivate();
  // An unbuilt ragdoll has no bodies to return to kinematic.
  if (built) deactivateRagdoll();
}

void RagdollComp::markForRemoval() {
  Component::markForRemoval();
  leaveWorld();
}

void RagdollComp::init() {
  // Builders switch the ragdoll off: it is built on its first activation.
  if (!isActive() || built || owner_ == nullptr) return;
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  if (!manager.getWorld()) {
    Log::errorOnce("ragdoll without world", "ragdoll of %s: no physics world to build it in", getOwnerName().c_str());
    return;
  }
  // The generation is recorded so that leaveWorld can tell whether this same world still exists or
  // was cleared in the meantime.
  generation = manager.getGeneration();
  // Registering as an action makes Bullet call updateAction on every substep, and actionAdded
  // tells leaveWorld to unregister it.
  manager.addAction(this);
  actionAdded = true;
  animation = owner_->findComponent<AnimationComp>();
  model = animation ? animation->getModel() : nullptr;
  // A ragdoll switched to physics before its first build keeps the animation off from the start.
  if (ragdollActive && animation) animation->deactivate();
  // A failed load is logged but does not stop the build: the tables keep whatever they hold, which
  // is nothing on a first load, so no bodies or joints are made.
  if (!description.load(ragdollName))
    Log::error("ragdoll of %s: %s", getOwnerName().c_str(), description.getErrorText().c_str());
  // built is set before the model check, so a character without a model never retries the build.
  built = true;
  if (!model) {
    Log::error("ragdoll of %s: no animated model, so no bodies", getOwnerName().c_str());
    return;
  }
  // Offsets are measured in the bind pose.
  SkeletonWrapper& skeleton = model->getSkeletonWrapper();
  skeleton.clearState();
  skeleton.lockState();
  skeleton.calculateState();
  // mapBones fills bodies, buildBodies needs their mapped bones to get a start pose, and
  // buildJoints needs the rigid bodies, so the three must run in this order.
  mapBones();
  buildBodies();
  buildJoints();
}

void RagdollComp::mapBones() {
  SkeletonWrapper& skeleton = model->getSkeletonWrapper();
  // The half turn is computed once and shared by every addMappedBone call.
  const btQuaternion r180 = ragdollR180();
  for (const auto& entry : description.bones) {
    const RagdollBoneDescription& bone = entry.second;
    const int boneId = model->getBoneId(bone.mappedAnimBone);
    if (boneId < 0) {
      Log::error("ragdoll %s: bone \"%s\" maps to \"%s\", which the skeleton of %s lacks; it gets no body",
                 ragdollName.c_str(), bone.name.c_str(), bone.mappedAnimBone.c_str(), getOwnerName().c_str());
      continue;
    }
    // A height of 0 still gives a valid capsule, but the radius must be positive; the -999
    // defaults for a missing attribute fail this test.
    if (bone.capsuleRadius <= 0.0f || bone.capsuleHeight < 0.0f) {
      Log::error("ragdoll %s: bone \"%s\" has no usable capsule (radius %g, height %g); it gets no body",
                 ragdollName.c_str(), bone.name.c_str(), bone.capsuleRadius, bone.capsuleHeight);
      continue;
    }
    // Only bones that pass both checks get an entry, under the description's key.
    RagdollBody& body = bodies[entry.first];
    body.setRestPose(btTransform(toBt(bone.orientation), toBt(bone.pos)), bone.name);
    body.addMappedBone(skeleton, boneId, scale, r180);
  }
}

void RagdollComp::buildBodies() {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  PhysicBodyComp* characterBody = owner_->findComponent<PhysicBodyComp>();
  for (auto& entry : bodies) {
    RagdollBody& body = entry.second;
    // Entries without a mapped bone, such as those added earlier through getRagdollBody, get no
    // body.
    if (body.mappedBones.empty()) continue;
    const btTransform t = body.poseFromSkeleton(scale);
    const RagdollBoneDescription& bone = description.bones[entry.first];
    auto* collider = new ColliderComp;
    // For example, radius 0.1 and height 0.4 at scale 2 give a capsule of radius 0.2 with a
    // cylinder 0.8 long.
    collider->createCapsule(scale * bone.capsuleRadius, scale * bone.capsuleHeight);
    // A hit on a ragdoll bone counts as a hit on the character's own body.
    collider->setBody(characterBody);
    auto* entity = new Entity(toVector3(t.getOrigin()), toD3DX(t.getRotation()));
    entity->setTag(owner_->getTag());
    entity->setName("ragdoll");
    entity->setParent(owner_);
    entity->disableTransformInheritance();
    entity->addComponent(collider);
    entity->init();
    body.entity = entity;
    // The capsule pointer is borrowed from the collider, and leaveWorld only nulls it.
    body.shape = static_cast<btCapsuleShape*>(collider->getShape());

    btTransform start = t;
    start.getOrigin().setY(start.getOrigin().y() + kStartLift);
    // Every body gets mass 1; if creation fails, the entity stays without a body, and buildJoints
    // skips any joint that touches it.
    body.body = manager.createRigidBody(1.0f, start, body.shape, collider, true, true, kRagdollGroup, kRagdollMask);
    if (!body.body) continue;
    const float radius = scale * bone.capsuleRadius;
    // The swept sphere and the motion threshold both equal the scaled radius, so a body that moves
    // farther than its own radius in one substep is swept with continuous collision detection.
    body.body->setCcdSweptSphereRadius(radius);
    body.body->setCcdMotionThreshold(radius);
    // Bodies built in the animation-driven mode become kinematic and contactless at once.
    if (!ragdollActive) body.body->setCollisionFlags(body.body->getCollisionFlags() | kAnimationDrivenFlags);
  }
  for (auto& entry : bodies) {
    btRigidBody* rigid = entry.second.body;
    if (!rigid) continue;
    rigid->setDamping(0.01f, 0.01f);
    rigid->setDeactivationTime(0.8f);
    // A body whose linear speed stays below 1.6 and angular speed below 3.5 for 0.8 s may be put
    // to sleep by Bullet.
    rigid->setSleepingThresholds(1.6f, 3.5f);
  }
}

void RagdollComp::buildJoints() {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  for (const auto& entry : description.joints) {
    const RagdollJointDescription& joint = entry.second;
    const auto a = bodies.find(joint.ragdollBoneA);
    const auto b = bodies.find(joint.ragdollBoneB);
    // A joint whose ends are not both rigid bodies is skipped, and the rest of the build goes on.
    if (a == bodies.end() || b == bodies.end() || !a->second.body || !b->second.body) {
      Log::error("ragdoll %s: joint \"%s\" links \"%s\" and \"%s\", which are not both bodies; it is skipped",
                 ragdollName.c_str(), joint.name.c_str(), joint.ragdollBoneA.c_str(), joint.ragdollBoneB.c_str());
      continue;
    }
    const btTransform frameA(toBt(joint.orientationA), toBt(joint.localA));
    const btTransform frameB(toBt(joint.orientationB), toBt(joint.localB));
    btTypedConstraint* constraint = nullptr;
    if (joint.type == "hingeC") {
      auto* hinge = new btHingeConstraint(*a->second.body, *b->second.body, frameA, frameB, false);
      // Hinge limit: from limit.x to limit.y radians, with softness 0.9, bias 0.3 and relaxation
      // 1; limit.z is not used.
      hinge->setLimit(joint.limit.x, joint.limit.y, 0.9f, 0.3f, 1.0f);
      constraint = hinge;
    } else {
      auto* cone = new btConeTwistConstraint(*a->second.body, *b->second.body, frameA, frameB);
      // Cone twist: swing spans limit.x and limit.y, twist span limit.z, and the softness comes
      // from the description.
      cone->setLimit(joint.limit.x, joint.limit.y, joint.limit.z, joint.limitSoftness, 0.3f, 1.0f);
      constraint = cone;
    }
    RagdollJointState state;
    state.name = joint.name;
    state.boneA = joint.ragdollBoneA;
    state.boneB = joint.ragdollBoneB;
    state.positionA = frameA.getOrigin();
    state.rotationA = frameA.getRotation();
    state.positionB = frameB.getOrigin();
    state.rotationB = frameB.getRotation();
    // Joint names are unique keys in the description, so no constraint overwrites another here.
    jointStates[joint.name] = state;
    constraints[joint.name] = constraint;
    manager.addConstraint(constraint, true);
  }
}

void RagdollComp::leaveWorld() {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  // A cleared world has deleted our constraints and bodies already.
  const bool worldAlive = manager.getWorld() != nullptr && generation == manager.getGeneration();
  // The action is removed only from the world it was added to, and the flag is cleared either way,
  // so a second call does nothing.
  if (actionAdded && worldAlive) manager.removeAction(this);
  actionAdded = false;
  for (auto& entry : constraints) {
    if (worldAlive) {
      // Each constraint leaves the world before the bodies it links are removed below.
      manager.getWorld()->removeConstraint(entry.second);
      delete entry.second;
    }
  }
  constraints.clear();
  for (auto& entry : bodies) {
    RagdollBody& body = entry.second;
    if (body.body && worldAlive) {
      manager.removeRigidBody(body.body);
      // The motion state is reached through the body, so it is deleted first.
      delete body.body->getMotionState();
      delete body.body;
    }
    body.body = nullptr;
    // The bone entity's collider owns the capsule.
    delete body.entity;
    body.entity = nullptr;
    body.shape = nullptr;
  }
}

void RagdollComp::activateRagdoll() {
  if (ragdollActive || !built) return;
  if (model) {
    SkeletonWrapper& skeleton = model->getSkeletonWrapper();
    skeleton.clearState();
    skeleton.lockState();
    skeleton.calculateState();
  }
  for (auto& entry : bodies) {
    RagdollBody& body = entry.second;
    if (!body.body) continue;
    // Only each body's first mapped bone is switched to model space here.
    if (!body.mappedBones.empty()) body.mappedBones.front().skeleton->setModelSpace(body.mappedBones.front().boneId, true);
    body.body->setCollisionFlags(body.body->getCollisionFlags() & ~kAnimationDrivenFlags);
    // Forcing the active state wakes bodies that fell asleep while kinematic, so they start to
    // move at once.
    body.body->forceActivationState(ACTIVE_TAG);
  }
  // Once the animation is off, the skeleton is driven only by syncBones in updateAction.
  if (animation) animation->deactivate();
  ragdollActive = true;
}

void RagdollComp::deactivateRagdoll() {
  if (!ragdollActive) return;
  for (auto& entry : bodies) {
    RagdollBody& body = entry.second;
    if (!body.body) continue;
    if (!body.mappedBones.empty())
      body.mappedBones.front().skeleton->setModelSpace(body.mappedBones.front().boneId, false);
    body.body->setCollisionFlags(body.body->getCollisionFlags() | kAnimationDrivenFlags);
  }
  // The animation resumes on the next update, and updateAction goes back to teleporting the bodies
  // onto their bones.
  if (animation) animation->activate();
  ragdollActive = false;
}

btTransform RagdollComp::getBonePose(const std::string& name) {
  // operator[] means an unknown name adds an empty entry, whose pose stays the identity.
  return bodies[name].poseFromSkeleton(scale);
}

void RagdollComp::updateAction(btCollisionWorld*, btScalar) {
  if (!built || !model) return;
  if (ragdollActive) {
    SkeletonWrapper& skeleton = model->getSkeletonWrapper();
    // All body poses are copied first, then the skeleton is locked once, written by every body and
    // calculated once.
    for (auto& entry : bodies)
      if (entry.second.body) entry.second.pose = entry.second.body->getWorldTransform();
    skeleton.lockState();
    // Physics positions are divided by scale to get model space, so at scale 2 a body at height 3
    // puts its bone at 1.5.
    const float invScale = 1.0f / scale;
    for (auto& entry : bodies)
      if (entry.second.body) entry.second.syncBones(invScale);
    skeleton.calculateState();
    return;
  }
  for (auto& entry : bodies) {
    RagdollBody& body = entry.second;
    if (!body.body) continue;
    // In the animation-driven mode each body is placed on its bone's pose, raised by kFollowLift.
    btTransform t = body.poseFromSkeleton(scale);
    t.getOrigin().setY(t.getOrigin().y() + kFollowLift);
    teleport(body.body, t);
  }
}

void RagdollComp::debugDraw(btIDebugDraw*) {}
