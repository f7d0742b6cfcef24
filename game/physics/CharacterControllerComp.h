#pragma once
// The character interface on top of a body: jump, gravity, speeds, vertical
// velocity, the displacement of the last update and three ground states.
#include "game/physics/PhysicBodyComp.h"

/// Abstract character body.
class CharacterControllerComp : public PhysicBodyComp {
 public:
  /// Starts a jump.
  virtual void jump() = 0;
  /// Sets the downward acceleration (units per second squared).
  virtual void setGravity(float g) = 0;
  /// The downward acceleration.
  virtual float getGravity() const = 0;
  /// Sets the jump speed (units per second).
  virtual void setJumpSpeed(float speed) = 0;
  /// The jump speed.
  virtual float getJumpSpeed() const = 0;
  /// Sets the largest fall speed (units per second).
  virtual void setFallSpeed(float speed) = 0;
  /// Sets the upward speed (units per second, negative when falling).
  virtual void setVerticalVelocity(float v) = 0;
  /// The upward speed.
  virtual float getVerticalVelocity() const = 0;
  /// displacement = body origin - previous origin; the origin becomes the previous one.
  virtual void updateDisplacement();
  /// True when not rising and the ground probe finds nothing.
  virtual bool isFalling();
  /// True while the vertical velocity is above 0.
  virtual bool isRising();
  /// True unless rising or falling.
  virtual bool isOnGround();

  /// Body origin minus the previous origin at the last updateDisplacement.
  const Vector3& getDisplacement() const { return displacement; }

 protected:
  Vector3 previousOrigin;
  Vector3 displacement;
};
