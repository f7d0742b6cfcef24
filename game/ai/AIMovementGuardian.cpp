/*
 * Moves a guardian through a state machine whose states drive its character controller. Each
 * frame, update clears eased_ and runs the current state. If that state set eased_, the velocity
 * is blended toward desiredVelocity and the body is translated by it. The states idle, run,
 * runJumping and runAttack use this eased path, while runBack, the orbits and reactToForce move
 * the body directly. reset caches the entity's transform, the player's transform and the character
 * controller, and every state checks those pointers before use.
 */
#include "game/ai/AIMovementGuardian.h"

#include <cmath>

#include "game/ai/AIManager.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"
#include "game/physics/CharacterControllerComp.h"

namespace {
// The orbit steps slightly forward of the pure side direction (15 degrees), so the
// circle it draws around the player closes instead of drifting outwards.
constexpr float kOrbitTilt = 0.2617994f;
constexpr float kOrbitScale = 0.3f;
constexpr float kSideStepBoost = 1.5f;
constexpr float kJumpRunSpeed = 4.0f;
constexpr float kAttackRunSpeed = 8.0f;
constexpr float kBackSpeed = 1.5f;
// The keep and take shares add to 1. Starting from rest toward a desired step of 1, the velocity
// is 0.15 after one frame and 0.2775 after two.
constexpr float kKeep = 0.85f;
constexpr float kTake = 0.15f;
}  // namespace

AIMovementGuardian::AIMovementGuardian() = default;

void AIMovementGuardian::activate() {
  // Every activation starts again from idle.
  Component::activate();
  changeState("idle");
}

void AIMovementGuardian::init() {
  registerStates();
  AIManager::get().registerController(this);
}

void AIMovementGuardian::onSceneReset() { reset(); }

void AIMovementGuardian::registerStates() {
  reset();
  addState("idle", &AIMovementGuardian::idle);
  addState("run", &AIMovementGuardian::run);
  addState("runJumping", &AIMovementGuardian::runJumping);
  addState("runAttack", &AIMovementGuardian::runAttack);
  addState("runBack", &AIMovementGuardian::runBack);
  addState("rotateToPlayer", &AIMovementGuardian::rotateToPlayer);
  addState("orbitLeft", &AIMovementGuardian::orbitLeft);
  addState("orbitRight", &AIMovementGuardian::orbitRight);
  addState("reactToForce", &AIMovementGuardian::reactToForce);
  changeState("idle");
}

void AIMovementGuardian::reset() {
  velocity = desiredVelocity = force = Vector3(0, 0, 0);
  sideStepAngle = 0.0f;
  transform = owner_ != nullptr ? owner_->getTransform() : nullptr;
  Entity* p = EntityManager::get().getEntityByTag("player");
  // The player is found by tag only here, so a player created later is not seen until the next
  // reset.
  player = p != nullptr ? p->getTransform() : nullptr;
  body = owner_ != nullptr ? owner_->findComponent<CharacterControllerComp>() : nullptr;
}

void AIMovementGuardian::update() {
  // Cleared each frame, so only a state that sets it gets the blend and translation.
  eased_ = false;
  runCurrentState();
  if (eased_) applyVelocity();
}

float AIMovementGuardian::dt() const { return GameTimer::get().delta; }

void AIMovementGuardian::applyVelocity() {
  velocity = velocity * kKeep + desiredVelocity * kTake;
  if (body != nullptr) body->translate(velocity);
  // While a side step is pending, the body also turns toward the player.
  if (sideStepAngle != 0.0f) turnToPlayer();
}

void AIMovementGuardian::turnToPlayer() {
  if (body == nullptr || transform == nullptr || player == nullptr) return;
  const float a = transform->getAngleTo(player->getPosition());
  const float step = turnSpeed * dt();
  // The turn is capped at turnSpeed*dt per frame and snaps when the remaining angle is smaller.
  // With turnSpeed 3 and dt 0.02 the cap is 0.06: an angle of 0.04 turns 0.04, and -0.5 turns
  // -0.06.
  body->rotateYaw(std::fabs(a) < step ? a : (a < 0.0f ? -step : step));
}

void AIMovementGuardian::idle() {
  eased_ = true;
  desiredVelocity = Vector3(0, 0, 0);
}

Vector3 AIMovementGuardian::runDirection() const {
  Vector3 d = transform->getFront();
  if (sideStepAngle != 0.0f) {
    d.rotateY(sideStepAngle);
    d *= kSideStepBoost;
  }
  return d;
}

void AIMovementGuardian::run() {
  eased_ = true;
  if (transform == nullptr) return;
  desiredVelocity = runDirection() * (dt() * speed);
  // The side step is consumed after one frame of running. Because it is zeroed before
  // applyVelocity runs, run itself never turns toward the player.
  sideStepAngle = 0.0f;
}

void AIMovementGuardian::runJumping() {
  eased_ = true;
  if (transform == nullptr) return;
  // The side step stays for every step of the jump.
  desiredVelocity = runDirection() * (dt() * kJumpRunSpeed);
}

void AIMovementGuardian::runAttack() {
  eased_ = true;
  if (transform == nullptr) return;
  // The side step is ignored for the direction, but a pending one still turns the body in
  // applyVelocity.
  desiredVelocity = transform->getFront() * (dt() * kAttackRunSpeed);
}

void AIMovementGuardian::runBack() {
  if (transform != nullptr && body != nullptr) body->translate(-transform->getFront() * (dt() * kBackSpeed));
  if (sideStepAngle != 0.0f) turnToPlayer();
  // The backward move bypasses the blend, and zeroing velocity makes the next eased state start
  // from rest.
  velocity = Vector3(0, 0, 0);
}

void AIMovementGuardian::rotateToPlayer() { turnToPlayer(); }

void AIMovementGuardian::orbitLeft() { orbit(1.0f); }

void AIMovementGuardian::orbitRight() { orbit(-1.0f); }

void AIMovementGuardian::orbit(float side) {
  if (transform == nullptr || body == nullptr) return;
  Vector3 v = transform->getLeft() * side;
  // The side vector is tilted by the same sign as the side, so both orbits bend the same way
  // relative to their direction.
  v.rotateY(side * kOrbitTilt);
  body->translate(v * (turnSpeed * dt() * kOrbitScale));
  // Unlike turnToPlayer, the yaw snaps fully to the player each frame.
  if (player != nullptr) body->rotateYaw(transform->getAngleTo(player->getPosition()));
}

void AIMovementGuardian::reactToForce() {
  // force is zeroed only by reset; it is set from outside this file.
  if (body != nullptr) body->translate(force * dt());
}
