#pragma once
// An upright slab the player knocks over: walked into while the player faces
// it (or a dash or, once the level has restarted, a smash near it), it topples
// a quarter turn about its Z axis, bounces where it lands, shakes the ground
// pieces at both of its ends and stays down as a bridge; its first impact
// raises dust at both ends ("bridge_fall" and "bridge_base"). It turns the entity by
// turning its body and putting the entity where the body went.
#include <btBulletDynamicsCommon.h>

#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class DynamicRigidbodyComp;
class Event;
class PhysicBodyComp;
class TransformComp;

class FallingBridgeComp : public aicontroller {
 public:
  FallingBridgeComp();
  /// Leaves the gameplay list and the global events.
  ~FallingBridgeComp() override;

  /// Finds its parts, registers the states, listens to "dash" and its body's "collision_enter".
  void init() override;
  /// Stops listening to the level's events and sets the removal mark.
  void markForRemoval() override;
  /// Brings a fallen (finished) bridge back up; a bridge that has not finished ignores it.
  void onSceneReset() override;
  /// Advances the two timers, falls when the player comes to face it within 2 s of a dash, runs the state.
  void update() override;
  /// A short red line at the far end, where the landing is probed.
  void renderDebug() override;
  /// The eight states; enters "idleState".
  void registerStates() override;

  /// Restitution, bounces, timers and angles back to their starting values.
  void reset();

  /// "dash": falls when the player faces the bridge or touched it within 2 s.
  void onDash(Event& event);
  /// "collision_enter" of its body: falls when the player faces it or dashed within 2 s.
  void onCollision(Event& event);
  /// "smash" (only after a level restart): falls when the smash is within Manhattan 10.
  void onSmash(Event& event);

  float restitution = 0.85f;
  int maxBounces = 4;
  int bounceCount = 0;
  float fallDirection = -1.0f;       ///< Sign of the quarter turn about Z.
  float angularVelocity = 0.0f;
  float angleStep = 0.0f;            ///< The turn applied this frame.
  float angle = 0.0f;                ///< Turn applied since the fall began.
  float angularAcceleration = 0.5f;
  float quakeTimer = 0.0f;
  float quakeDuration = 1.5f;        ///< The ground shakes for half of it.
  PhysicBodyComp* shakenA = nullptr; ///< Body found under the bridge's top end, or null.
  PhysicBodyComp* shakenB = nullptr; ///< Body found under its foot, or null.
  float jitterAngle = 0.0f;
  float tiltStep = 0.0f;
  float tiltPhase = 1.0f;
  bool particlesPlayed = false;
  float timeSinceDash = 999.0f;
  float timeSinceCollision = 999.0f;

 private:
  bool playerFacing() const;
  void fall();
  void turnBody(float step);
  void restoreInitialTransform();
  bool integrate();
  void jitter();
  void subscribeGlobal(bool smash);
  void unsubscribeAll();

  void idleState();
  void fallingState();
  void startFallingState();
  void fallenState();
  void bouncingState();
  void earthQuakingState();
  void earthQuakingMyselfState();
  void finishState();

  TransformComp* ownTransform = nullptr;
  DynamicRigidbodyComp* body = nullptr;
  btTransform initialTransform;
  TransformComp* playerTransform = nullptr;
  bool listeningSmash = false;
  Vector3 topEnd_;   // where the fallen bridge's top end lies ("bridge_fall" starts there)
  Vector3 footEnd_;  // where its foot turned ("bridge_base")
};
