#include "game/physics/DynamicRigidbodyComp.h"

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"

DynamicRigidbodyComp::DynamicRigidbodyComp() = default;

DynamicRigidbodyComp::~DynamicRigidbodyComp() {
  if (!bodyAlive()) return;  // the world's clear deleted it already
  if (inWorld) BulletPhysicsManager::get().removeRigidBody(body);
  inWorld = false;
  // The entity may have deleted its collider first (it was attached after the body).
  if (ColliderComp* own = owner_ ? getCollider() : nullptr)
    if (own->getBody() == this) own->setBody(nullptr);
  delete body;
  delete motionState;
}

bool DynamicRigidbodyComp::bodyAlive() const {
  // A body still in the world dies with it at clear; one taken out stays ours.
  return body && (!inWorld || generation == BulletPhysicsManager::get().getGeneration());
}

void DynamicRigidbodyComp::setCollisionFilter(int16_t group, int16_t mask) {
  filterGroup = group;
  filterMask = mask;
  customFilter = true;
}

void DynamicRigidbodyComp::init() {
  if (body) return;
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  collider = getCollider();
  if (!collider || !collider->getShape()) {
    Log::error("physics: entity %s has a rigid body but no collider shape; the body is not built",
               getOwner() ? getOwner()->getName().c_str() : "(none)");
    return;
  }
  transform = getOwner()->getTransform();
  collider->setBody(this);
  body = collider->createRigidBody(mass, staticBody, *transform, motionState);
  int group;
  int mask;
  if (customFilter) {
    group = filterGroup;
    mask = filterMask;
  } else if (!body->isStaticOrKinematicObject()) {
    group = 9;
    mask = -1;
  } else {
    group = 10;  // static objects (2) plus the rigid-body bit (8)
    mask = -3;   // everything but other static objects
  }
  generation = manager.getGeneration();
  manager.addRigidBody(body, group, mask);
  inWorld = manager.getWorld() != nullptr;
}

void DynamicRigidbodyComp::activate() {
  if (isActive()) return;
  if (bodyAlive()) {
    body->setCollisionFlags(body->getCollisionFlags() &
                            ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE));
    body->forceActivationState(ACTIVE_TAG);
  }
  PhysicBodyComp::activate();
}

void DynamicRigidbodyComp::deactivate() {
  if (!isActive()) return;
  if (bodyAlive()) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
    body->setActivationState(DISABLE_DEACTIVATION);
  }
  PhysicBodyComp::deactivate();
}

void DynamicRigidbodyComp::markForRemoval() {
  PhysicBodyComp::markForRemoval();
  if (bodyAlive() && inWorld) {
    BulletPhysicsManager::get().removeRigidBody(body);
    inWorld = false;
  }
}

void DynamicRigidbodyComp::onSceneReset() {
  if (!isActive()) activate();
}

bool DynamicRigidbodyComp::isTrigger() const { return false; }

float DynamicRigidbodyComp::getMass() const { return mass; }

void DynamicRigidbodyComp::applyImpulse(const Vector3& impulse, const Vector3& relativePosition) {
  if (!bodyAlive()) return;
  body->activate(false);
  body->applyImpulse(toBt(impulse), toBt(relativePosition));
}

void DynamicRigidbodyComp::applyYawImpulse(float amount) {
  if (!bodyAlive()) return;
  body->activate(false);
  body->applyTorqueImpulse(btVector3(0, amount, 0));
}

btTransform DynamicRigidbodyComp::getWorldTransform() const {
  if (!bodyAlive()) return btTransform::getIdentity();
  return body->getWorldTransform();
}

void DynamicRigidbodyComp::setWorldTransform(const btTransform& t) {
  if (!bodyAlive()) return;
  body->setWorldTransform(t);
  // Keep the motion state in step, or the sync would put the entity back.
  if (motionState) motionState->setWorldTransform(t);
  // A kinematic body gets its velocity from the move between its last step and this
  // pose: resetting that start would leave it at rest, and what stands on it would be
  // pushed out of it each step instead of carried (tipping and sliding).
  if (!body->isKinematicObject()) body->setInterpolationWorldTransform(t);
  // The sync skips sleeping bodies: a moved body is woken so its entity follows,
  // and so the bodies around it see it where it now is.
  body->activate(false);
}

btCollisionObject* DynamicRigidbodyComp::getCollisionObject() const { return bodyAlive() ? body : nullptr; }
