#pragma once
// A volume other objects pass through: a pair-caching ghost with the
// collider's shape and no contact response. With an explicit filter it
// reports its own contacts; with the default one (characters only) its
// contacts reach the game through the characters that enter it.
#include <cstdint>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Dynamics/btActionInterface.h>

#include "game/physics/ContactTracker.h"
#include "game/physics/PhysicBodyComp.h"

class TransformComp;

/// Trigger volume component.
class TriggerbodyComp : public PhysicBodyComp, public btActionInterface {
 public:
  /// Default filter, no ghost yet.
  TriggerbodyComp();
  /// Takes the ghost out of the world and deletes it, unless the world already did.
  ~TriggerbodyComp() override;

  /// Does nothing: a trigger stays in the world until removed.
  void activate() override;
  /// Does nothing: a trigger stays in the world until removed.
  void deactivate() override;
  /// Sets the removal mark, takes the ghost out of the world and stops reporting.
  void markForRemoval() override;
  /// Builds the ghost from the collider and adds it to the world.
  void init() override;
  /// True.
  bool isTrigger() const override;
  /// 0.
  float getMass() const override;
  /// The ghost's world transform.
  btTransform getWorldTransform() const override;
  /// Sets the ghost's world transform.
  void setWorldTransform(const btTransform& t) override;
  /// The ghost, or null.
  btCollisionObject* getCollisionObject() const override;

  /// Per internal step: reports the ghost's contacts.
  void updateAction(btCollisionWorld* world, btScalar dt) override;
  /// Draws nothing.
  void debugDraw(btIDebugDraw* drawer) override;

  /// Group and mask of the ghost; only effective before init, and makes the trigger report its own contacts.
  void setCollisionFilter(int16_t group, int16_t mask);
  /// The ghost, or null.
  btPairCachingGhostObject* getGhost() const { return ghostAlive() ? ghost : nullptr; }

 private:
  bool ghostAlive() const;

  bool customFilter = false;
  int16_t filterGroup = 0;
  int16_t filterMask = 0;
  ContactTracker contactTracker;
  btPairCachingGhostObject* ghost = nullptr;
  TransformComp* transform = nullptr;
  ColliderComp* collider = nullptr;
  bool inWorld = false;
  bool actionAdded = false;
  unsigned generation = 0;
};
