// Hun's fighting states: the combo chain, the dash and the charged smash.
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayerHun.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/animation/AnimationComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/TransformComp.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/sound/SoundComp.h"

// Stores the enemy in front as focusEnemy, which faceFocusEnemy and aimAttack use afterwards.
void AIPlayerHun::faceEnemyInFront() {
  focusEnemy = AIManager::get().getEnemyInFront();
  turnToward(focusEnemy, 0.05f, 0.5f);
}

void AIPlayerHun::faceFocusEnemy() { turnToward(focusEnemy, 0.05f, 0.7f); }

// Without direction input, hun turns to the enemy in front. With input, an angle of 0 while
// moveAngle is at least pi becomes a full turn, so the turn stays short: from 5.0, input 0 turns
// 1.28 rather than 5.0. An enemy in focus replaces both the angle and focusEnemy.
void AIPlayerHun::aimAttack() {
  const int primary = primaryDirection();
  if (primary < 0 || movements == nullptr) {
    faceEnemyInFront();
    return;
  }
  float angle = movements->directionToAngle(primary, secondaryDirection());
  if (angle == 0.0f && movements->moveAngle >= 3.1415927f) angle = 6.2831853f;
  float focus = angle;
  if (Entity* enemy = AIManager::get().getEnemyInFocus(angle, focus)) {
    focusEnemy = enemy;
    angle = focus;
  }
  movements->turnToCameraDirection(angle);
}

void AIPlayerHun::combatWindow(const std::string& attack, float t) {
  if (attacks == nullptr) return;
  // Two checks, not one or the other: a frame that passes both times ends unblocked.
  if (!blocked && attacks->getTimeStartBlocked(attack) <= t) blocked = true;
  if (blocked && attacks->getTimeEndBlocked(attack) <= t) blocked = false;
}

// pendingAttack was picked by findStartingAttack before the change to comboIni. An attack of combo
// type 1 also shows the area1 effect at hun's position.
void AIPlayerHun::comboIni() {
  busy = true;
  aimAttack();
  currentAttack = pendingAttack;
  if (attacks != nullptr && attacks->getComboType(currentAttack) == 1) spawnAt("area1", position());
  playAttack();
}

// Each frame drives the attack's steles, colliders, next input and block window from the animation
// time. Once the action stops playing, afterAttack decides what follows, and a true result clears
// pendingAttack.
void AIPlayerHun::combo() {
  if (animation == nullptr || attacks == nullptr) {
    busy = false;
    changeState("idleWar");
    return;
  }
  const float t = animation->getAnimationTime(currentAttack);
  faceFocusEnemy();
  attacks->updateSteles(currentAttack, t);
  attacks->updateColliders(currentAttack, t);
  findNextAttack(currentAttack, t);
  combatWindow(currentAttack, t);
  if (animation->isActionPlaying(currentAttack)) return;
  if (afterAttack()) pendingAttack.clear();
}

// The dash action plays over the idleWar cycle, which takes over when it ends.
void AIPlayerHun::dash() {
  busy = blocked = true;
  faceFocusEnemy();
  if (animation != nullptr) {
    animation->playAction("dash");
    animation->stopCycle(0.1f);
    animation->playCycle("idleWar");
  }
  // The level hears the dash: a falling bridge he dashes at topples.
  EventDispatcher::get().sendEvent(Event(EventNames::DASH));
  changeState("dashing");
}

// Only the start of the block window is checked here. blocked is cleared when the dash ends,
// together with the colliders, steles and animation time.
void AIPlayerHun::dashing() {
  if (animation == nullptr || attacks == nullptr) {
    blocked = busy = false;
    changeState("idleWar");
    return;
  }
  const float t = animation->getAnimationTime("dash");
  attacks->updateSteles("dash", t);
  attacks->updateColliders("dash", t);
  if (!blocked && attacks->getTimeStartBlocked("dash") <= t) blocked = true;
  if (animation->isActionPlaying("dash")) return;
  attacks->resetColliders("dash");
  attacks->resetSteles("dash");
  animation->resetAnimationTime();
  blocked = false;
  if (!interruptByMovement(currentAttack)) changeState("idleWar");
}

void AIPlayerHun::smashIni() {
  busy = true;
  spawnAt("rechargeSmash", handPosition());
  if (animation != nullptr) {
    animation->playAction("charge");
    animation->stopCycle(0.1f);
  }
  changeState("smash");
}

// chargeTime grows while the button is held and the glow follows the hand; chargeLoop takes over
// once the charge action is done.
void AIPlayerHun::smash() {
  chargeTime += dt();
  ParticleSystemManager::get().setGroupPosition("rechargeSmash", handPosition());
  if (animation != nullptr && !animation->isActionPlaying("charge")) animation->playCycle("chargeLoop", true, 1.0f, 0.2f);
  if (!ControlSettings::get().isActionReleased(CA_ACTION_9)) return;
  blocked = true;
  // Released after 1.5 s or more, the smash fires; released at 1.2 s, it is cancelled with the
  // cancel sound.
  if (chargeTime >= 1.5f) {
    busy = true;
    if (animation != nullptr) {
      animation->playAction("smash");
      animation->playCycle("idleWar");
    }
    EventDispatcher::get().sendEvent(Event(EventNames::SMASH_START));
    changeState("smashing");
  } else {
    // Released too early: the charge is lost.
    busy = false;
    if (animation != nullptr) animation->stopAction("charge", 0.1f);
    if (sound != nullptr) {
      sound->stopSound("recharge");
      sound->play("recharge_cancel", 0.7f, false);
    }
    changeState("idleWar");
  }
  // Either way the charge, the effect flag and the glow are reset, so the next smashIni starts
  // from zero.
  chargeTime = 0.0f;
  effectSpawned = false;
  ParticleSystemManager::get().stopGroup("rechargeSmash");
}

void AIPlayerHun::smashing() {
  if (animation == nullptr || attacks == nullptr) {
    busy = blocked = false;
    changeState("idleWar");
    return;
  }
  const float t = animation->getAnimationTime("smash");
  attacks->updateSteles("smash", t);
  attacks->updateColliders("smash", t);
  combatWindow("smash", t);
  // The impact effect appears once, at the hand, when t passes the first collider's start time.
  if (!effectSpawned && attacks->getFirstColliderTimeIn("smash") < t) {
    spawnAt("smash", handPosition());
    effectSpawned = true;
  }
  if (animation->isActionPlaying("smash")) return;
  chargeTime = 0.0f;
  effectSpawned = busy = false;
  // When the action ends, the SMASH event carries hun's position as its source.
  Event landed(EventNames::SMASH);
  landed.params["source"] = position();
  EventDispatcher::get().sendEvent(landed);
  changeState("endSmash");
  // If movement interrupts, the block, colliders and steles of the smash are cleared here at once
  // instead of in endSmash.
  if (interruptByMovement("smash")) {
    blocked = false;
    attacks->resetSteles("smash");
    attacks->resetColliders("smash");
  }
}

// Colliders keep following the animation until the smash stops running. Zeroing timeSinceSmash
// then starts the wait before update restores hun's texture.
void AIPlayerHun::endSmash() {
  if (animation == nullptr || attacks == nullptr) {
    changeState("idleWar");
    return;
  }
  attacks->updateColliders("smash", animation->getAnimationTime("smash"));
  if (animation->isActionRunning("smash")) return;
  attacks->resetSteles("smash");
  timeSinceSmash = 0.0f;
  changeState("idleWar");
}
