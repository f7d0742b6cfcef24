#include "game/gameplay/mechanisms/AirjetComp.h"

#include <algorithm>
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
// Part of the rising speed kept per 1/60 s; the rest comes from the ascent rate.
constexpr float kRiseKeep = 0.9f;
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

float AirjetComp::riseLimit(float gap, float dt) const {
  // Rising at v for dt seconds under gravity g covers v * dt - g * dt * (dt + 1/60) / 2 at the
  // physics' 1/60 s steps. The limit lets that pass the gap by no more than v / 60 would, but
  // is never below g * dt, the speed that gravity takes away by the frame's end: a rise that
  // turned into a fall within the frame would drop the player onto the floor's snap.
  const float g = playerBody->getGravity();
  const float sag = g * dt * (dt + kTuningTick) * 0.5f;
  return std::max(g * dt, (gap + sag) / (dt - kTuningTick));
}

void AirjetComp::uppingState() {
  const float dt = GameTimer::get().delta;
  const bool longFrame = dt > kTuningTick;
  if (playerHeight < targetHeight) {
    // Tuned at 60 frames a second: a tenth of the way per 1/60 s toward the ascent rate's
    // 1/60 s share, so the lift is as fast in seconds at 5 frames a second as at 60.
    const float keep = keptOver(kRiseKeep, dt);
    float v = keep * playerBody->getVerticalVelocity() + (1.0f - keep) * (kTuningTick * ascentRate);
    // A longer frame carries the player no further past the hovering height than one 1/60 s
    // at its speed would: at 5 frames a second the last frames of the rise would otherwise
    // throw it metres above the ledge the jet leads to.
    if (longFrame) v = std::min(v, riseLimit(targetHeight - playerHeight, dt));
    playerBody->setVerticalVelocity(v);
    playerBody->setJumpSpeed(kColumnJumpSpeed);
    return;
  }
  // At the hovering height: the hover holds the player from the next frame on, and a longer
  // frame than 1/60 s in between ends it at rest there rather than a frame's rise above.
  if (longFrame) playerBody->setVerticalVelocity(playerBody->getGravity() * dt);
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
