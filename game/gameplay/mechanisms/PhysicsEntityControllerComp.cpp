/*
 * Moves an entity's character body from the keyboard on each gameplay update. init caches the
 * owner's transform and registers with the gameplay manager, and the destructor undoes that
 * registration. update reads the held keys, scales a direction on the transform's local axes by
 * frame time, hands it to the body, and asks the body to jump on the space key.
 */
#include "game/gameplay/mechanisms/PhysicsEntityControllerComp.h"

#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/physics/CharacterControllerComp.h"

namespace {
constexpr float kSpeed = 5.0f;
constexpr int kKeyW = 0x57;
constexpr int kKeyS = 0x53;
constexpr int kKeyA = 0x41;
constexpr int kKeyD = 0x44;
constexpr int kKeySpace = 0x20;
}  // namespace

PhysicsEntityControllerComp::~PhysicsEntityControllerComp() { GameplayManager::get().removeComponent(this); }

void PhysicsEntityControllerComp::init() {
  ownTransform = getOwner()->getTransform();
  GameplayManager::get().addComponent(this);
}

void PhysicsEntityControllerComp::update() {
  CharacterControllerComp* body = getOwner()->getComponent<CharacterControllerComp>();
  // The body is looked up on every update rather than cached, so a body added after init is still
  // found; findComponent is the fallback when getComponent finds none.
  if (body == nullptr) body = getOwner()->findComponent<CharacterControllerComp>();
  if (body == nullptr || ownTransform == nullptr) return;
  const InputManager& input = InputManager::get();
  // This is the distance for this frame: at a delta of 0.02 seconds it is 0.02 × 5 = 0.1 units.
  const float s = GameTimer::get().delta * kSpeed;
  // Each later key replaces the move: D wins over A, A over S, S over W.
  Vector3 move;
  if (input.isKeyDown(kKeyW)) move = ownTransform->getLocalFront() * s;
  if (input.isKeyDown(kKeyS)) move = ownTransform->getLocalFront() * -s;
  if (input.isKeyDown(kKeyA)) move = ownTransform->getLocalLeft() * s;
  if (input.isKeyDown(kKeyD)) move = ownTransform->getLocalLeft() * -s;
  body->translate(move);
  if (input.isKeyDown(kKeySpace)) body->jump();
}
