#pragma once
// Moves a character's ghost through the world without rigid-body dynamics:
// push out of penetrations, lift by the step height, slide along walls, drop
// back onto the floor or fall. Written against Bullet 3's action interface
// but with the 2.8-style behaviour the game's movement is tuned for; it never
// rotates the ghost (Bullet 3's own controller does, laying capsules down).
#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btCharacterControllerInterface.h>

/// Kinematic character controller run by the world once per internal step.
class bulletKinematicCharacterController : public btCharacterControllerInterface {
 public:
  /// Closest convex hit that skips the character itself, objects without contact response and surfaces facing away from up.
  class btKinematicClosestNotMeConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
   public:
    /// A callback ignoring me and hits whose normal . up is below minSlopeDot.
    btKinematicClosestNotMeConvexResultCallback(btCollisionObject* me, const btVector3& up, btScalar minSlopeDot);
    /// Offers the hit to the closest-hit logic unless one of the rules skips it.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace) override;

   private:
    btCollisionObject* me;
    btVector3 up;
    btScalar minSlopeDot;
  };

  /// Controller of ghost sweeping shape, climbing steps up to stepHeight, with up along axis upAxis (0 X, 1 Y, 2 Z).
  bulletKinematicCharacterController(btPairCachingGhostObject* ghost, btConvexShape* shape, btScalar stepHeight,
                                     int upAxis = 1);
  /// Frees the scratch manifold list.
  ~bulletKinematicCharacterController() override;

  /// One internal step: preStep then playerStep.
  void updateAction(btCollisionWorld* world, btScalar dt) override;
  /// Draws nothing.
  void debugDraw(btIDebugDraw* drawer) override;
  /// Walk-direction mode: the ghost moves by walkDirection x walkScale in the next step only.
  void setWalkDirection(const btVector3& walkDirection) override;
  /// Velocity mode: the ghost moves at velocity for interval seconds.
  void setVelocityForTimeInterval(const btVector3& velocity, btScalar interval) override;
  /// Does nothing.
  void reset(btCollisionWorld* world) override;
  /// Puts the ghost at origin with the identity rotation.
  void warp(const btVector3& origin) override;
  /// Resolves penetrations (at most five passes) and takes the ghost's position as the start.
  void preStep(btCollisionWorld* world) override;
  /// Moves the ghost: up by the step, forward with sliding, then down or falling.
  void playerStep(btCollisionWorld* world, btScalar dt) override;
  /// True on the ground.
  bool canJump() const override;
  /// Starts a jump at jumpSpeed along up (the direction argument is not used); no ground test.
  void jump(const btVector3& direction = btVector3(0, 0, 0)) override;
  /// True when the vertical velocity and offset are both exactly 0.
  bool onGround() const override;
  /// Does nothing; positions are never interpolated along up.
  void setUpInterpolate(bool value) override;

  /// Factor applied to the walk direction in walk-direction mode.
  void setWalkScale(int scale) { walkScale = btScalar(scale); }
  /// Speed set by jump, also the largest upward speed (units per second).
  void setJumpSpeed(btScalar speed) { jumpSpeed = speed; }
  /// Speed set by jump (units per second).
  btScalar getJumpSpeed() const { return jumpSpeed; }
  /// Largest downward speed (units per second).
  void setFallSpeed(btScalar speed) { fallSpeed = speed; }
  /// Downward acceleration (units per second squared).
  void setGravity(btScalar g) { gravity = g; }
  /// Downward acceleration (units per second squared).
  btScalar getGravity() const { return gravity; }
  /// Upward speed, negative when falling (units per second).
  void setVerticalVelocity(btScalar v) { verticalVelocity = v; }
  /// Upward speed, negative when falling (units per second).
  btScalar getVerticalVelocity() const { return verticalVelocity; }
  /// The requested move of the next step (walk-direction mode) or the velocity.
  const btVector3& getWalkDirection() const { return walkDirection; }
  /// Steepest floor the character stands on, in radians.
  void setMaxSlope(btScalar radians);
  /// Height of steps the character climbs.
  btScalar getStepHeight() const { return stepHeight; }
  /// The ghost this controller moves.
  btPairCachingGhostObject* getGhostObject() const { return ghostObject; }

 private:
  bool recoverFromPenetration(btCollisionWorld* world);
  /// Grows the ghost's broadphase box over the whole of this step's move.
  void coverMove(btCollisionWorld* world, const btVector3& move);
  void stepUp(btCollisionWorld* world);
  void stepForward(btCollisionWorld* world, const btVector3& move);
  void stepDown(btCollisionWorld* world, btScalar dt);
  void updateTargetPosition(const btVector3& normal);
  bool isStepEdge(btCollisionWorld* world, const btVector3& point, const btVector3& normal) const;
  void sweep(btCollisionWorld* world, const btVector3& from, const btVector3& to,
             btKinematicClosestNotMeConvexResultCallback& callback) const;
  const btVector3& up() const;

  btPairCachingGhostObject* ghostObject;
  btConvexShape* convexShape;
  btScalar walkScale = 1.0f;
  btScalar verticalVelocity = 0.0f;
  btScalar verticalOffset = 0.0f;
  btScalar fallSpeed = 55.0f;
  btScalar jumpSpeed = 10.0f;
  btScalar maxSlopeRadians = SIMD_PI / 4;
  btScalar maxSlopeCosine = 0.70710677f;
  btScalar gravity = 29.4f;
  btScalar stepHeight;
  btScalar addedMargin = 0.02f;
  btVector3 walkDirection{0, 0, 0};
  btVector3 normalizedDirection{0, 0, 0};
  btVector3 currentPosition{0, 0, 0};
  btVector3 stepStartPosition{0, 0, 0};
  btScalar currentStepOffset = 0.0f;
  btVector3 targetPosition{0, 0, 0};
  btManifoldArray manifoldArray;
  bool touchingContact = false;
  btVector3 touchingNormal{0, 0, 0};
  bool wasOnGround = false;
  bool wasJumping = false;
  bool useWalkDirection = true;
  btScalar velocityTimeInterval = 0.0f;
  int upAxis;

  static const btVector3 upAxisDirections[3];
};
