// Po in the air (jumps, the double jump, glides, air jets) and in a fight
// (combos, the attack from the air, the charged teleport behind an enemy).
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayerPo.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/PoHooks.h"
#include "game/ai/TurnAngles.h"
#include "game/animation/AnimationComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/SweepHit.h"
#include "game/physics/SweepQueries.h"
#include "game/sound/SoundComp.h"

namespace {
// Subtracted along the enemy's front, so the target lies on the side its back faces;
// teleportBehind runs its sweep one unit above both points.
constexpr float kTeleportDistance = 2.0f;  // behind the enemy, along its front
// specialCombo compares its chargeTime with this when the button is released: released at 1.2 s
// the charge is cancelled, at 1.6 s with an enemy in front po teleports.
constexpr float kFullCharge = 1.5f;        // seconds the teleport needs
}  // namespace

// Strictly below lastHeight: at the same height this is false, so the states waiting on it hold
// for another frame.
bool AIPlayerPo::descending() const { return position().y < lastHeight; }

// Without a body this reads true, so the ascent states move on instead of waiting; a vertical
// velocity of 8 keeps po ascending, while 4 or any fall moves her to the top state.
bool AIPlayerPo::risingSlowly() const { return body == nullptr || body->getVerticalVelocity() < 5.0f; }

float AIPlayerPo::jumpHoldTime() const {
  // The input forgets a hold in the frame of its release; the press just released lasted as long
  // as it had been held at the end of the last update.
  const ControlSettings& controls = ControlSettings::get();
  // Example: a tap held 0.08 s reads 0.08 in its release frame, which is at most minHoldTime
  // (0.1), so jumpDescend takes it as a tap and starts the double jump.
  return controls.isActionReleased(CA_JUMP) ? jumpHeldBefore_ : controls.getActionHeldTime(CA_JUMP);
}

void AIPlayerPo::setGravity(float g) {
  if (body != nullptr) body->setGravity(g);
}

// Gravity and vertical speed both go to zero so po hangs where she is while comboIni plays the
// attack named by pendingAttack.
void AIPlayerPo::startAirAttack() {
  setGravity(0.0f);
  if (body != nullptr) body->setVerticalVelocity(0.0f);
  pendingAttack = "air";
  changeState("comboIni");
}

bool AIPlayerPo::airAttackCompleted() const {
  // Fingers seldom put two keys down within one frame: the pair counts in the frame its
  // second key goes down, however many frames after the first.
  return held(CA_ACTION_6) && held(CA_ACTION_7) && (justPressed(CA_ACTION_6) || justPressed(CA_ACTION_7));
}

// glideTime is reset only here and on an air jet's rise, so a glide after the double jump shares
// the 3 s budget with the glide before it.
void AIPlayerPo::jump() {
  glideTime = 0.0f;
  busy = blocked = true;
  if (animation != nullptr) animation->playCycle("jumpAscend");
  takeOff();
  changeState("jumpAscend");
}

void AIPlayerPo::jumpAscend() {
  setGravity(jumpGravity);
  move(true, true);
  // The jump press is checked first, so jump with both attack keys held still gives the double
  // jump; while rising, merely holding both keys starts the air attack, unlike jumpTop.
  if (justPressed(CA_JUMP))
    changeState("jumpX2");
  else if (held(CA_ACTION_6) && held(CA_ACTION_7))
    startAirAttack();
  else if (risingSlowly())
    changeState("jumpTop");
}

void AIPlayerPo::jumpTop() {
  move(true, true);
  chargeTime = 0.0f;
  if (justPressed(CA_JUMP)) {
    changeState("jumpX2");
  } else if (airAttackCompleted()) {
    startAirAttack();
  } else if (descending()) {
    if (animation != nullptr) animation->playCycle("jumpDescend");
    changeState("jumpDescend");
  }
}

void AIPlayerPo::jumpDescend() {
  setGravity(jumpGravity);
  move(true, true);
  // The ground check comes first: within 1.0 of the ground po lands even with jump held.
  if (groundBelow(1.0f)) {
    chargeTime = 0.0f;
    if (animation != nullptr) animation->playAction("landing");
    changeState("landing");
    return;
  }
  const float hold = jumpHoldTime();
  // Held 0.05 s, po keeps falling; held 0.15 s while falling, she glides at glideGravity 0.25. A
  // hold of maxGlideTime or more never glides.
  if (held(CA_JUMP) && hold < maxGlideTime) {
    chargeTime += dt();
    if (!descending() || hold <= minHoldTime) return;
    chargeTime = 0.0f;
    setGravity(glideGravity);
    changeState("glide");
  } else if (ControlSettings::get().isActionReleased(CA_JUMP) && hold <= minHoldTime) {
    changeState("jumpX2");
  }
}

// Within 0.8 of the ground either glide hands over to jumpX2Descend, whose 1.0 check lands her;
// move(false, ...) keeps her from turning around mid-glide.
void AIPlayerPo::glideStep(const char* endState) {
  if (animation != nullptr) animation->playCycle("glide");
  if (groundBelow(0.8f)) {
    setGravity(jumpGravity);
    if (animation != nullptr) animation->playCycle("jumpDescend");
    changeState("jumpX2Descend");
    return;
  }
  move(false, true);
  // The glide lasts while jump is held and glideTime stays below maxGlideTime: at 2.9 s plus a 0.2
  // s frame it reaches 3.1 and ends; a release ends it at once.
  if (held(CA_JUMP)) {
    glideTime += dt();
    if (glideTime < maxGlideTime) return;
  }
  setGravity(jumpGravity);
  if (animation != nullptr) animation->playCycle("jumpDescend");
  changeState(endState);
}

// Ending in jumpDescend leaves the double jump open, since a tap there still reaches jumpX2.
void AIPlayerPo::glide() { glideStep("jumpDescend"); }

// There is no third jump: a glide after the double jump ends where it began.
void AIPlayerPo::glideX2() { glideStep("jumpX2Descend"); }

void AIPlayerPo::jumpX2() {
  busy = blocked = true;
  if (animation != nullptr) animation->playAction("jumpAscend2");
  takeOff();
  changeState("jumpX2Ascend");
}

// The second ascent checks only its speed: neither a third jump nor an air attack can start here.
void AIPlayerPo::jumpX2Ascend() {
  move(true, true);
  if (!risingSlowly()) return;
  chargeTime = 0.0f;
  changeState("jumpX2Top");
}

void AIPlayerPo::jumpX2Top() {
  move(true, true);
  if (!descending()) return;
  chargeTime = 0.0f;
  if (animation != nullptr) animation->playCycle("jumpDescend");
  changeState("jumpX2Descend");
}

void AIPlayerPo::jumpX2Descend() {
  setGravity(jumpGravity);
  move(true, true);
  if (groundBelow(1.0f)) {
    if (animation != nullptr) animation->playAction("landing");
    changeState("landing");
    return;
  }
  const float hold = jumpHoldTime();
  // Unlike jumpDescend there is no tap branch: only a long hold while falling starts glideX2.
  if (held(CA_JUMP) && hold < maxGlideTime && descending() && hold > minHoldTime) {
    setGravity(glideGravity);
    changeState("glideX2");
  }
}

void AIPlayerPo::jumpAscendAirjet() {
  if (animation != nullptr) animation->playCycle("jumpAscend");
  setGravity(jumpGravity);
  move(true, true);
  // While rising on an air jet the reveal starts without its gesture; once the rise slows po
  // hovers in idleAirjet with a fresh glide budget.
  if (held(CA_ACTION_9)) {
    startReveal(false);
  } else if (risingSlowly()) {
    glideTime = 0.0f;
    if (animation != nullptr) animation->playCycle("idleAirjet");
    changeState("idleAirjet");
  }
}

void AIPlayerPo::idleAirjet() {
  move(true, true);
  if (justPressed(CA_JUMP)) {
    chargeTime = 0.0f;
    changeState("jumpX2");
  } else if (held(CA_ACTION_9)) {
    startReveal(true);
  }
}

Vector3 AIPlayerPo::headPoint() const {
  // Without a transform the zero vector comes back; otherwise the point lies 0.3 in front of the
  // head bone, or of po's position when she has no animation.
  if (transform == nullptr) return Vector3();
  // The skeleton is posed where po stands: the bone is already in the world.
  const Vector3 head = animation != nullptr ? animation->getBonePosition("Bip001 Head") : position();
  return head + transform->getFront() * 0.3f;
}

void AIPlayerPo::aimAttack() {
  AIManager& ai = AIManager::get();
  const int primary = primaryDirection();
  // A negative primary direction means no steering input, so po turns toward the enemy in front
  // instead of an input direction.
  if (primary < 0 || movements == nullptr) {
    focusEnemy = ai.getEnemyInFront();
    turnToward(focusEnemy, 0.05f, ai.focusAngle);
    return;
  }
  float target = movements->directionToAngle(primary, secondaryDirection());
  // An angle of 0 read while moveAngle is at or past π is taken as 2π, keeping the target on the
  // same side of the circle as the current angle.
  if (target == 0.0f && movements->moveAngle >= kPi) target = kTwoPi;
  float focus = 0.0f;
  Entity* enemy = ai.getEnemyInFocus(target, focus);
  // A focus angle of exactly 0 counts as no enemy in focus; otherwise that enemy becomes the focus
  // and its angle replaces the input direction.
  if (focus != 0.0f) {
    focusEnemy = enemy;
    target = focus;
  }
  movements->turnToCameraDirection(target);
}

void AIPlayerPo::comboIni() {
  busy = true;
  aimAttack();
  currentAttack = pendingAttack;
  if (body != nullptr) body->setVerticalVelocity(0.0f);
  // An unknown attack or a missing AttacksComp gives -1, which falls through to playAttack like an
  // ordinary combo.
  const int comboType = attacks ? attacks->getComboType(currentAttack) : -1;
  if (comboType == 3) {
    if (animation != nullptr) {
      animation->playAction("recharge");
      animation->stopCycle(0.1f);
    }
    spawnAt("rechargeTeleport", headPoint());
    chargeTime = 0.0f;
    changeState("specialCombo");
    return;
  }
  if (comboType == 1) spawnAt("area1", position());
  playAttack();
}

void AIPlayerPo::combo() {
  if (animation == nullptr || attacks == nullptr) {
    busy = blocked = false;
    changeState("idleWar");
    return;
  }
  const float t = animation->getAnimationTime(currentAttack);
  const bool canMove = attacks->canMove(currentAttack);
  if (!canMove) turnToward(focusEnemy, 0.05f, 0.7f);
  attacks->updateSteles(currentAttack, t);
  attacks->updateColliders(currentAttack, t);
  findNextAttack(currentAttack, t);
  // The window is half-open: with start 0.2 and end 0.5, t 0.5 is no longer blocked; an attack
  // missing from the files gives 0 and 0 and is never blocked.
  blocked = attacks->getTimeStartBlocked(currentAttack) <= t && t < attacks->getTimeEndBlocked(currentAttack);
  if (animation->isActionPlaying(currentAttack)) {
    if (canMove) move(true, false);
    return;
  }
  // Only after the action has stopped does afterAttack decide what follows; a true result drops
  // the finished attack's name.
  if (afterAttack()) currentAttack.clear();
}

void AIPlayerPo::specialCombo() {
  // The charge counts every frame from comboIni on, including the frames before the release.
  chargeTime += dt();
  ParticleSystemManager& particles = ParticleSystemManager::get();
  particles.setGroupPosition("rechargeTeleport", headPoint());
  if (animation != nullptr && !animation->isActionPlaying("recharge")) animation->playCycle("rechargeLoop", true, 1.0f, 0.2f);
  // An attack without a node in the combo file has no button to release: it is let go at once.
  const ComboNode* node = combos_.find(currentAttack);
  if (node != nullptr && node->key1 >= 0 && !ControlSettings::get().isActionReleased(node->key1)) return;
  Entity* enemy = AIManager::get().getEnemyInFront();
  // The enemy is picked at the release, not at the start of the charge; a full charge with nobody
  // in front is cancelled too.
  if (chargeTime >= kFullCharge && enemy != nullptr) {
    teleportBehind(enemy);
    chargeTime = 0.0f;
    playAttack();
  } else {
    nextQueued = busy = blocked = false;
    if (animation != nullptr) animation->stopAction("recharge", 0.1f);
    if (sound != nullptr) {
      sound->stopSound("recharge");
      sound->play("recharge_cancel", 1.0f, false);
    }
    chargeTime = 0.0f;
    currentAttack.clear();
    changeState("idleWar");
  }
  // Reached on both branches, so the charge particles stop whether po teleports or not.
  particles.stopGroup("rechargeTeleport");
}

// Does nothing without a body. When the sweep meets the level part-way, po stays where she is;
// otherwise she takes the target point and the enemy's rotation, and the camera is realigned
// behind her.
void AIPlayerPo::teleportBehind(Entity* enemy) {
  if (body == nullptr) return;
  const Vector3 e = enemy->getPosition();
  const Vector3 target = e - enemy->getTransform()->getFront() * kTeleportDistance;
  const Vector3 up(0.0f, 1.0f, 0.0f);
  // A sweep that starts inside something (the enemy's own body) reports a hit at 0: not an obstacle.
  SweepHit hit;
  if (sphereCastHit(e + up, target + up, 2, &hit, 0.2f) && hit.fraction > 0.0f) return;
  body->setTransform(target, enemy->getTransform()->getRotation());
  PoHooks::get().alignCameraToPlayer();
}
