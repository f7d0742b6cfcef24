#pragma once
// A character moved by the kinematic controller over a ghost object: rides
// moving platforms and reports its contacts as trigger and collision events.
#include <memory>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Dynamics/btActionInterface.h>

#include "game/physics/CharacterControllerComp.h"
#include "game/physics/ContactTracker.h"

class TransformComp;
class bulletKinematicCharacterController;

/// Kinematic character body.
class KinematicCharacterRigidbodyComp : public CharacterControllerComp, public btActionInterface {
 public:
  /// Gravity on (39.2), synced every frame.
  KinematicCharacterRigidbodyComp();
  /// Unregisters the actions, takes the ghost out and deletes it and the controller.
  ~KinematicCharacterRigidbodyComp() override;

  /// Gives the ghost its contact response back (builds it first when needed).
  void activate() override;
  /// Makes the ghost pass through everything; the controller keeps running.
  void deactivate() override;
  /// Sets the removal mark, unregisters the actions and takes the ghost out of the world.
  void markForRemoval() override;
  /// Builds the ghost and controller from the collider's convex shape and adds them to the world.
  void init() override;
  /// Riding, contact events, the pending move and the displacement; also run once per internal step.
  void update() override;
  /// False.
  bool isTrigger() const override;
  /// 0.
  float getMass() const override;
  /// Queues offset for the next step (ten times the offset while gravity is off).
  void translate(const Vector3& offset) override;
  /// Gravity back to the stored value, or 0.
  void setGravityEnabled(bool on) override;
  /// The ghost's world transform.
  btTransform getWorldTransform() const override;
  /// Sets the ghost's world transform.
  void setWorldTransform(const btTransform& t) override;
  /// The ghost, or null.
  btCollisionObject* getCollisionObject() const override;
  /// The controller's jump.
  void jump() override;
  /// Sets the gravity (ignored while gravity is off).
  void setGravity(float g) override;
  /// The controller's gravity.
  float getGravity() const override;
  /// Sets the controller's jump speed.
  void setJumpSpeed(float speed) override;
  /// The controller's jump speed.
  float getJumpSpeed() const override;
  /// Sets the controller's fall speed.
  void setFallSpeed(float speed) override;
  /// Sets the controller's vertical velocity.
  void setVerticalVelocity(float v) override;
  /// The controller's vertical velocity.
  float getVerticalVelocity() const override;

  /// A red line from the ghost's origin straight down the length of the ground probe.
  void renderDebug() override;

  /// Per internal step: update.
  void updateAction(btCollisionWorld* world, btScalar dt) override;
  /// Draws nothing here; the debug line is drawn by the debug render.
  void debugDraw(btIDebugDraw* drawer) override;

  /// The controller, or null before init.
  bulletKinematicCharacterController* getController() const { return controller.get(); }
  /// The ghost, or null.
  btPairCachingGhostObject* getGhost() const { return ghostAlive() ? ghost : nullptr; }

 private:
  bool ghostAlive() const;
  void leaveWorld();

  btPairCachingGhostObject* ghost = nullptr;
  std::atomic<bool> translatePending{false};
  std::unique_ptr<bulletKinematicCharacterController> controller;
  ContactTracker contactTracker;
  bool gravityEnabled = true;
  TransformComp* transform = nullptr;
  ColliderComp* collider = nullptr;
  float storedGravity = 39.2f;
  bool created = false;
  bool inWorld = false;
  unsigned generation = 0;
};
