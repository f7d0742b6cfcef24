#pragma once
// A Bullet rigid body for an entity: static level geometry (mass 0 or the
// static flag), kinematic platforms moved through setTransform, and simulated
// objects that fall, get pushed and spin.
#include <cstdint>

#include "game/physics/PhysicBodyComp.h"

class TransformComp;

/// Rigid body component: static, kinematic or simulated.
class DynamicRigidbodyComp : public PhysicBodyComp {
 public:
  /// Mass 1, default filter, not static.
  DynamicRigidbodyComp();
  /// Takes the body out of the world and deletes it, unless the world already did.
  ~DynamicRigidbodyComp() override;

  /// Gives the body back its contact response and wakes it.
  void activate() override;
  /// Freezes the body in place: kinematic, no contact response, never sleeping.
  void deactivate() override;
  /// Sets the removal mark and takes the body out of the world.
  void markForRemoval() override;
  /// Builds the body from the collider and adds it to the world.
  void init() override;
  /// Re-activates a deactivated body.
  void onSceneReset() override;
  /// False.
  bool isTrigger() const override;
  /// The mass.
  float getMass() const override;
  /// Wakes the body and pushes it at relativePosition from its centre of mass.
  void applyImpulse(const Vector3& impulse, const Vector3& relativePosition) override;
  /// Wakes the body and spins it about the world Y axis.
  void applyYawImpulse(float amount) override;
  /// The body's world transform.
  btTransform getWorldTransform() const override;
  /// Sets the body's world transform (and its motion state's).
  void setWorldTransform(const btTransform& t) override;
  /// The body, or null.
  btCollisionObject* getCollisionObject() const override;

  /// Group and mask for the body; only effective before init.
  void setCollisionFilter(int16_t group, int16_t mask);
  /// The rigid body, or null.
  btRigidBody* getRigidBody() const { return body; }

  bool staticBody = false;  ///< Build the body as a static object.
  float mass = 1.0f;        ///< Mass; 0 makes the body static.

 private:
  bool bodyAlive() const;

  bool customFilter = false;
  int16_t filterGroup = -1;
  int16_t filterMask = -1;
  btRigidBody* body = nullptr;
  btDefaultMotionState* motionState = nullptr;
  TransformComp* transform = nullptr;
  ColliderComp* collider = nullptr;
  bool inWorld = false;
  unsigned generation = 0;
};
