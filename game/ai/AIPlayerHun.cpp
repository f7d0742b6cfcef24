/*
 * Drives hun from the controls, one state method per frame. update runs the current state, then
 * advances the smash timer, stores the height, plays random idle actions, restores the normal
 * texture once the smash delay has passed, and starts a fall from any ground state. The movement
 * states here and the combat states registered in addOwnStates pass control by name through
 * changeState, so each name used must be registered. heading, move and needsTurn turn the
 * direction input into an angle for the movement controller, snapping to a focused enemy in war
 * mode. lastHeight is stored after each state runs, so the jump states can tell when hun starts to
 * descend.
 */
#include "game/ai/AIPlayerHun.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/TurnAngles.h"
#include "game/animation/AnimationComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/RandomGenerator.h"
#include "game/core/TransformComp.h"
#include "game/effects/DemoRenderManager.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/SweepQueries.h"
#include "game/sound/SoundComp.h"
#include "game/sound/StepsSoundComp.h"


AIPlayerHun::AIPlayerHun() = default;

// Both timers start at 10 and equal each other, so update restores the normal texture from the
// first frame instead of waiting for a smash.
void AIPlayerHun::resetState() {
  resetSharedFields();
  timeSinceSmash = 10.0f;
  textureRestoreDelay = 10.0f;
  lookUpComponents();
}

// Registers hun's own combat states by name; every changeState call elsewhere must use exactly
// these strings.
void AIPlayerHun::addOwnStates() {
  addState("dash", &AIPlayerHun::dash);
  addState("dashing", &AIPlayerHun::dashing);
  addState("smashIni", &AIPlayerHun::smashIni);
  addState("smash", &AIPlayerHun::smash);
  addState("smashing", &AIPlayerHun::smashing);
  addState("endSmash", &AIPlayerHun::endSmash);
}

// Back to the idle cycle with all sounds stopped, so a disabled hun does not keep running or
// playing sounds.
void AIPlayerHun::deactivate() {
  aicontroller::deactivate();
  if (animation != nullptr) animation->playCycle("idle");
  if (sound != nullptr) sound->stopAllSounds();
}

Vector3 AIPlayerHun::handPosition() const {
  // The skeleton is posed where hun stands: the bone is already in the world.
  return animation != nullptr ? animation->getBonePosition("Bip001 R Hand") : position();
}

// Angle of the current direction input. In war mode it is replaced by the angle getEnemyInFocus
// writes to focus, but only when that call returns an enemy, so hun steers onto a nearby target.
float AIPlayerHun::heading() {
  if (movements == nullptr) return 0.0f;
  float h = movements->directionToAngle(primaryDirection(), secondaryDirection());
  if (warMode) {
    float focus = h;
    if (AIManager::get().getEnemyInFocus(h, focus) != nullptr) h = focus;
  }
  return h;
}

// No input (primary below 0) means no movement this frame. In race mode only the primary direction
// counts, so the secondary input and enemy focus are ignored.
void AIPlayerHun::move() {
  const int primary = primaryDirection();
  if (primary < 0 || movements == nullptr) return;
  if (raceMode) {
    movements->raceMove(primary);
    return;
  }
  movements->moveRelativeToCamera(heading());
}

// Stores the wanted heading in turnAngle, which idleChecks hands to startRotate180 and idleRotate
// waits on.
bool AIPlayerHun::needsTurn() {
  if (movements == nullptr) return false;
  turnAngle = heading();
  float d = std::fabs(turnAngle - movements->moveAngle);
  // Headings of 0 and a full turn face the same way.
  d = std::fmin(d, std::fabs(kTwoPi - d));
  return d >= kHalfTurn;
}

// Clears all actions. If the idle had been entered, it also fades out the picked idle action over
// 0.05 s.
void AIPlayerHun::endIdleBookkeeping() {
  if (animation != nullptr) animation->clearActions();
  if (!idleEntered) return;
  idleEntered = false;
  if (idleActionIndex >= 0 && animation != nullptr) animation->stopAction(idleActions[idleActionIndex], 0.05f);
}

// Shared exits from idle and idleWar. A jump is requested first, but a later attack, smash or
// movement in the same frame takes its place, since each branch calls changeState again.
void AIPlayerHun::idleChecks(bool stopIdleAction) {
  auto leave = [&](const char* state) {
    // idle passes true to also stop the idle action; idleWar passes false and only clears the
    // actions and the flag.
    if (stopIdleAction) {
      endIdleBookkeeping();
    } else {
      if (animation != nullptr) animation->clearActions();
      idleEntered = false;
    }
    changeState(state);
  };
  if (justPressed(CA_JUMP)) leave("jump");
  if (findStartingAttack()) {
    leave("comboIni");
  } else if (justPressed(CA_ACTION_9)) {
    leave("smashIni");
  } else if (movementInput()) {
    // A heading far from the current one starts a turn on the spot with the run cycle, and
    // idleRotate waits for it to finish.
    if (needsTurn()) {
      if (movements != nullptr) movements->startRotate180(turnAngle);
      if (animation != nullptr) animation->playCycle("run");
      leave("idleRotate");
    } else {
      leave("run");
    }
  }
}

// The state runs first, so the states compare position against the height stored at the end of the
// previous frame.
void AIPlayerHun::update() {
  runCurrentState();
  timeSinceSmash += dt();
  lastHeight = position().y;
  // Random idle actions play only outside war mode, after idle was entered and while commands are
  // on.
  if (!warMode && idleEntered && ControlSettings::get().commandOn && animation != nullptr) {
    // The 6 s count pauses while a picked idle action is still running.
    if (idleActionIndex < 0 || !animation->isActionRunning(idleActions[idleActionIndex])) idleTime += dt();
    if (idleTime > 6.0f) {
      idleTime = 0.0f;
      // range(0, 2) truncated gives 0 or 1; the min keeps an exact 2.0 at index 1.
      idleActionIndex = std::min(static_cast<int>(RandomGenerator::get().range(0.0f, 2.0f)), 1);
      animation->playAction(idleActions[idleActionIndex], true);
    }
  }
  // Runs every frame once timeSinceSmash reaches textureRestoreDelay, 10 s after endSmash zeroes
  // it.
  if (timeSinceSmash >= textureRestoreDelay) DemoRenderManager::get().restoreHunTexture();
  static const char* const kAirborne[] = {"jump",        "jumpAscend",   "jumpTop",   "jumpDescend",
                                          "landing",     "jumpX2",       "jumpX2Ascend", "jumpX2Top",
                                          "jumpX2Descend", "idleAirjet"};
  // A fall from any ground state starts falling; the air states listed run their own descent and
  // are left alone.
  if (body != nullptr && body->isFalling()) {
    const std::string state = getState();
    for (const char* airborne : kAirborne)
      if (state == airborne) return;
    // A dead hun lies in his ragdoll, which carries the body down: he does not get up to fall.
    if (state == "dying") return;
    startFalling();
  }
}

// The same two steps update takes, for a hun that is not the active character, so the smash timer
// keeps counting.
void AIPlayerHun::advanceTimers() {
  timeSinceSmash += dt();
  lastHeight = position().y;
}

void AIPlayerHun::onHitTaken() {
  // A hit while charging cancels the charge.
  if (getState() == "smash") {
    ParticleSystemManager::get().stopGroup("rechargeSmash");
    if (sound != nullptr) sound->play("recharge_cancel", 0.7f, false);
  }
}

// Each frame in idle: clears busy and blocked so new input is taken, then hands over to idleWar in
// war mode.
void AIPlayerHun::idle() {
  busy = blocked = false;
  enterIdle();
  if (warMode) {
    changeState("idleWar");
    return;
  }
  if (animation != nullptr) animation->playCycle("idle");
  idleChecks(true);
}

void AIPlayerHun::idleWar() {
  // Nothing else happens while standInWarStance returns false; chargeTime is cleared for the next
  // smash charge.
  if (!standInWarStance()) return;
  idleChecks(false);
  chargeTime = 0.0f;
}

// Attacks come first, then jump, dash and smash, so one press per frame decides. When keepRunning
// returns false, this frame's step ends there.
void AIPlayerHun::run() {
  if (!keepRunning()) return;
  footsteps(0.43f, 0.5f, 0.86f, 0.92f);
  move();
  if (findStartingAttack())
    changeState("comboIni");
  else if (justPressed(CA_JUMP))
    changeState("jump");
  else if (justPressed(CA_ACTION_8))
    changeState("dash");
  else if (justPressed(CA_ACTION_9))
    changeState("smashIni");
}

// Waits while the controller is still in its rotate180 state and a turn angle is set; then clears
// the angle and the race input and picks run or idle.
void AIPlayerHun::idleRotate() {
  if (movements != nullptr && movements->getState() == "rotate180" && turnAngle != 0.0f) return;
  turnAngle = 0.0f;
  raceInput = -1;
  if (movementInput()) {
    changeState("run");
  } else {
    changeState("idle");
    if (raceMode) changeState("idleRace");
  }
}

// busy and blocked stay set for the whole jump; idle clears them again.
void AIPlayerHun::jump() {
  busy = blocked = true;
  if (animation != nullptr) animation->playCycle("jumpAscend");
  takeOff();
  changeState("jumpAscend");
}

// The rise ends when vertical velocity drops below 1.5, or at once without a body; a second press
// starts the double jump.
void AIPlayerHun::jumpAscend() {
  if (body != nullptr) body->setGravity(jumpGravity);
  move();
  if (justPressed(CA_JUMP)) {
    if (animation != nullptr) animation->playAction("jump");
    changeState("jumpX2");
  } else if (body == nullptr || body->getVerticalVelocity() < 1.5f) {
    changeState("jumpTop");
  }
}

// lastHeight is last frame's height, so a lower position means the peak is passed.
void AIPlayerHun::jumpTop() {
  move();
  if (justPressed(CA_JUMP)) {
    chargeTime = 0.0f;
    changeState("jumpX2");
  } else if (position().y < lastHeight) {
    chargeTime = 0.0f;
    startFalling();
  }
}

void AIPlayerHun::jumpDescend() {
  if (body != nullptr) body->setGravity(jumpGravity);
  move();
  // Lands once groundBelow(0.8) holds; until then a press still gives the double jump.
  if (groundBelow(0.8f)) {
    if (animation != nullptr) animation->playAction("landing");
    changeState("landing");
  } else if (justPressed(CA_JUMP)) {
    changeState("jumpX2");
  }
}

// Same setup as jump, with its own ascend action and follow-up states.
void AIPlayerHun::jumpX2() {
  busy = blocked = true;
  if (animation != nullptr) animation->playAction("jumpAscend2");
  takeOff();
  changeState("jumpX2Ascend");
}

// Moves to the top state on the first frame lower than the one before.
void AIPlayerHun::jumpX2Ascend() {
  move();
  if (position().y < lastHeight) {
    if (animation != nullptr) animation->playCycle("jumpDescend");
    changeState("jumpX2Top");
  }
}

void AIPlayerHun::jumpX2Top() {
  move();
  if (position().y < lastHeight) {
    if (animation != nullptr) animation->playCycle("jumpDescend");
    changeState("jumpX2Descend");
  }
}

void AIPlayerHun::jumpX2Descend() {
  if (body != nullptr) body->setGravity(jumpGravity);
  move();
  if (groundBelow(0.8f)) {
    if (animation != nullptr) animation->playAction("landing");
    changeState("landing");
  }
}

// Without an animation the landing cannot be timed, so hun goes straight to idle.
void AIPlayerHun::landing() {
  if (animation == nullptr) {
    changeState("idle");
    return;
  }
  // The dust spawns once per landing, 0.05 s in, 0.3 below the ground point: at y 2.0 with 1.5
  // above ground it appears at y 0.2.
  if (!effectSpawned && animation->getAnimationTime("landing") > 0.05f) {
    std::string ground;
    const Vector3 p = position();
    const float h = heightAboveGround(p, ground);
    spawnAt("landing", Vector3(p.x, p.y - (h + 0.3f), p.z));
    effectSpawned = true;
  }
  // While the landing action plays, input cuts it short into run; otherwise the idle cycle for the
  // mode is set under it. Once the action is no longer running, hun goes to idle, or to idleWar in
  // war mode.
  if (animation->isActionPlaying("landing")) {
    if (movementInput()) {
      animation->playCycle("run");
      effectSpawned = false;
      changeState("run");
    } else {
      animation->playCycle(warMode ? "idleWar" : "idle");
    }
  } else if (!animation->isActionRunning("landing")) {
    effectSpawned = false;
    changeState("idle");
    if (warMode) changeState("idleWar");
  }
}

// Silences hun before the shared hit reaction.
void AIPlayerHun::processImpact() {
  if (sound != nullptr) sound->stopAllSounds();
  reactToHit();
}

// Rises under jumpGravity until vertical velocity falls below 5, then hovers in idleAirjet.
void AIPlayerHun::jumpAscendAirjet() {
  if (body != nullptr) body->setGravity(jumpGravity);
  move();
  if (body == nullptr || body->getVerticalVelocity() < 5.0f) {
    if (animation != nullptr) animation->playCycle("idleAirjet");
    changeState("idleAirjet");
  }
}

void AIPlayerHun::idleAirjet() {
  move();
  if (justPressed(CA_JUMP)) {
    if (animation != nullptr) animation->playAction("jump");
    changeState("jump");
  }
}

// In race mode only forward and back count. Forward while the last direction was 2, or back while
// it was 0, starts a 180 turn before running.
void AIPlayerHun::idleRace() {
  busy = blocked = false;
  enterIdle();
  if (animation != nullptr) animation->playCycle("idle");
  if (justPressed(CA_JUMP)) changeState("jump");
  const bool forward = held(CA_FORWARD);
  const bool back = held(CA_BACK);
  if (forward || back) {
    changeState("runRace");
    const int raceDirection = movements ? movements->lastDirection : -1;
    if ((forward && raceDirection == 2) || (back && raceDirection == 0)) {
      if (movements != nullptr) movements->startRotate180OnRace(raceInput);
      raceInput = -1;
    }
  }
  chargeTime = 0.0f;
}

// Releasing both directions stops running into the idle state of the current mode, with race
// checked before war.
void AIPlayerHun::runRace() {
  busy = blocked = false;
  if (!held(CA_FORWARD) && !held(CA_BACK)) {
    stopRunning(raceMode ? "idleRace" : (warMode ? "idleWar" : "idle"));
    return;
  }
  if (animation != nullptr) animation->playCycle("run");
  footsteps(0.43f, 0.5f, 0.86f, 0.92f);
  move();
  if (justPressed(CA_JUMP)) {
    if (animation != nullptr) animation->clearActions();
    changeState("jump");
  }
}
