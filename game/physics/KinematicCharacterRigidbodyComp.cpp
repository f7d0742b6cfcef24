/*
 * Drives a character through a kinematic character controller that moves a pair-caching ghost
 * object built from the entity collider's convex shape. init registers the controller as a world
 * action, then the ghost, then this component as a second action, so in each internal step the
 * controller moves the ghost before update reacts to it. translate only adds to the controller's
 * walk direction and raises a flag that the next update consumes. Every access to the ghost goes
 * through ghostAlive, which compares the world generation stored at init with the manager's
 * current one to detect a world that was cleared.
 */
#include "game/physics/KinematicCharacterRigidbodyComp.h"

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/core/services/IDebugDraw.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/bulletKinematicCharacterController.h"

KinematicCharacterRigidbodyComp::KinematicCharacterRigidbodyComp() { syncTransform = true; }

KinematicCharacterRigidbodyComp::~KinematicCharacterRigidbodyComp() {
  leaveWorld();
  // leaveWorld leaves inWorld false on every path and nulls the ghost when the world was cleared,
  // so the delete only reaches a ghost that this component still holds.
  if (ghost && !inWorld) delete ghost;
  ghost = nullptr;
  // The entity may have deleted its collider first (it was attached after the body).
  if (ColliderComp* own = owner_ ? getCollider() : nullptr)
    if (own->getBody() == this) own->setBody(nullptr);
}

bool KinematicCharacterRigidbodyComp::ghostAlive() const {
  // A ghost that never entered a world is always usable. One in a world is valid only while the
  // generation matches: built at generation 3, a generation of 4 afterwards makes every accessor
  // return null or identity.
  return ghost && (!inWorld || generation == BulletPhysicsManager::get().getGeneration());
}

void KinematicCharacterRigidbodyComp::leaveWorld() {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  if (!inWorld) return;
  if (generation != manager.getGeneration()) {
    // The world was cleared: the ghost went with it, the actions with the world.
    ghost = nullptr;
    inWorld = false;
    return;
  }
  // Both actions dereference the ghost, so they leave the world together with it.
  manager.removeAction(controller.get());
  manager.removeAction(this);
  manager.removeCollisionObject(ghost);
  inWorld = false;
}

void KinematicCharacterRigidbodyComp::init() {
  // A second call does nothing. A build that failed leaves created false, so the next activate
  // tries again.
  if (created) return;
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  // Characters always ride the ground body below them; followParent also keeps them upright while
  // this is set.
  rideGround = true;
  collider = getCollider();
  // The controller receives the shape cast to btConvexShape, so a missing or non-convex shape is
  // refused here instead of being cast.
  if (!collider || !collider->getShape() || !collider->getShape()->isConvex()) {
    Log::error("physics: character %s needs a collider with a convex shape; no body is built",
               getOwner() ? getOwner()->getName().c_str() : "(none)");
    return;
  }
  transform = getOwner()->getTransform();
  btTransform start;
  collider->computeBodyTransform(start, transform->getPosition(), transform->getRotation());
  collider->setBody(this);
  ghost = new btPairCachingGhostObject();
  ghost->setWorldTransform(start);
  ghost->setCollisionShape(collider->getShape());
  ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
  ghost->setUserPointer(collider);
  ghost->setCcdMotionThreshold(1.0f);
  controller = std::make_unique<bulletKinematicCharacterController>(
      ghost, static_cast<btConvexShape*>(collider->getShape()), 0.35f, 1);
  controller->setJumpSpeed(20.0f);
  controller->setGravity(39.2f);
  // The controller moves the ghost first in each internal step, then this body reacts.
  generation = manager.getGeneration();
  manager.addAction(controller.get());
  manager.addCollisionObject(ghost, 32, 99, syncTransform);
  manager.addAction(this);
  // Without a world, inWorld stays false, so the ghost stays owned here and ghostAlive accepts it
  // whatever the generation.
  inWorld = manager.getWorld() != nullptr;
  created = true;
}

void KinematicCharacterRigidbodyComp::markForRemoval() {
  CharacterControllerComp::markForRemoval();
  leaveWorld();
}

void KinematicCharacterRigidbodyComp::activate() {
  // A repeated call returns early, so the flags and the activation state are not forced again.
  if (isActive()) return;
  CharacterControllerComp::activate();
  if (!created) init();
  if (ghostAlive()) {
    ghost->setCollisionFlags(ghost->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    ghost->forceActivationState(ACTIVE_TAG);
  }
}

void KinematicCharacterRigidbodyComp::deactivate() {
  if (!isActive()) return;
  CharacterControllerComp::deactivate();
  if (ghostAlive()) {
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Keeps the ghost from ever going to sleep while it passes through everything.
    ghost->setActivationState(DISABLE_DEACTIVATION);
  }
}

void KinematicCharacterRigidbodyComp::update() {
  // Reached both from the component update and from updateAction on every internal step; once the
  // ghost has left the world it does nothing.
  if (!ghostAlive() || !inWorld) return;
  CharacterControllerComp::update();
  contactTracker.update(ghost, this);
  // exchange consumes the flag that translate may have set from a worker thread, so each queued
  // move is taken up only once.
  if (translatePending.exchange(false)) {
    // Riders and localToParent follow the move the controller just made.
    applyWorldTransform(ghost->getWorldTransform());
  } else {
    // With nothing queued the walk direction is cleared, so the offsets summed by translate stop
    // acting once no caller adds more.
    controller->setWalkDirection(btVector3(0, 0, 0));
  }
  updateDisplacement();
}

void KinematicCharacterRigidbodyComp::updateAction(btCollisionWorld*, btScalar) { update(); }

void KinematicCharacterRigidbodyComp::debugDraw(btIDebugDraw*) {}

void KinematicCharacterRigidbodyComp::renderDebug() {
  IDebugDraw* draw = IDebugDraw::current();
  if (!draw || !ghostAlive()) return;
  // With an identity world matrix, the line's endpoints are read as world coordinates.
  static const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  draw->setWorldTransform(kIdentity);
  const Vector3 from = toVector3(ghost->getWorldTransform().getOrigin());
  const Vector3 to = from - Vector3(0, getGroundProbeLength(), 0);
  draw->drawDebugLine(from, to, 0xFFFF0000);
}

bool KinematicCharacterRigidbodyComp::isTrigger() const { return false; }

float KinematicCharacterRigidbodyComp::getMass() const { return 0.0f; }

void KinematicCharacterRigidbodyComp::translate(const Vector3& offset) {
  // Only the controller's walk direction changes, never the world, so root
  // motion may call this from its worker thread (one task per character).
  if (!controller) return;
  translatePending.store(true);
  // Walk scale is 10 while gravity is off and 1 otherwise, so an offset of 0.1 counts as 1.0 while
  // flying.
  controller->setWalkScale(gravityEnabled ? 1 : 10);
  // Offsets add up: two calls with (1,0,0) before the next update give a walk direction of
  // (2,0,0).
  controller->setWalkDirection(controller->getWalkDirection() + toBt(offset));
}

void KinematicCharacterRigidbodyComp::setGravityEnabled(bool on) {
  gravityEnabled = on;
  // Turning gravity off sets 0 on the controller but keeps storedGravity, which turning it back on
  // restores.
  if (controller) controller->setGravity(on ? storedGravity : 0.0f);
}

btTransform KinematicCharacterRigidbodyComp::getWorldTransform() const {
  return ghostAlive() ? ghost->getWorldTransform() : btTransform::getIdentity();
}

void KinematicCharacterRigidbodyComp::setWorldTransform(const btTransform& t) {
  if (ghostAlive()) ghost->setWorldTransform(t);
}

btCollisionObject* KinematicCharacterRigidbodyComp::getCollisionObject() const {
  return ghostAlive() ? ghost : nullptr;
}

void KinematicCharacterRigidbodyComp::jump() {
  if (controller) controller->jump();
}

void KinematicCharacterRigidbodyComp::setGravity(float g) {
  // While gravity is off, the new value is dropped rather than stored, so setGravityEnabled(true)
  // brings back the value from before.
  if (!gravityEnabled) return;
  storedGravity = g;
  if (controller) controller->setGravity(g);
}

float KinematicCharacterRigidbodyComp::getGravity() const { return controller ? controller->getGravity() : 0.0f; }

void KinematicCharacterRigidbodyComp::setJumpSpeed(float speed) {
  if (controller) controller->setJumpSpeed(speed);
}

float KinematicCharacterRigidbodyComp::getJumpSpeed() const { return controller ? controller->getJumpSpeed() : 0.0f; }

void KinematicCharacterRigidbodyComp::setFallSpeed(float speed) {
  if (controller) controller->setFallSpeed(speed);
}

void KinematicCharacterRigidbodyComp::setVerticalVelocity(float v) {
  if (controller) controller->setVerticalVelocity(v);
}

float KinematicCharacterRigidbodyComp::getVerticalVelocity() const {
  return controller ? controller->getVerticalVelocity() : 0.0f;
}
