#pragma once
// Moves a guardian's body. The guardian's tree names the movement it wants
// every update (run, run back, turn to the player, orbit, idle); this
// controller turns it into displacements and turns of the character body.
#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class CharacterControllerComp;
class TransformComp;

class AIMovementGuardian : public aicontroller {
 public:
  AIMovementGuardian();

  /// Active again, back to "idle".
  void activate() override;
  /// States, then the AI manager.
  void init() override;
  /// Motion values cleared, body and player found again; the state stays.
  void onSceneReset() override;
  /// The current state, then the eased velocity for the running states and idle.
  void update() override;
  /// Adds the nine movement states and enters "idle".
  void registerStates() override;

  /// Clears the motion values and finds the own transform, the player and the body.
  void reset();

  float speed = 4.0f;          ///< Run speed, units per second.
  float turnSpeed = 3.0f;      ///< Radians per second of the turn to the player; also scales the orbit.
  Vector3 velocity;            ///< Smoothed displacement applied each frame.
  Vector3 desiredVelocity;     ///< Displacement the running states ask for.
  Vector3 force;               ///< Displacement per second of "reactToForce".
  float sideStepAngle = 0.0f;  ///< One-off deviation of the next run step (radians), set by the tree.
  CharacterControllerComp* body = nullptr;
  TransformComp* transform = nullptr;
  TransformComp* player = nullptr;

 private:
  void idle();
  void run();
  void runJumping();
  void runAttack();
  void runBack();
  void rotateToPlayer();
  void orbitLeft();
  void orbitRight();
  void reactToForce();

  void applyVelocity();
  // The front, turned and lengthened by a pending side step (which it leaves pending).
  Vector3 runDirection() const;
  void turnToPlayer();
  void orbit(float side);
  float dt() const;
  // The running states and idle ease the body through the velocity blend; the others move it directly.
  bool eased_ = true;
};
