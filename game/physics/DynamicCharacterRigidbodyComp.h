#pragma once
// A character on a non-rotating Bullet rigid body moved by setting its
// velocity: walking from translate, its own gravity and jump speed.
#include <BulletDynamics/Dynamics/btActionInterface.h>

#include "game/physics/CharacterControllerComp.h"

class TransformComp;

/// Dynamic character body.
class DynamicCharacterRigidbodyComp : public CharacterControllerComp, public btActionInterface {
 public:
  /// Mass 1, jump speed 250, gravity 98, synced every frame.
  DynamicCharacterRigidbodyComp();
  /// Takes the body out of the world and deletes it, unless the world already did.
  ~DynamicCharacterRigidbodyComp() override;

  /// Gives the body its contact response back (builds it first when needed).
  void activate() override;
  /// Freezes the body in place without contact response.
  void deactivate() override;
  /// Sets the removal mark, takes the body out of the world and stops the per-step update.
  void markForRemoval() override;
  /// Builds the body from the collider (only while active).
  void init() override;
  /// False.
  bool isTrigger() const override;
  /// The mass.
  float getMass() const override;
  /// Walks by offset: horizontal velocity 50 x offset until the next step (vertical part ignored).
  void translate(const Vector3& offset) override;
  /// Spins the body about Y.
  void applyYawImpulse(float amount) override;
  /// Does nothing.
  void setGravityEnabled(bool on) override;
  /// The body's world transform.
  btTransform getWorldTransform() const override;
  /// Sets the body's world transform (and its motion state's).
  void setWorldTransform(const btTransform& t) override;
  /// The body, or null.
  btCollisionObject* getCollisionObject() const override;
  /// Starts a jump at jumpSpeed.
  void jump() override;
  /// Sets the gravity.
  void setGravity(float g) override;
  /// The gravity.
  float getGravity() const override;
  /// Sets the jump speed.
  void setJumpSpeed(float speed) override;
  /// The jump speed.
  float getJumpSpeed() const override;
  /// Does nothing.
  void setFallSpeed(float speed) override;
  /// Sets the vertical velocity.
  void setVerticalVelocity(float v) override;
  /// The vertical velocity.
  float getVerticalVelocity() const override;

  /// Per internal step: walking, ground and gravity.
  void updateAction(btCollisionWorld* world, btScalar dt) override;
  /// Draws nothing.
  void debugDraw(btIDebugDraw* drawer) override;

  /// The rigid body, or null.
  btRigidBody* getRigidBody() const { return bodyAlive() ? body : nullptr; }
  /// True once init has built the body.
  bool isCreated() const { return created; }

  float mass = 1.0f;        ///< Mass of the body.
  bool staticBody = false;  ///< Build the body as a static object.

 private:
  bool bodyAlive() const;

  btRigidBody* body = nullptr;
  btDefaultMotionState* motionState = nullptr;
  TransformComp* transform = nullptr;
  ColliderComp* collider = nullptr;
  bool translatePending = false;
  bool jumping = false;
  float jumpSpeed = 250.0f;
  float verticalVelocity = 0.0f;
  bool created = false;
  float gravity = 98.0f;
  bool inWorld = false;
  bool actionAdded = false;
  unsigned generation = 0;
};
