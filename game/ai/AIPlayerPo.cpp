/*
 * Drives po from the controls, one state method per frame. update runs the current state, then the
 * ability timers and random idle actions, records how long jump is held, and starts a fall from
 * any state outside the air and attack states. Invisibility is timed: becomeInvisible starts it,
 * updateAbilityTimers ends it after invisibleDuration and restarts visibleTime, and
 * canTurnInvisible allows the next one once visibleTime passes invisibleCooldown. startReveal
 * requests a reveal, and the timers send it 0.3 s later. headingTo puts input and current heading
 * on one side of a full turn for move and needsTurn.
 */
#include "game/ai/AIPlayerPo.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/PoHooks.h"
#include "game/ai/TurnAngles.h"
#include "game/animation/AnimationComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/RandomGenerator.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/SweepQueries.h"
#include "game/sound/SoundComp.h"
#include "game/sound/StepsSoundComp.h"


AIPlayerPo::AIPlayerPo() = default;

void AIPlayerPo::resetState() {
  // A respawn while invisible ends the look with the invisibility, at once; the charge it
  // gives back in full shows in every neck ball.
  if (invisible) {
    PoHooks::get().endPoInvisibility(0.0f);
    PoHooks::get().setPoNeckBallsActive(0.0f);
  }
  resetSharedFields();
  minHoldTime = 0.1f;
  glideTime = 0.0f;
  maxGlideTime = 3.0f;
  invisibleTime = 0.0f;
  invisibleDuration = 10.0f;
  // visibleTime starts equal to invisibleCooldown, so invisibility becomes available after the
  // first timer step adds dt.
  visibleTime = 10.0f;
  invisibleCooldown = 10.0f;
  invisible = false;
  revealPending = false;
  revealDelay = 0.0f;
  glideGravity = 0.25f;
  busy = false;
  leftStepDone = rightStepDone = false;
  focusEnemy = nullptr;
  jumpHeldBefore_ = 0.0f;
  lookUpComponents();
}

// Registers po's own states by name; the name invisible runs invisibleState.
void AIPlayerPo::addOwnStates() {
  addState("glide", &AIPlayerPo::glide);
  addState("glideX2", &AIPlayerPo::glideX2);
  addState("specialCombo", &AIPlayerPo::specialCombo);
  addState("invisible", &AIPlayerPo::invisibleState);
  addState("revealingTheHidden", &AIPlayerPo::revealingTheHidden);
  addState("walk", &AIPlayerPo::walk);
}

void AIPlayerPo::activate() {
  AIPlayerCharacter::activate();
  if (invisible) {
    // Coming back as po ends an invisibility at once; the neck balls are not restarted.
    invisibleTime = 0.0f;
    invisible = false;
    visibleTime = 0.0f;
    PoHooks::get().endPoInvisibility(0.0f);
  }
}

// Also fades out idleCloth if the idle had been entered, so po is left in a plain idle cycle with
// all sounds stopped.
void AIPlayerPo::deactivate() {
  aicontroller::deactivate();
  if (animation != nullptr) {
    animation->playCycle("idle");
    if (idleEntered) {
      idleEntered = false;
      animation->stopAction("idleCloth", 0.05f);
    }
  }
  if (sound != nullptr) sound->stopAllSounds();
}

// Stores the current height first, so the next state's height comparison starts from here.
void AIPlayerPo::requestState(const std::string& name) {
  lastHeight = position().y;
  changeState(name);
}

// The state runs with last frame's lastHeight, and updateAbilityTimers then stores this frame's
// height.
void AIPlayerPo::update() {
  runCurrentState();
  updateAbilityTimers();
  updateIdleActions();
  // Recorded after the state runs, so states see the held time of the previous frame.
  jumpHeldBefore_ = ControlSettings::get().getActionHeldTime(CA_JUMP);
  // The air states and the attacks keep their own course; a fall from any other state is a fall.
  static const char* const kKeepCourse[] = {
      "jump",          "jumpAscend", "jumpTop",          "landing",    "glide",    "jumpX2", "jumpX2Ascend",
      "jumpX2Top",     "jumpX2Descend", "glideX2",       "jumpAscendAirjet", "idleAirjet", "comboIni", "combo"};
  if (body == nullptr || !body->isFalling()) return;
  const std::string state = getState();
  for (const char* keep : kKeepCourse)
    if (state == keep) return;
  startFalling();
}

// wasInvisible catches a timeout within this call; on that frame visibleTime restarts and the neck
// balls get invisibleCooldown.
void AIPlayerPo::updateAbilityTimers() {
  const bool wasInvisible = invisible;
  lastHeight = position().y;
  invisibleTime += dt();
  visibleTime += dt();
  // Ends on the first step where invisibleTime reaches invisibleDuration, 10 s with resetState's
  // values.
  if (invisible && invisibleTime >= invisibleDuration) {
    invisible = false;
    PoHooks::get().endPoInvisibility(0.2f);
  }
  if (wasInvisible && !invisible) {
    visibleTime = 0.0f;
    PoHooks::get().setPoNeckBallsActive(invisibleCooldown);
  }
  // The reveal event goes out once revealDelay has summed over 0.3 s of frames; then both are
  // cleared.
  if (revealPending) {
    revealDelay += dt();
    if (revealDelay > 0.3f) {
      sendReveal();
      revealDelay = 0.0f;
      revealPending = false;
    }
  }
}

// A second call while invisible does nothing. Callers zero invisibleTime first, so this frame's dt
// starts the count, and the event reports that time.
void AIPlayerPo::becomeInvisible() {
  if (invisible) return;
  invisible = true;
  invisibleTime += dt();
  PoHooks::get().startPoInvisibility(0.1f);
  PoHooks::get().resetPoNeckBalls();
  if (sound != nullptr) sound->playSound("po_invisible", false);
  Event event(EventNames::INVISIBLE);
  event.params["time"] = invisibleTime;
  EventDispatcher::get().sendEvent(event);
}

// The event carries a time of 10 for whoever handles REVEAL_THE_HIDDEN.
void AIPlayerPo::sendReveal() {
  Event event(EventNames::REVEAL_THE_HIDDEN);
  event.params["time"] = 10.0f;
  EventDispatcher::get().sendEvent(event);
}

// Strictly greater: right after resetState, visibleTime equals invisibleCooldown at 10, so one
// timer step has to pass.
bool AIPlayerPo::canTurnInvisible() const { return justPressed(CA_ACTION_8) && visibleTime > invisibleCooldown; }

// The gesture is optional; the reveal itself waits for updateAbilityTimers.
void AIPlayerPo::startReveal(bool playGesture) {
  if (playGesture && animation != nullptr) animation->playAction("revealingTheHidden");
  revealPending = true;
  PoHooks::get().activateRevealer();
}

// One idle action is picked after every 6 s with none running. range(0, 3) truncated gives 0 to 2,
// and the min keeps an exact 3.0 at index 2.
void AIPlayerPo::updateIdleActions() {
  if (warMode || !idleEntered || !ControlSettings::get().commandOn || animation == nullptr) return;
  if (idleActionIndex >= 0 && animation->isActionRunning(idleActions[idleActionIndex])) return;
  idleTime += dt();
  if (idleTime <= 6.0f) return;
  idleTime = 0.0f;
  RandomGenerator random = RandomGenerator::get();
  idleActionIndex = std::min(static_cast<int>(random.range(0.0f, 3.0f)), 2);
  const float delay = random.range(0.1f, 0.3f);
  animation->playAction(idleActions[idleActionIndex], delay != 0.0f, delay);
}

// Steering: the input's heading against the current one, both on the same side of a full turn.
bool AIPlayerPo::headingTo(float& target, float& current) {
  const int primary = primaryDirection();
  if (primary < 0 || movements == nullptr) return false;
  target = movements->directionToAngle(primary, secondaryDirection());
  current = movements->moveAngle;
  // Example: current 5.5 and input 0 give a target of 6.28, a gap of 0.78; input 4.0 against
  // current 0 makes current 6.28.
  if (target == 0.0f && current >= kPi)
    target = kTwoPi;
  else if (target >= kPi && current == 0.0f)
    current = kTwoPi;
  return true;
}

// When allowTurnAround is false, inputs pi or more from the current heading are dropped. A target
// of a full turn goes back to 0 before use. In war mode a nonzero focus angle replaces the input
// unless keepInputAngle is set.
void AIPlayerPo::move(bool allowTurnAround, bool keepInputAngle) {
  float target = 0.0f, current = 0.0f;
  if (!headingTo(target, current)) return;
  if (!allowTurnAround && std::fabs(target - current) >= kPi) return;
  if (target == kTwoPi) target = 0.0f;
  if (raceMode) {
    movements->raceMove(primaryDirection());
    return;
  }
  if (warMode && !keepInputAngle) {
    float focus = 0.0f;
    AIManager::get().getEnemyInFocus(target, focus);
    if (focus != 0.0f) target = focus;
  }
  movements->moveRelativeToCamera(target);
}

// turnAngle stores the wanted heading, taken from an enemy in focus in war mode; a gap of
// kHalfTurn or more asks for a turn on the spot.
bool AIPlayerPo::needsTurn() {
  float target = 0.0f, current = 0.0f;
  if (!headingTo(target, current)) return false;
  if (warMode) {
    float focus = 0.0f;
    AIManager::get().getEnemyInFocus(target, focus);
    if (focus != 0.0f) target = focus;
  }
  turnAngle = target;
  return std::fabs(turnAngle - current) >= kHalfTurn;
}

// Clears the idle flag and actions before the change, so the check at the end of idle fades out
// the idle action.
void AIPlayerPo::leaveIdle(const char* state) {
  idleEntered = false;
  if (animation != nullptr) animation->clearActions();
  changeState(state);
}

// A large turn starts the controller's rotate180 and the run cycle, and idleRotate waits for it.
void AIPlayerPo::moveFromStanding() {
  if (needsTurn()) {
    leaveIdle("idleRotate");
    if (movements != nullptr) movements->startRotate180(turnAngle);
    if (animation != nullptr) animation->playCycle("run");
  } else {
    leaveIdle("run");
  }
}

// The branch order gives jump priority over attacks, invisibility, reveal and movement. The reveal
// branch leaves idleEntered set.
void AIPlayerPo::idle() {
  busy = blocked = false;
  enterIdle();
  if (warMode) {
    changeState("idleWar");
    return;
  }
  if (animation != nullptr) animation->playCycle("idle");
  if (justPressed(CA_JUMP)) {
    leaveIdle("jump");
  } else if (findStartingAttack()) {
    leaveIdle("comboIni");
  } else if (canTurnInvisible()) {
    leaveIdle("invisible");
    // Zeroed so that becomeInvisible, run next from the invisible state, counts from the start.
    invisibleTime = 0.0f;
  } else if (justPressed(CA_ACTION_9)) {
    changeState("revealingTheHidden");
  } else if (movementInput()) {
    moveFromStanding();
  }
  // The idle action that was playing fades out with the idle.
  if (!idleEntered && idleActionIndex >= 0 && animation != nullptr)
    animation->stopAction(idleActions[idleActionIndex], 0.05f);
  chargeTime = 0.0f;
}

void AIPlayerPo::idleWar() {
  if (!standInWarStance()) return;
  // A jump here can still be replaced by any of the later inputs of the same frame.
  if (justPressed(CA_JUMP)) leaveIdle("jump");
  if (findStartingAttack()) {
    leaveIdle("comboIni");
  } else if (canTurnInvisible()) {
    leaveIdle("invisible");
    invisibleTime = 0.0f;
  } else if (justPressed(CA_ACTION_9)) {
    idleEntered = false;
    if (animation != nullptr) animation->playAction("revealingTheHidden");
    changeState("revealingTheHidden");
  } else if (movementInput()) {
    moveFromStanding();
  }
  chargeTime = 0.0f;
}

// While running, invisibility and the reveal act at once without leaving run; the reveal gesture
// plays over the run.
void AIPlayerPo::run() {
  if (!keepRunning()) return;
  footsteps(0.2f, 0.3f, 0.6f, 0.7f);
  move(true, false);
  if (findStartingAttack()) {
    idleEntered = false;
    changeState("comboIni");
  } else if (justPressed(CA_JUMP)) {
    changeState("jump");
  } else if (canTurnInvisible()) {
    invisibleTime = 0.0f;
    becomeInvisible();
  } else if (justPressed(CA_ACTION_9)) {
    startReveal(true);
  }
}

void AIPlayerPo::walk() {
  if (animation == nullptr) return;
  animation->playCycle("run", true, 0.3f, 0.0f);
  animation->playCycle("idle", false, 0.7f, 0.0f);
}

// Waits while the controller's rotate180 runs with a turn angle set, then picks run or the idle
// for the mode.
void AIPlayerPo::idleRotate() {
  if (movements != nullptr && movements->getState() == "rotate180" && turnAngle != 0.0f) return;
  turnAngle = 0.0f;
  raceInput = -1;
  if (movementInput())
    changeState("run");
  else
    changeState(raceMode ? "idleRace" : "idle");
}

// The dust spawns once per landing, 0.3 below the ground point. When the landing action is no
// longer playing, input goes to run or runRace; without input the mode's idle cycle is set. Once
// the action stops running, the last state request wins, so race beats war and war beats plain
// idle.
void AIPlayerPo::landing() {
  if (animation == nullptr) {
    changeState("idle");
    return;
  }
  if (!effectSpawned && animation->getAnimationTime("landing") > 0.05f) {
    std::string ground;
    const Vector3 p = position();
    const float h = heightAboveGround(p, ground);
    spawnAt("landing", Vector3(p.x, p.y - (h + 0.3f), p.z));
    effectSpawned = true;
  }
  if (!animation->isActionPlaying("landing")) {
    if (movementInput()) {
      animation->playCycle("run");
      effectSpawned = false;
      changeState(raceMode ? "runRace" : "run");
      return;
    }
    animation->playCycle(warMode ? "idleWar" : "idle");
  }
  if (!animation->isActionRunning("landing")) {
    effectSpawned = false;
    changeState("idle");
    if (warMode) changeState("idleWar");
    if (raceMode) changeState("idleRace");
  }
}

// raceInput records the pressed side, 2 for back and 0 for forward. Pressing the side opposite to
// lastDirection starts a 180 turn and clears it.
void AIPlayerPo::idleRace() {
  busy = false;
  enterIdle();
  if (animation != nullptr) animation->playCycle("idle");
  const bool forward = held(CA_FORWARD);
  const bool back = held(CA_BACK);
  if (justPressed(CA_JUMP)) {
    leaveIdle("jump");
  } else if (forward || back) {
    leaveIdle("runRace");
    raceInput = back ? 2 : 0;
    const int lastDirection = movements ? movements->lastDirection : -1;
    if ((lastDirection == 2 && raceInput == 0) || (lastDirection == 0 && raceInput == 2)) {
      if (movements != nullptr) movements->startRotate180OnRace(raceInput);
      raceInput = -1;
    }
  }
  if (!idleEntered && idleActionIndex >= 0 && animation != nullptr)
    animation->stopAction(idleActions[idleActionIndex], 0.05f);
  chargeTime = 0.0f;
}

// With neither direction held, running stops into the idle for the mode.
void AIPlayerPo::runRace() {
  busy = false;
  if (held(CA_FORWARD) || held(CA_BACK)) {
    if (animation != nullptr) animation->playCycle("run");
    footsteps(0.2f, 0.3f, 0.6f, 0.7f);
    move(true, false);
    if (justPressed(CA_JUMP)) stopRunning("jump");
    return;
  }
  stopRunning(raceMode ? "idleRace" : (warMode ? "idleWar" : "idle"));
}

void AIPlayerPo::onHitTaken() {
  if (getState() != "specialCombo") return;
  // The charge of the teleport is lost with its sound and glow.
  if (sound != nullptr) sound->stopSound("recharge");
  ParticleSystemManager::get().stopGroup("rechargeTeleport");
}

void AIPlayerPo::processImpact() {
  if (sound != nullptr) sound->stopAllSounds();
  // A hit drops any charge in progress.
  chargeTime = 0.0f;
  // Past the duration: the next timer step ends an invisibility.
  invisibleTime = 11.0f;
  reactToHit();
}


// becomeInvisible does nothing if po already is; the state lasts one frame.
void AIPlayerPo::invisibleState() {
  becomeInvisible();
  changeState("idle");
}

// Plays the gesture and queues the reveal, then returns to idle in the same frame.
void AIPlayerPo::revealingTheHidden() {
  startReveal(true);
  changeState("idle");
}
