/*
 * Holds the behaviour both playable characters share. Each has its own animation, attacks and
 * sounds but moves its parent entity's character body. init registers the shared states and the
 * subclass's own, then joins the level: the player's movement controller, the AI manager, and a
 * respawn listener that returns the character to the body's place before resetting it. onMessage
 * accepts a hit by entering the state the message names, and reactToHit then picks the reaction
 * from damageType. The remaining helpers are the pieces the subclasses' state handlers call each
 * frame.
 */
#include "game/ai/AIPlayerCharacter.h"

#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/animation/AnimationComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/SweepQueries.h"
#include "game/sound/SoundComp.h"
#include "game/sound/StepsSoundComp.h"

namespace {
// The character body's own largest fall speed, which a ragdoll sets to 0.
constexpr float kBodyFallSpeed = 55.0f;
}  // namespace

AIPlayerCharacter::~AIPlayerCharacter() {
  if (!registered_) return;
  AIManager::get().unregisterController(this);
  EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
}

void AIPlayerCharacter::init() {
  registerStates();
  joinLevel();
}

// Unlike activate, a reset always enters "idle", even in race mode. Queued actions are cleared
// before the idle cycle starts, so none of them plays over it.
void AIPlayerCharacter::onSceneReset() {
  resetState();
  if (animation != nullptr) {
    animation->clearActions();
    animation->playCycle("idle");
  }
  changeState("idle");
}

// The owner must have a transform, since it is dereferenced at once. The body is looked up on the
// parent entity, because the character moves that entity's body rather than one of its own.
void AIPlayerCharacter::lookUpComponents() {
  if (owner_ == nullptr) return;
  transform = owner_->getTransform();
  lastHeight = transform->getPosition().y;
  Entity* parent = owner_->getParentEntity();
  body = parent ? parent->findComponent<CharacterControllerComp>() : nullptr;
  animation = owner_->getComponent<AnimationComp>();
  attacks = owner_->getComponent<AttacksComp>();
  sound = owner_->getComponent<SoundComp>();
}

// The combo tree's facing test counts as met when no movement controller was found.
void AIPlayerCharacter::joinLevel() {
  if (Entity* player = EntityManager::get().getEntityByTag("player"))
    movements = player->getComponent<CharacterMovements>();
  steps = owner_ ? owner_->getComponent<StepsSoundComp>() : nullptr;
  combos_.facing = [this]() { return movements == nullptr || movements->isFacingCameraDirection(); };
  AIManager::get().registerController(this);
  EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT,
                                   [this](Event&) {
                                     standInPlayer();
                                     onSceneReset();
                                   },
                                   listenerKey(this));
  registered_ = true;
}

void AIPlayerCharacter::standInPlayer() {
  // The ragdoll left the character where its pelvis lay, away from the player's body
  // that the respawn moved: it goes back to the body's own place.
  if (transform != nullptr && owner_ != nullptr && owner_->getParentEntity() != nullptr)
    transform->setLocalPositionAndRotation(Vector3(0, 0, 0), D3DXQUATERNION(0, 0, 0, 1));
  // While the ragdoll lay, its controller switched the player's body off and held it with
  // no fall speed; thrown without recovery (a death), nothing gives either back.
  if (body != nullptr && owner_ != nullptr && owner_->isEnabled()) {
    body->activate();
    body->setFallSpeed(kBodyFallSpeed);
  }
}

// damageDir is taken from every message, even one that is refused. An accepted hit runs the
// character's own onHitTaken first, then stores damageType, sets busy and clears currentAttack.
// The true result is what lets the player controller take life.
bool AIPlayerCharacter::onMessage(const std::string& name, EventParams* params) {
  damageDir = params ? params->get<Vector3>("damageDir", Vector3()) : Vector3();
  if (blocked) return false;
  if (!hasState(name)) {
    changeState(name);  // reports the unknown name once; nothing else changes
    return false;
  }
  onHitTaken();
  damageType = params ? params->get<int>("damageType", -1) : -1;
  busy = true;
  currentAttack.clear();
  changeState(name);
  return true;
}

float AIPlayerCharacter::dt() const { return GameTimer::get().delta; }

Vector3 AIPlayerCharacter::position() const { return transform ? transform->getPosition() : Vector3(); }

void AIPlayerCharacter::spawnAt(const char* particles, const Vector3& at) {
  ParticleSystemManager::get().spawnGroup(particles, true, at, D3DXQUATERNION(0, 0, 0, 1));
}

bool AIPlayerCharacter::justPressed(int action) const { return ControlSettings::get().isActionJustPressed(action); }

bool AIPlayerCharacter::held(int action) const { return ControlSettings::get().isActionActive(action); }

// Directions are numbered 0 forward, 1 left, 2 back and 3 right. Forward wins over back, and both
// win over the sides, which race mode ignores; secondaryDirection tests right before left.
int AIPlayerCharacter::primaryDirection() const {
  if (held(CA_FORWARD)) return 0;
  if (held(CA_BACK)) return 2;
  if (raceMode) return -1;
  if (held(CA_LEFT)) return 1;
  if (held(CA_RIGHT)) return 3;
  return -1;
}

int AIPlayerCharacter::secondaryDirection() const {
  if (raceMode) return -1;
  if (held(CA_RIGHT)) return 3;
  if (held(CA_LEFT)) return 1;
  return -1;
}

bool AIPlayerCharacter::movementInput() const {
  return held(CA_FORWARD) || held(CA_BACK) || held(CA_RIGHT) || held(CA_LEFT);
}

// The sweep starts at the character's own position; the body it hits is not used, only whether
// there was one.
bool AIPlayerCharacter::groundBelow(float distance) const {
  const Vector3 from = position();
  PhysicBodyComp* hit = nullptr;
  return sphereCast(from, from - Vector3(0.0f, distance, 0.0f), 2, 0.2f, &hit);
}

void AIPlayerCharacter::takeOff() {
  if (body == nullptr) return;
  body->setGravity(jumpGravity);
  body->setJumpSpeed(jumpSpeed);
  body->jump();
}

void AIPlayerCharacter::footsteps(float leftFrom, float leftTo, float rightFrom, float rightTo) {
  if (animation == nullptr) return;
  const float t = animation->getAnimationTime("run");
  if (!leftStepDone && t >= leftFrom && t < leftTo) {
    spawnAt("step_dust", position());
    if (steps != nullptr) steps->playLeftStep();
    leftStepDone = true;
    rightStepDone = false;
  }
  if (!rightStepDone && t >= rightFrom && t < rightTo) {
    spawnAt("step_dust", position());
    if (steps != nullptr) steps->playRightStep();
    leftStepDone = false;
    rightStepDone = true;
  }
}

void AIPlayerCharacter::turnToward(Entity* enemy, float minAngle, float maxAngle) {
  if (enemy == nullptr || transform == nullptr || body == nullptr) return;
  const float a = transform->getAngleTo(enemy->getPosition());
  if (!(minAngle < std::fabs(a) && std::fabs(a) < maxAngle)) return;
  // A sixth of what is left per 1/60 s, so the turn takes the same time at every frame rate.
  body->rotateYaw(a * takenOver(10.0f * kTuningTick, dt()));
}

// Without movement input nothing changes and false is returned. Otherwise the action fades out
// over 0.3 s under the run cycle, and needsTurn chooses between a turn on the spot through the
// movement controller (using turnAngle) and "run".
bool AIPlayerCharacter::interruptByMovement(const std::string& action) {
  if (!movementInput()) return false;
  if (animation != nullptr) {
    animation->stopAction(action, 0.3f);
    animation->playCycle("run");
  }
  if (needsTurn()) {
    if (movements != nullptr) movements->startRotate180(turnAngle);
    changeState("idleRotate");
  } else {
    changeState("run");
  }
  return true;
}

// front is true when damageDir points more than a quarter turn (pi/2) away from the character's
// facing. A push straight backward gives an angle near pi, so the blow came from the front. Type 1
// picks the low reactions; type 2 picks the high ones and blocks further hits until the impact
// ends; type 4 is the death.
void AIPlayerCharacter::reactToHit() {
  const float angle = transform ? transform->getAngleTo(position() + damageDir) : 0.0f;
  const bool front = std::fabs(angle) > 1.5707964f;
  switch (damageType) {
    case 1:
    case 2: {
      if (damageType == 2) blocked = true;
      const char* action = damageType == 1 ? (front ? "lowFrontImpact" : "lowBackImpact")
                                           : (front ? "highFrontImpact" : "highBackImpact");
      if (animation != nullptr) {
        animation->stopCycle(0.1f);
        animation->playAction(action, true);
      }
      changeState(action);
      break;
    }
    case 4:
      changeState("dying");
      break;
    default:
      // A hit of a kind without a reaction: it is taken, and the character carries on.
      busy = false;
      changeState(warMode ? "idleWar" : "idle");
      break;
  }
}

// Does nothing while the impact's action still plays. Afterwards the block lifts, and movement
// input leaves for a run or a turn; without it the character stands in the war stance.
void AIPlayerCharacter::impactState(const std::string& action) {
  if (animation != nullptr && animation->isActionPlaying(action)) return;
  blocked = false;
  if (interruptByMovement(currentAttack)) {
    if (animation != nullptr) animation->stopAction(action, 0.1f);
  } else {
    if (animation != nullptr) animation->playCycle("idleWar");
    changeState("idleWar");
  }
}

// busy is set on every frame of the death, so the player controller refuses a switch. Without a
// ragdoll component the character simply stays in "dying".
void AIPlayerCharacter::dying() {
  busy = true;
  if (ragdollActivated) return;
  ragdollActivated = true;
  if (animation != nullptr && !currentAttack.empty()) animation->stopAction(currentAttack, 0.0f);
  // Throwing the ragdoll every frame would restart its fall; once is the death.
  RagdollControllerComp* ragdoll = owner_ ? owner_->getComponent<RagdollControllerComp>() : nullptr;
  if (ragdoll == nullptr) return;
  ragdoll->setRecoveryEnabled(false);
  ragdoll->activateRagdoll(damageDir);
}

// resetState runs first, so the fields and component look-ups are in place before any handler
// runs. The character's own states are added after the shared ones.
void AIPlayerCharacter::registerStates() {
  resetState();
  addSharedStates();
  addOwnStates();
  changeState("idle");
}

void AIPlayerCharacter::activate() {
  aicontroller::activate();
  changeState(raceMode ? "idleRace" : "idle");
}

// busy, focusEnemy, the attack names, the step flags and idleEntered are not reset here.
void AIPlayerCharacter::resetSharedFields() {
  chargeTime = 0.0f;
  jumpGravity = 15.15f;
  jumpSpeed = 9.3f;
  nextQueued = false;
  effectSpawned = false;
  warMode = false;
  raceMode = false;
  blocked = false;
  raceInput = -1;
  turnAngle = 0.0f;
  idleActionIndex = -1;
  idleTime = 0.0f;
  ragdollActivated = false;
}

// Each entry holds a pointer to a pure virtual member, so calling it through the registered state
// reaches the character's own override.
void AIPlayerCharacter::addSharedStates() {
  typedef AIPlayerCharacter C;
  const struct {
    const char* name;
    void (C::*handler)();
  } kStates[] = {
      {"idle", &C::idle},
      {"idleWar", &C::idleWar},
      {"run", &C::run},
      {"jump", &C::jump},
      {"jumpAscend", &C::jumpAscend},
      {"jumpTop", &C::jumpTop},
      {"jumpDescend", &C::jumpDescend},
      {"jumpX2", &C::jumpX2},
      {"jumpX2Ascend", &C::jumpX2Ascend},
      {"jumpX2Top", &C::jumpX2Top},
      {"jumpX2Descend", &C::jumpX2Descend},
      {"landing", &C::landing},
      {"comboIni", &C::comboIni},
      {"combo", &C::combo},
      {"idleRotate", &C::idleRotate},
      {"processImpact", &C::processImpact},
      {"jumpAscendAirjet", &C::jumpAscendAirjet},
      {"idleAirjet", &C::idleAirjet},
      {"idleRace", &C::idleRace},
      {"runRace", &C::runRace},
      {"lowFrontImpact", &C::lowFrontImpact},
      {"lowBackImpact", &C::lowBackImpact},
      {"highFrontImpact", &C::highFrontImpact},
      {"highBackImpact", &C::highBackImpact},
      {"dying", &C::dying},
  };
  for (const auto& s : kStates) addState(s.name, s.handler);
}

// idleTime restarts only on the first call after idleEntered was cleared; later calls in the same
// stay change nothing.
void AIPlayerCharacter::enterIdle() {
  if (idleEntered) return;
  idleEntered = true;
  idleTime = 0.0f;
}

bool AIPlayerCharacter::standInWarStance() {
  busy = blocked = false;
  if (!warMode) {
    if (!movementInput() && animation != nullptr) animation->playAction("backToIdle");
    changeState("idle");
    return false;
  }
  if (animation != nullptr) animation->playCycle("idleWar");
  return true;
}

bool AIPlayerCharacter::keepRunning() {
  busy = blocked = false;
  if (!movementInput()) {
    stopRunning(warMode ? "idleWar" : "idle");
    return false;
  }
  if (animation != nullptr) animation->playCycle("run");
  return true;
}

void AIPlayerCharacter::stopRunning(const char* state) {
  leftStepDone = rightStepDone = false;
  if (steps != nullptr) steps->playReposition();
  changeState(state);
}

void AIPlayerCharacter::startFalling() {
  if (animation != nullptr) animation->playCycle("jumpDescend");
  if (sound != nullptr) sound->stopAllSounds();
  changeState("jumpDescend");
}

void AIPlayerCharacter::playAttack() {
  if (animation != nullptr) {
    animation->playAction(currentAttack);
    animation->stopCycle(0.1f);
  }
  changeState("combo");
}

// animation and attacks are used without checks, so both must exist. While the action still runs,
// a queued attack starts (as "recharge" when its combo type is 3), and the finished attack's
// steles and colliders are reset. With nothing queued, movement input may cut the tail short;
// either way false is returned.
bool AIPlayerCharacter::afterAttack() {
  chargeTime = 0.0f;
  animation->playCycle("idleWar");
  blocked = false;
  focusEnemy = nullptr;
  if (!animation->isActionRunning(currentAttack)) {
    attacks->resetSteles(currentAttack);
    nextQueued = busy = false;
    changeState("idleWar");
    return true;
  }
  if (nextQueued) {
    attacks->resetSteles(currentAttack);
    attacks->resetColliders(currentAttack);
    animation->playAction(attacks->getComboType(pendingAttack) == 3 ? "recharge" : pendingAttack, true);
    nextQueued = busy = false;
    changeState("comboIni");
  } else if (interruptByMovement(currentAttack)) {
    attacks->resetSteles(currentAttack);
    attacks->resetColliders(currentAttack);
    blocked = false;
  }
  return false;
}
