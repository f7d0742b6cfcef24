#pragma once
// Common base of every component owning a Bullet object: placing, turning,
// pushing and probing a body whatever its kind, and riding the ground body it
// stands on. Moves asked for from the animation's worker threads are only
// recorded and applied on the main thread at the start of the next step.
#include <atomic>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "game/core/Component.h"
#include "game/core/Vector3.h"
#include "game/physics/SweepHit.h"

class ColliderComp;

/// Base of the trigger, rigid and character body components.
class PhysicBodyComp : public Component {
 public:
  /// Not riding, no parent, no children.
  PhysicBodyComp();
  /// Unlinks from the parent and the children, and from the manager's pending queue.
  ~PhysicBodyComp() override;

  /// Sets the removal mark and unlinks the riding links.
  void markForRemoval() override;
  /// Keeps the body parented to the ground body it stands on (only while rideGround is set).
  void update() override;

  /// True only for trigger bodies.
  virtual bool isTrigger() const = 0;
  /// Mass of the body (0 for static, trigger and kinematic character bodies).
  virtual float getMass() const = 0;
  /// Entity position derived from the body transform.
  virtual void getPosition(Vector3& out) const;
  /// Places the body so that the entity is at position; the rotation is kept.
  virtual void setPosition(const Vector3& position);
  /// Origin of the body's world transform.
  virtual void getBodyOrigin(Vector3& out) const;
  /// Places the body for the entity pose (position, rotation).
  virtual void setTransform(const Vector3& position, const D3DXQUATERNION& rotation);
  /// Rotation of the body's world transform.
  virtual void getRotation(D3DXQUATERNION& out) const;
  /// Moves the body by offset (world units).
  virtual void translate(const Vector3& offset);
  /// Turns the body about (0, 1, 0) by angle radians.
  virtual void rotateYaw(float angle);
  /// Turns the body about axis by angle radians, in its own frame.
  virtual void rotate(const Vector3& axis, float angle);
  /// Turns the body about axis by angle radians around the point offset in its own frame.
  virtual void rotateAround(const Vector3& axis, float angle, const Vector3& offset);
  /// Pushes the body (nothing for bodies that are not simulated).
  virtual void applyImpulse(const Vector3& impulse, const Vector3& relativePosition);
  /// Spins the body about Y (nothing for bodies that are not simulated).
  virtual void applyYawImpulse(float amount);
  /// Sweeps a 0.3 sphere down by half the shape's height against static objects; out receives the hit body.
  virtual bool checkGround(PhysicBodyComp** out);
  /// Name of the entity under the body, or the empty string.
  virtual std::string getGroundEntityName();
  /// Gravity on or off (character bodies only).
  virtual void setGravityEnabled(bool on);
  /// Stores the user flag.
  virtual void setUserFlag(bool flag);
  /// The user flag.
  virtual bool getUserFlag() const;
  /// Result of the last checkGround.
  virtual const SweepHit& getGroundHit() const;
  /// The Bullet object's world transform.
  virtual btTransform getWorldTransform() const = 0;
  /// Sets the Bullet object's world transform.
  virtual void setWorldTransform(const btTransform& t) = 0;
  /// The Bullet object, or null before init.
  virtual btCollisionObject* getCollisionObject() const = 0;

  /// Sets the world transform, keeps localToParent in step with the parent and carries the children along.
  void applyWorldTransform(const btTransform& t);
  /// Starts riding body.
  void attachToParent(PhysicBodyComp* body);
  /// Stops body riding on this one.
  void removeChild(PhysicBodyComp* body);
  /// Takes the parent's world transform times localToParent, then moves the own children.
  void followParent();
  /// Moves every child with this body.
  void updateChildren();
  /// Applies what worker threads recorded; main thread, start of the step.
  void applyPendingMove();

  /// The ground body ridden, or null.
  PhysicBodyComp* getParent() const { return parent; }
  /// Bodies riding on this one.
  const std::vector<PhysicBodyComp*>& getChildren() const { return children; }
  /// Length of the ground probe below the body's origin: half the height of its shape's box, and a hair more.
  float getGroundProbeLength() const;
  /// The entity's collider, or null.
  ColliderComp* getCollider() const;

  bool rideGround = false;     ///< Keep the body parented to the body it stands on.
  btTransform localToParent;   ///< Transform relative to the parent while one is set.
  bool syncTransform = false;  ///< A ghost-based body asks the manager to copy its transform back every frame.

 protected:
  /// True when the call comes from a worker thread and was recorded instead of applied.
  bool recordIfWorker(const Vector3* position, const D3DXQUATERNION* rotation, const Vector3* offset);
  /// Leaves the parent and lets the children go (removal and destruction).
  void unlinkRiding();

  PhysicBodyComp* parent = nullptr;
  std::vector<PhysicBodyComp*> children;
  SweepHit groundHit;
  bool userFlag = false;

 private:
  // Recorded by worker threads; one task touches one body, the main thread reads them after the tasks end.
  std::atomic<bool> pendingQueued{false};
  bool pendingHasTransform = false;
  bool pendingHasRotation = false;
  Vector3 pendingPosition;
  D3DXQUATERNION pendingRotation{0, 0, 0, 1};
  Vector3 pendingOffset;
};
