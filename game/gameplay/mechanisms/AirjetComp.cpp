#include "game/gameplay/mechanisms/AirjetComp.h"

#include <cmath>

#include "game/ai/AIManager.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/physics/CharacterControllerComp.h"

namespace {
constexpr int kJumpAction = 4;
// Lowest player height (below the jet's origin) that still counts as inside.
constexpr float kLowestInside = -1.0f;
// Column top beyond the jet height: in practice the column has none.
constexpr float kColumnTopMargin = 10000.0f;
// Half height of the band around the target height in which the player hovers.
constexpr float kHoverBand = 3.0f;
// Seconds after a jump before the jet looks at the player again.
constexpr float kJumpGrace = 0.2f;
// Jump speed while in the column: a jump out of the hover clears the column's top.
constexpr float kColumnJumpSpeed = 40.0f;
}  // namespace

AirjetComp::~AirjetComp() { GameplayManager::get().removeComponent(this); }

void AirjetComp::init() {
  ownTransform = getOwner() ? getOwner()->getTransform() : nullptr;
  GameplayManager::get().addComponent(this);
  registerStates();
}

void AirjetComp::onSceneLoaded() {
  player = EntityManager::get().getEntityByTag("player");
  playerTransform = player ? player->getTransform() : nullptr;
  playerBody = player ? player->findComponent<CharacterControllerComp>() : nullptr;
}

void AirjetComp::registerStates() {
  addState("uppingState", &AirjetComp::uppingState);
  addState("oscilateState", &AirjetComp::oscilateState);
  addState("jumpingState", &AirjetComp::jumpingState);
  addState("downingState", &AirjetComp::downingState);
  addState("defaultState", &AirjetComp::defaultState);
  changeState("defaultState");
}

bool AirjetComp::isPlayerInside() {
  const Vector3& jet = ownTransform->getPosition();
  const Vector3& p = playerTransform->getPosition();
  playerHeight = p.y - jet.y;
  return jet.distanceXZ(p) <= catchRadius && playerHeight >= kLowestInside &&
         playerHeight <= jetHeight + kColumnTopMargin;
}

void AirjetComp::requestPlayerState(const char* state) {
  AIManager::get().changeStateOf(static_cast<int>(player->getId()), state);
}

void AirjetComp::update() {
  clock += GameTimer::get().delta;
  // A level without a player (or a player without a body) has nobody to carry.
  if (ownTransform == nullptr || playerTransform == nullptr || playerBody == nullptr) return;
  if (isPlayerInside()) {
    if (!playerInside) {
      requestPlayerState("jumpAscendAirjet");
      playerInside = true;
    }
    runCurrentState();
    return;
  }
  changeState("defaultState");
  if (playerInside) requestPlayerState("jumpDescend");
  playerInside = false;
}

void AirjetComp::defaultState() { changeState(playerHeight < targetHeight ? "uppingState" : "downingState"); }

void AirjetComp::uppingState() {
  if (playerHeight < targetHeight) {
    const float gain = GameTimer::get().delta * ascentRate;
    playerBody->setVerticalVelocity(0.9f * playerBody->getVerticalVelocity() + 0.1f * gain);
    playerBody->setJumpSpeed(kColumnJumpSpeed);
    return;
  }
  changeState("oscilateState");
}

void AirjetComp::downingState() {
  // The player sinks under its own gravity until it is below the hovering height.
  if (playerHeight < targetHeight) changeState("oscilateState");
}

void AirjetComp::oscilateState() {
  if (ControlSettings::get().isActionActive(kJumpAction)) {
    jumpStartTime = GameTimer::get().getTime();
    lastPlayerPosition = playerTransform->getPosition();
    changeState("jumpingState");
    return;
  }
  if (playerHeight > targetHeight - kHoverBand && playerHeight < targetHeight + kHoverBand) {
    playerBody->setVerticalVelocity(0.0f);
    playerBody->setGravity(0.0f);
    // Summed over frames: a bob of about +-0.5 with a period of 2 pi seconds.
    playerBody->translate(Vector3(0.0f, 0.5f * GameTimer::get().delta * std::cos(clock), 0.0f));
  }
}

void AirjetComp::jumpingState() {
  if (GameTimer::get().getTime() - jumpStartTime < kJumpGrace) return;
  const Vector3& p = playerTransform->getPosition();
  if (p.y > lastPlayerPosition.y) {
    lastPlayerPosition = p;
    return;
  }
  requestPlayerState("jumpAscendAirjet");
  changeState("defaultState");
}
