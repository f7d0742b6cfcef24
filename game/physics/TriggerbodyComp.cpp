/*
 * Builds a trigger's ghost object in the physics manager's world, tears it down, and ties its
 * lifetime to the manager's generation counter. init records the generation when the ghost is
 * added, and ghostAlive treats a ghost left in the world from an older generation as gone. The
 * destructor, markForRemoval and the accessors therefore never touch such a ghost. Only a trigger
 * with a custom filter registers as an action, whose updateAction feeds the ghost's overlaps to
 * its contact tracker.
 */
#include "game/physics/TriggerbodyComp.h"

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"

TriggerbodyComp::TriggerbodyComp() = default;

TriggerbodyComp::~TriggerbodyComp() {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  // The action is removed only if it was registered in the current generation.
  if (actionAdded && generation == manager.getGeneration()) manager.removeAction(this);
  if (!ghostAlive()) return;
  if (inWorld) manager.removeCollisionObject(ghost);
  inWorld = false;
  // The entity may have deleted its collider first (it was attached after the body).
  if (ColliderComp* own = owner_ ? getCollider() : nullptr)
    if (own->getBody() == this) own->setBody(nullptr);
  delete ghost;
}

bool TriggerbodyComp::ghostAlive() const {
  // A ghost still in the world dies with it at clear.
  return ghost && (!inWorld || generation == BulletPhysicsManager::get().getGeneration());
}

void TriggerbodyComp::setCollisionFilter(int16_t group, int16_t mask) {
  if (ghost) return;  // the ghost is in the world with its filter already
  filterGroup = group;
  filterMask = mask;
  customFilter = true;
}

void TriggerbodyComp::init() {
  if (ghost) return;
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  collider = getCollider();
  if (!collider || !collider->getShape()) {
    Log::error("physics: entity %s has a trigger but no collider shape; the trigger is not built",
               getOwner() ? getOwner()->getName().c_str() : "(none)");
    // No ghost is built, so the accessors keep returning null and a later init can try again.
    return;
  }
  transform = getOwner()->getTransform();
  btTransform start;
  collider->computeBodyTransform(start, transform->getPosition(), transform->getRotation());
  collider->setBody(this);
  ghost = new btPairCachingGhostObject();
  ghost->setCollisionShape(collider->getShape());
  ghost->setWorldTransform(start);
  // No contact response lets bodies pass through; the character controller's sweeps and
  // penetration recovery also skip objects with this flag.
  ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  ghost->setUserPointer(collider);
  // Recorded before adding, so ghostAlive compares against the world the ghost went into.
  generation = manager.getGeneration();
  if (customFilter) {
    manager.addCollisionObject(ghost, filterGroup, filterMask, syncTransform);
    manager.addAction(this);
    actionAdded = true;
  } else {
    // Default triggers overlap only characters (group 32), whose trackers report them.
    manager.addCollisionObject(ghost, 1, 32, syncTransform);
  }
  // With no world the ghost counts as not in the world, so ghostAlive keeps it alive whatever the
  // generation.
  inWorld = manager.getWorld() != nullptr;
}

void TriggerbodyComp::activate() {}

void TriggerbodyComp::deactivate() {}

void TriggerbodyComp::markForRemoval() {
  PhysicBodyComp::markForRemoval();
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  if (actionAdded && generation == manager.getGeneration()) manager.removeAction(this);
  actionAdded = false;
  if (ghostAlive()) {
    if (inWorld) manager.removeCollisionObject(ghost);
    inWorld = false;
    delete ghost;
  }
  // Nulled in every case, so the destructor afterwards finds no ghost to delete.
  ghost = nullptr;
}

bool TriggerbodyComp::isTrigger() const { return true; }

float TriggerbodyComp::getMass() const { return 0.0f; }

btTransform TriggerbodyComp::getWorldTransform() const {
  return ghostAlive() ? ghost->getWorldTransform() : btTransform::getIdentity();
}

void TriggerbodyComp::setWorldTransform(const btTransform& t) {
  if (ghostAlive()) ghost->setWorldTransform(t);
}

btCollisionObject* TriggerbodyComp::getCollisionObject() const { return ghostAlive() ? ghost : nullptr; }

void TriggerbodyComp::updateAction(btCollisionWorld*, btScalar) {
  if (ghostAlive() && inWorld) contactTracker.update(ghost, this);
}

void TriggerbodyComp::debugDraw(btIDebugDraw*) {}
