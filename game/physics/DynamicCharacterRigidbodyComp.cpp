/*
 * A character built on a Bullet rigid body and run as a world action. Its vertical motion is
 * computed by hand each internal step. init builds a non-rotating, never-sleeping body from the
 * entity's collider, gives it its own gravity, and adds the body and this action to the manager.
 * translate sets a walking velocity that updateAction keeps for one step. Otherwise updateAction
 * zeroes horizontal velocity and integrates vertical velocity while airborne. bodyAlive checks the
 * manager's generation before each use of the body, because a body left in the world when the
 * generation changes is treated as already deleted.
 */
#include "game/physics/DynamicCharacterRigidbodyComp.h"

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"

// syncTransform is set so the entity follows the body every frame.
DynamicCharacterRigidbodyComp::DynamicCharacterRigidbodyComp() { syncTransform = true; }

DynamicCharacterRigidbodyComp::~DynamicCharacterRigidbodyComp() {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  // The action is removed only from the world of the generation it was added to.
  if (actionAdded && generation == manager.getGeneration()) manager.removeAction(this);
  if (!bodyAlive()) return;  // the world's clear deleted it already
  if (inWorld) manager.removeRigidBody(body);
  inWorld = false;
  // The entity may have deleted its collider first (it was attached after the body).
  if (ColliderComp* own = owner_ ? getCollider() : nullptr)
    if (own->getBody() == this) own->setBody(nullptr);
  // The component owns both the body and its motion state once they are out of the world.
  delete body;
  delete motionState;
}

bool DynamicCharacterRigidbodyComp::bodyAlive() const {
  // A body taken out of the world is always ours. One still inside is valid only while the
  // generation has not changed.
  return body && (!inWorld || generation == BulletPhysicsManager::get().getGeneration());
}

void DynamicCharacterRigidbodyComp::init() {
  // The body is built once, and only while active.
  if (created || !isActive()) return;
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  collider = getCollider();
  if (!collider || !collider->getShape()) {
    Log::error("physics: character %s has no collider shape; no body is built",
               getOwner() ? getOwner()->getName().c_str() : "(none)");
    return;
  }
  transform = getOwner()->getTransform();
  // createRigidBody also fills motionState, which this component then owns.
  body = collider->createRigidBody(mass, staticBody, *transform, motionState);
  collider->setBody(this);
  // Zero thresholds keep the body from ever sleeping, so updateAction keeps moving it.
  body->setSleepingThresholds(0.0f, 0.0f);
  // A zero angular factor stops contacts from tipping the character over.
  body->setAngularFactor(btVector3(0, 0, 0));
  // The world would overwrite the body's own gravity when it is added.
  body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Gravity points down Y. For example, the default 98 gives (0, -98, 0).
  body->setGravity(btVector3(0, -gravity, 0));
  generation = manager.getGeneration();
  manager.addRigidBody(body, 32, 99);
  manager.addAction(this);
  // With no world, nothing was added, so neither the body nor the action is counted as in the
  // world.
  inWorld = manager.getWorld() != nullptr;
  actionAdded = inWorld;
  created = true;
  // When the user flag is set, the body is built and then immediately frozen.
  if (getUserFlag()) deactivate();
}

void DynamicCharacterRigidbodyComp::activate() {
  if (isActive()) return;
  CharacterControllerComp::activate();
  // The base activate runs first because init does nothing while the component is inactive.
  if (!created) init();
  if (bodyAlive()) {
    // This clears the flags that deactivate set and wakes the body.
    body->setCollisionFlags(body->getCollisionFlags() &
                            ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE));
    body->forceActivationState(ACTIVE_TAG);
  }
}

void DynamicCharacterRigidbodyComp::deactivate() {
  if (!isActive()) return;
  CharacterControllerComp::deactivate();
  if (bodyAlive()) {
    // A kinematic body with no contact response holds its place. DISABLE_DEACTIVATION keeps it
    // from being put to sleep.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
    body->setActivationState(DISABLE_DEACTIVATION);
  }
}

void DynamicCharacterRigidbodyComp::markForRemoval() {
  CharacterControllerComp::markForRemoval();
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  // Clearing actionAdded stops the destructor from removing the action a second time.
  if (actionAdded && generation == manager.getGeneration()) manager.removeAction(this);
  actionAdded = false;
  if (bodyAlive() && inWorld) {
    manager.removeRigidBody(body);
    inWorld = false;
  }
}

bool DynamicCharacterRigidbodyComp::isTrigger() const { return false; }

float DynamicCharacterRigidbodyComp::getMass() const { return mass; }

void DynamicCharacterRigidbodyComp::translate(const Vector3& offset) {
  if (!isActive() || !bodyAlive()) return;
  // When recordIfWorker reports that it took the offset, nothing else happens in this call.
  if (recordIfWorker(nullptr, nullptr, &offset)) return;
  translatePending = true;
  body->activate();
  // For example, an offset of (0.1, 0, 0.2) gives a velocity of (5, verticalVelocity, 10).
  body->setLinearVelocity(btVector3(offset.x * 50.0f, verticalVelocity, offset.z * 50.0f));
}

void DynamicCharacterRigidbodyComp::applyYawImpulse(float amount) {
  if (bodyAlive()) body->applyTorqueImpulse(btVector3(0, amount, 0));
}

void DynamicCharacterRigidbodyComp::setGravityEnabled(bool) {}

btTransform DynamicCharacterRigidbodyComp::getWorldTransform() const {
  return bodyAlive() ? body->getWorldTransform() : btTransform::getIdentity();
}

void DynamicCharacterRigidbodyComp::setWorldTransform(const btTransform& t) {
  if (!bodyAlive()) return;
  body->setWorldTransform(t);
  if (motionState) motionState->setWorldTransform(t);
  // The interpolation transform is reset so the move is not blended from the old pose.
  body->setInterpolationWorldTransform(t);
  // The sync skips sleeping bodies: a moved body is woken so its entity follows,
  // and so the bodies around it see it where it now is.
  body->activate(false);
}

btCollisionObject* DynamicCharacterRigidbodyComp::getCollisionObject() const { return bodyAlive() ? body : nullptr; }

void DynamicCharacterRigidbodyComp::jump() {
  jumping = true;
  // The jump is added to the body's current velocity, and verticalVelocity restarts at jumpSpeed
  // for updateAction.
  verticalVelocity = jumpSpeed;
  if (bodyAlive()) body->setLinearVelocity(body->getLinearVelocity() + btVector3(0, jumpSpeed, 0));
}

void DynamicCharacterRigidbodyComp::setGravity(float g) { gravity = g; }

float DynamicCharacterRigidbodyComp::getGravity() const { return gravity; }

void DynamicCharacterRigidbodyComp::setJumpSpeed(float speed) { jumpSpeed = speed; }

float DynamicCharacterRigidbodyComp::getJumpSpeed() const { return jumpSpeed; }

void DynamicCharacterRigidbodyComp::setFallSpeed(float) {}

void DynamicCharacterRigidbodyComp::setVerticalVelocity(float v) { verticalVelocity = v; }

float DynamicCharacterRigidbodyComp::getVerticalVelocity() const { return verticalVelocity; }

// Runs inside each internal step, with dt being that step's length.
void DynamicCharacterRigidbodyComp::updateAction(btCollisionWorld*, btScalar dt) {
  if (!isActive() || !bodyAlive() || !inWorld) return;
  CharacterControllerComp::update();
  if (translatePending) {
    // The walk velocity set by translate lasts for exactly this one step.
    applyWorldTransform(body->getWorldTransform());
    translatePending = false;
  } else {
    // Without a walk request, horizontal motion stops and only the tracked vertical velocity
    // remains.
    body->setLinearVelocity(btVector3(0, verticalVelocity, 0));
  }
  // Landing ends the jump and drops any vertical velocity.
  if (isOnGround()) {
    jumping = false;
    verticalVelocity = 0.0f;
  } else {
    // extra is the part of the body's vertical speed not set by the jump. For example, with a body
    // speed of 240 while jumping at 250, extra is -10. With gravity 98 and dt 1/60,
    // verticalVelocity becomes 248.37 and the body's y velocity becomes 238.37.
    const float extra = body->getLinearVelocity().y() - (jumping ? verticalVelocity : 0.0f);
    verticalVelocity -= gravity * dt;
    btVector3 v = body->getLinearVelocity();
    v.setY(verticalVelocity + extra);
    body->setLinearVelocity(v);
  }
  updateDisplacement();
}

void DynamicCharacterRigidbodyComp::debugDraw(btIDebugDraw*) {}
