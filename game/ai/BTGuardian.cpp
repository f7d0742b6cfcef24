/*
 * Drives a guardian enemy through the behaviour tree "guardian": the tree calls the bool methods
 * as conditions and the int methods as actions, which return 0 until their work is done and 1
 * then. Each update resets the movement request to "idle", ticks the tree so actions can set it
 * and choose animation cycles, then forwards a changed request to AIMovementGuardian. Guardians
 * coordinate through the player's attacker slots and AIManager's named slots "slotRequired",
 * "givenSlot" and "enemyRotate". The player is bound on SCENE_LOADED, and a checkpoint respawn
 * sends an awake guardian back to its gate.
 */
#include "game/ai/BTGuardian.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/ai/AIManager.h"
#include "game/ai/AIMovementGuardian.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/ai/TurnAngles.h"
#include "game/ai/btnodeDecorator.h"
#include "game/animation/AnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/RandomGenerator.h"
#include "game/core/TransformComp.h"
#include "game/core/services/IDebugDraw.h"
#include "game/effects/DemoRenderManager.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/SweepHit.h"
#include "game/physics/SweepQueries.h"
#include "game/sound/SoundComp.h"
#include "game/sound/StepsSoundComp.h"
#include "platform/base/Random.h"

namespace {
constexpr float kWakeUpPause = 1.0f;
constexpr float kGateReach = 0.5f;       // farther than this from the post counts as away
constexpr float kGateArrived = 0.3f;
constexpr float kStayBackRange = 5.2f;   // a guardian without a slot keeps this far from the player
constexpr float kAttackRange = 2.7f;
constexpr float kFacing = 0.2f;          // radians within which the player counts as ahead
constexpr float kStayFacing = 0.5f;
// Counted in consecutive updates that chase or turn to the player, not in seconds.
constexpr int kChaseLimit = 240;
// A height below this while not standing on ground counts as fallen off.
constexpr float kFallenBelow = -2.0f;
// After a move ends, attackCooldown counts up from 0 and must pass this before canAttack makes the
// guardian ready again.
constexpr float kCooldown = 1.8f;
constexpr float kReturnWait = 1.5f;
constexpr float kAligned = 0.01f;
// The ground is probed this far ahead, or behind, half a unit up.
constexpr float kGroundProbeAhead = 2.6f;
// 40 degrees: the wandering turns are slower than the guardian's own turn speed.
constexpr float kWanderTurn = 0.6981317f;
constexpr float kFadeIn = 1.5f;

// Dust puffs are spawned unrotated.
const D3DXQUATERNION kIdentity(0, 0, 0, 1);

struct StepWindow {
  const char* name;
  float leftFrom, leftTo, leftLateFrom;
  float rightFrom, rightTo, rightLateFrom;
};
// The walk cycles' footfalls: a window [from, to) and, for the step that closes the
// cycle, a late window from the end of the cycle (-1 when there is none).
const StepWindow kSteps[] = {
    {"run", 0.0f, 0.1f, -1.0f, 0.66f, 0.76f, -1.0f},
    {"orbitL", 0.0f, 0.1f, 0.95f, 0.53f, 0.63f, -1.0f},
    {"orbitR", 0.53f, 0.63f, -1.0f, 0.0f, 0.1f, 0.95f},
    {"backwards", 0.53f, 0.63f, -1.0f, 0.0f, 0.1f, 1.06f},
};

bool inWindow(float t, float from, float to, float lateFrom) {
  return (from <= t && t < to) || (lateFrom >= 0.0f && t >= lateFrom);
}
}  // namespace

BTGuardian::BTGuardian() {
  deathSounds[0] = "death1";
  deathSounds[1] = "death2";
  deathSounds[2] = "death3";
}

BTGuardian::~BTGuardian() {
  // Only a guardian that ran init has subscriptions to drop.
  if (!subscribed_) return;
  EventDispatcher::get().unsubscribe(EventNames::SCENE_LOADED, listenerKey(this));
  EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
}

float BTGuardian::dt() const { return GameTimer::get().delta; }

int BTGuardian::ownId() const { return owner_ != nullptr ? static_cast<int>(owner_->getId()) : -1; }

void BTGuardian::playCycle(const char* name) {
  if (animation != nullptr) animation->playCycle(name, true, 0.0f, 0.0f);
}

float BTGuardian::animationTime(const char* name) const {
  return animation != nullptr ? animation->getAnimationTime(name) : 0.0f;
}

void BTGuardian::init() {
  createTree("guardian");
  if (owner_ != nullptr) {
    character = owner_->findComponent<CharacterControllerComp>();
    transform = owner_->getTransform();
    movement = owner_->getComponent<AIMovementGuardian>();
    animation = owner_->getComponent<AnimationComp>();
    attacks = owner_->getComponent<AttacksComp>();
    steps = owner_->getComponent<StepsSoundComp>();
    sounds = owner_->findComponent<SoundComp>();
    ragdoll = owner_->getComponent<RagdollControllerComp>();
  }
  resetParams();
  AIManager::get().registerBehaviourTree(this);
  // The gate pose is wherever the guardian stands at init; returns, respawns and resets all go
  // back to it.
  if (transform != nullptr) {
    gatePosition = transform->getPosition();
    gateRotation = transform->getRotation();
    gateFront = transform->getFront();
  }
  EventDispatcher::get().subscribe(EventNames::SCENE_LOADED, [this](Event& e) { onSceneLoadedEvent(e); },
                                   listenerKey(this));
  EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event& e) { onPlayerRespawn(e); },
                                   listenerKey(this));
  subscribed_ = true;
}

void BTGuardian::onSceneLoadedEvent(Event&) {
  // The player is bound only here, so until the scene has loaded every perception of the player
  // reads false.
  Entity* p = EntityManager::get().getEntityByTag("player");
  playerTransform = p != nullptr ? p->getTransform() : nullptr;
  player = p != nullptr ? p->findComponent<AIPlayer>() : nullptr;
  // Called for its output: groupName receives the platform the guardian starts on.
  if (transform != nullptr) heightAboveGround(transform->getPosition(), groupName);
  Log::dbg("BTGuardian origin plat: %s\n", groupName.c_str());
  // One animation update poses the guardian, then animation and sound stop until activate wakes
  // it.
  if (animation != nullptr) {
    animation->update();
    animation->deactivate();
  }
  if (sounds != nullptr) sounds->deactivate();
}

void BTGuardian::onPlayerRespawn(Event&) {
  // Asleep, dead, or down in its ragdoll: it has no fight to break off.
  if (!isActive() || ragdollActive || !(life > 0.0f)) return;
  // An attack in progress loses its colliders, trails and action, so nothing keeps hitting the
  // respawned player.
  if (!attackName.empty()) {
    if (attacks != nullptr) {
      attacks->resetColliders(attackName);
      attacks->resetSteles(attackName);
    }
    if (animation != nullptr) animation->removeAction(attackName);
    attackName.clear();
  }
  if (holdsSlot()) player->releaseAttackerSlot(ownId());
  reactionPending = false;
  chaseTicks = 0;
  movementRequest = "idle";
  if (movement != nullptr) {
    movement->reset();
    movement->requestState(movementRequest);
  }
  // Back at the gate with the wakeUp decorator rearmed, the tree replays the wake-up.
  if (character != nullptr) character->setTransform(gatePosition, gateRotation);
  playCycle("idleWar");
  actionTimer = 0.0f;
  triggerNode("wakeUp");
}

void BTGuardian::activate() {
  Component::activate();
  if (owner_ != nullptr) DemoRenderManager::get().fadeInEnemy(owner_->getName(), kFadeIn);
  if (sounds != nullptr) sounds->playSound("wakeUp", false);
  if (owner_ != nullptr) Log::debugPrint("guardian: %s wakes\n", owner_->getName().c_str());
  // The tree restarts from its root, and the guardian tries to take an attacker slot at once.
  clearCurrentNode();
  takeSlot();
}

void BTGuardian::onSceneReset() {
  // The owner is enabled while this component goes back to sleep, so a reset guardian stands posed
  // at its gate until woken.
  if (owner_ != nullptr) owner_->enable();
  deactivate();
  if (animation != nullptr) {
    animation->resetAnimationTime();
    if (!attackName.empty()) animation->removeAction(attackName);
    playCycle("idle");
    animation->update();
  }
  resetParams();
  clearCurrentNode();
  if (character != nullptr) character->setTransform(gatePosition, gateRotation);
  if (owner_ != nullptr) DemoRenderManager::get().setEnemyMode(owner_->getName(), false);
}

void BTGuardian::renderDebug() {
  char text[96];
  // snprintf cuts a long action name to fit the 96-byte buffer.
  std::snprintf(text, sizeof(text), "ID: %d State: %s ", ownId(), getCurrentActionName().c_str());
  if (IDebugDraw* draw = IDebugDraw::current()) draw->drawDebugText(10.0f, 100.0f, 0xFFFFFFFFu, text);
}

void BTGuardian::resetParams() {
  // rand() % 20 gives 0-19, so the side-step angle lies between 90 and 107.1 degrees: a draw of 10
  // gives 99.
  sideStepDegrees = static_cast<float>(platform::rand() % 20) / 100.0f * 90.0f + 90.0f;
  sightRange = 40.0f;
  turnSpeed = 3.5f;
  actionTimer = 0.0f;
  // The shared seed advances on each reset, so guardians reset in the same frame start from
  // different seeds.
  IntRandomGenerator& shared = IntRandomGenerator::get();
  shared.setSeed(shared.getSeed() + static_cast<uint32_t>(platform::rand()) + 1u);
  platform::srand(shared.getSeed());
  attackCooldown = static_cast<float>(platform::rand()) / 32767.0f;
  attackReady = true;
  reactionPending = false;
  chaseTicks = 0;
  ragdollHitPending = false;
  pendingDamage = 0;
  damageType = -1;
  attackBlocked = false;
  shieldOn = false;
  life = 150.0f;
  moveDuration = 0.0f;
  lastY = 0.0f;
  shieldTime = 0.0f;
  const unsigned t = static_cast<unsigned>(GameTimer::get().getTime());
  platform::srand(t);
  platform::srand(t + static_cast<unsigned>(platform::rand()) + 1u);
  // Reseeded from the whole game second, timeSinceShield starts between 0 and 13.
  timeSinceShield = static_cast<float>(platform::rand() % 14);
  leftStepDone = rightStepDone = false;
  ragdollActive = false;
}

void BTGuardian::update() {
  // Resetting before the tick makes "idle" the request of every action that sets none.
  movementRequest = "idle";
  if (transform != nullptr && playerTransform != nullptr)
    playerDistance = transform->getDistanceXZTo(playerTransform->getPosition());
  // c is what chaseTicks becomes if this tick chases or turns to the player once; other outcomes
  // break the streak. Example: 10 before, a chase leaves 11 and the count goes on, an orbit leaves
  // 10 and it drops to 0.
  const int c = chaseTicks + 1;
  tick();
  // While the ragdoll is down its body, not the transform, gives the height hasFallenOff tests.
  if (ragdollActive && ragdoll != nullptr)
    lastY = ragdoll->getCharacterPosition().y;
  else if (transform != nullptr)
    lastY = transform->getPosition().y;
  if (chaseTicks > 0 && chaseTicks != c) chaseTicks = 0;
  if (!attackReady) attackCooldown += dt();
  // Forwarded only on a change, so the movement state is not restarted every frame.
  if (movement != nullptr && movement->getState() != movementRequest) movement->requestState(movementRequest);
  const std::string& action = getCurrentActionName();
  // timeSinceShield counts only without the shield and outside chase and rotateToPlayer.
  if (!shieldOn && action != "chase" && action != "rotateToPlayer") timeSinceShield += dt();
}

void BTGuardian::triggerNode(std::string name) {
  Ibtnode* node = findNode(name);
  // Only a decorator can be rearmed; anything else is logged once per name.
  if (node == nullptr || node->kind != BT_DECORATOR) {
    Log::errorOnce("guardiantrigger:" + name, "guardian: \"%s\" is no decorator of its tree; nothing is armed",
                   name.c_str());
    return;
  }
  auto* decorator = static_cast<btnodeDecorator*>(node);
  // With the flags cleared and the current node dropped, the next tick evaluates the tree afresh
  // and can enter this decorator again.
  decorator->done = false;
  decorator->runOnce = true;
  decorator->flag = false;
  decorator->filter = false;
  clearCurrentNode();
}

// --- Perception -------------------------------------------------------------------------

bool BTGuardian::isAwayFromGate() {
  return transform != nullptr && transform->getDistanceTo(gatePosition) > kGateReach;
}

bool BTGuardian::isPlayerInSight() {
  if (player == nullptr) return false;
  // A dead player frees this guardian's slot as a side effect of the sight check.
  if (!player->isAlive()) {
    player->releaseAttackerSlot(ownId());
    return false;
  }
  return playerDistance < sightRange && player->isVisible();
}

bool BTGuardian::isPlayerHidden() { return player != nullptr && !player->isVisible(); }

bool BTGuardian::isReactionPending() { return reactionPending; }

bool BTGuardian::mustStayBack() { return !holdsSlot() && playerDistance < kStayBackRange; }

bool BTGuardian::hasFallenOff() {
  // A missing or inactive controller counts as not standing.
  const bool standing = character != nullptr && character->isActive() && character->isOnGround();
  return !standing && lastY < kFallenBelow;
}

bool BTGuardian::holdsSlot() { return player != nullptr && player->hasAttacker(ownId()); }

bool BTGuardian::isNotFacingPlayer() {
  if (transform == nullptr || playerTransform == nullptr) return false;
  // turnAngle is also written by mustRotateByEnemy and read by rotateByEnemy; the later write
  // wins.
  turnAngle = transform->getAngleTo(playerTransform->getPosition());
  return turnAngle > kFacing || turnAngle < -kFacing;
}

bool BTGuardian::oneInNine() { return platform::rand() % 9 == 0; }

bool BTGuardian::canChase() { return playerDistance >= kAttackRange && hasGroundAhead(1); }

// Only a slot holder can chase too long; update keeps the streak.
bool BTGuardian::hasChasedTooLong() { return chaseTicks >= kChaseLimit && holdsSlot(); }

bool BTGuardian::mustGiveSlot() {
  const AIManager& ai = AIManager::get();
  // The holder gives its slot when another guardian has asked and no handover is already open.
  return holdsSlot() && ai.getAttackSlot("slotRequired") >= 0 && ai.getAttackSlot("givenSlot") < 0;
}

bool BTGuardian::mustRequestSlot() {
  // A guardian asks only with a reaction pending, no slot of its own, none free on the player, and
  // no request of its own already registered.
  return reactionPending && !holdsSlot() && player != nullptr && !player->hasFreeAttackerSlot() &&
         AIManager::get().getAttackSlot("slotRequired") != ownId();
}

bool BTGuardian::mustRotateByEnemy() {
  if (playerDistance > kStayBackRange || player == nullptr || transform == nullptr) return false;
  const int otherId = player->getNextAttacker(ownId());
  Entity* other = otherId >= 0 ? EntityManager::get().getEntityById(static_cast<unsigned>(otherId)) : nullptr;
  if (other == nullptr || other == owner_) return false;
  const Vector3& front = transform->getFront();
  // Clamped because rounding can push the dot product of two fronts past ±1, where acos gives NaN.
  const float cosine = std::max(-1.0f, std::min(1.0f, front.dot(other->getTransform()->getFront())));
  const float facingDifference = std::acos(cosine);
  AIManager& ai = AIManager::get();
  const int holder = ai.getAttackSlot("enemyRotate");
  const float a = transform->getAngleTo(other->getPosition());
  const float s = a >= 0.0f ? 1.0f : -1.0f;
  // Turned far enough apart, the rotation is over; the holder gives up "enemyRotate" only once a
  // sweep two units from its position along the turned front meets nothing.
  if (facingDifference > sideStepDegrees * kDegToRad) {
    Vector3 d = front;
    d.rotateY(facingDifference);
    const Vector3 from = transform->getPosition();
    SweepHit hit;
    if (!sphereCastHit(from, from - d * (2.0f * s), 2, &hit, 0.2f) && holder == ownId())
      ai.attackSlots["enemyRotate"] = -1;
    return false;
  }
  // Example: sideStepDegrees 99 (1.728 rad), fronts 60 degrees (1.047 rad) apart and the other at
  // +0.4: the guardian claims "enemyRotate" and turnAngle becomes -1.047, so rotateByEnemy orbits
  // right.
  if (holder < 0 || holder == ownId()) {
    ai.claimAttackSlot("enemyRotate", ownId());
    // Facing exactly alike (the arena's statues wake so) leaves no angle to carry the side:
    // the smallest one still turns the holder away from the other rather than always to its left.
    turnAngle = -s * std::max(facingDifference, 1e-6f);
    return true;
  }
  return false;
}

bool BTGuardian::canAttack() {
  // The cooldown is turned back into readiness only here, when canAttack is asked.
  if (attackCooldown > kCooldown) attackReady = true;
  const bool ground = hasGroundAhead(1);
  const bool switchOn = AIManager::get().enemyAttack;
  const bool held = holdsSlot();
  if (!(ground && attackReady && held)) return false;
  // isNotFacingPlayer also refreshes turnAngle for the turns that follow.
  if (isNotFacingPlayer()) return false;
  return switchOn && playerDistance < kAttackRange;
}

bool BTGuardian::hasGroundAhead(int direction) {
  if (transform == nullptr) return false;
  Vector3 front = transform->getFront();
  front.normalize();
  const Vector3 p = transform->getPosition() + front * (kGroundProbeAhead * static_cast<float>(direction)) +
                    Vector3(0.0f, 0.5f, 0.0f);
  // Ground counts when the height lies within 1 either way and a ground name was found; direction
  // 1 probes ahead, -1 behind.
  const float h = heightAboveGround(p, groundName_);
  return std::fabs(h) < 1.0f && !groundName_.empty();
}

void BTGuardian::turnTowards(const Vector3& point) {
  if (transform == nullptr || character == nullptr) return;
  const float step = turnSpeed * dt();
  const float a = transform->getAngleTo(point);
  const float s = a >= 0.0f ? 1.0f : -1.0f;
  // The step is capped at the remaining angle so the turn never overshoots: turnSpeed 3.5 at dt
  // 0.02 allows 0.07, and with 0.05 left it turns just 0.05.
  character->rotateYaw(s * std::min(step, std::fabs(a)));
}

void BTGuardian::playSteps(float t, const char* animationName) {
  for (const StepWindow& w : kSteps) {
    // Only the row of the named animation matters; a name not in kSteps plays no step.
    if (std::strcmp(animationName, w.name) != 0) continue;
    const bool left = !leftStepDone && inWindow(t, w.leftFrom, w.leftTo, w.leftLateFrom);
    const bool right = !left && !rightStepDone && inWindow(t, w.rightFrom, w.rightTo, w.rightLateFrom);
    if (!left && !right) return;
    if (transform != nullptr)
      ParticleSystemManager::get().spawnGroup("step_dust", true, transform->getPosition(), kIdentity);
    if (steps != nullptr) {
      if (left)
        steps->playLeftStep();
      else
        steps->playRightStep();
    }
    // Each footfall clears the other foot's flag, so the feet alternate and each window fires
    // once: run's left fires at t 0.05, nothing at 0.07, the right at 0.7, the left again next
    // cycle.
    leftStepDone = left;
    rightStepDone = right;
    return;
  }
}

// --- Slots ------------------------------------------------------------------------------

void BTGuardian::takeSlot() {
  if (player == nullptr) return;
  // A guardian already holding a slot skips the take; failing to take one leaves the side-step
  // angle as it was.
  if (!holdsSlot() && !player->takeAttackerSlot(ownId())) return;
  // mustRotateByEnemy may claim "enemyRotate" as part of this.
  if (movement != nullptr) movement->sideStepAngle = mustRotateByEnemy() ? sideStepDegrees * kDegToRad : 0.0f;
}

int BTGuardian::requestSlot() {
  playCycle("idleWar");
  // The request waits in the shared slot until a holder's giveSlot answers it.
  AIManager::get().claimAttackSlot("slotRequired", ownId());
  return 1;
}

int BTGuardian::giveSlot() {
  playCycle("idleWar");
  AIManager& ai = AIManager::get();
  const int s = ai.getAttackSlot("slotRequired");
  // Only a request by another guardian is served: the slot is freed on the player and the giver's
  // id marks the handover as open.
  if (s >= 0 && s != ownId()) {
    if (player != nullptr) player->releaseAttackerSlot(ownId());
    ai.claimAttackSlot("givenSlot", ownId());
  }
  return 1;
}

int BTGuardian::getSlot() {
  playCycle("idleWar");
  AIManager& ai = AIManager::get();
  const bool held = holdsSlot();
  // While a handover is open only the requester takes the freed slot, and once it holds it clears
  // both shared slots; the others just turn to the player.
  if (!held && ai.getAttackSlot("givenSlot") >= 0) {
    if (ai.getAttackSlot("slotRequired") == ownId()) {
      takeSlot();
      if (holdsSlot()) {
        ai.attackSlots["slotRequired"] = -1;
        ai.attackSlots["givenSlot"] = -1;
      }
    }
  } else {
    takeSlot();
  }
  if (playerTransform != nullptr) turnTowards(playerTransform->getPosition());
  return 1;
}

int BTGuardian::freeSlot() {
  playCycle("idleWar");
  if (holdsSlot()) player->releaseAttackerSlot(ownId());
  return 1;
}

// --- Movement ---------------------------------------------------------------------------

int BTGuardian::waitOnWakeUp() {
  actionTimer += dt();
  if (actionTimer < kWakeUpPause) return 0;
  actionTimer = 0.0f;
  return 1;
}

int BTGuardian::playIdleWar() {
  playCycle("idleWar");
  return 1;
}

int BTGuardian::rotateToPlayer() {
  // A run already in progress keeps its footsteps; otherwise the guardian turns with the orbit
  // cycle. These frames count toward the chase streak.
  if (animation != nullptr && !animation->isCycleActive("run")) {
    playCycle("orbitL");
    playSteps(animationTime("orbitL"), "orbitL");
  } else {
    playSteps(animationTime("run"), "run");
  }
  ++chaseTicks;
  movementRequest = "rotateToPlayer";
  return 1;
}

int BTGuardian::chase() {
  ++chaseTicks;
  // Chasing drops a raised shield's cycle with a shieldOff action.
  if (animation != nullptr && animation->isCycleActive("shield")) {
    animation->playAction("shieldOff", false, 0.0f);
    animation->clearCycle("shield");
  }
  playCycle("run");
  playSteps(animationTime("run"), "run");
  movementRequest = "run";
  return 1;
}

int BTGuardian::endMove(bool replay) {
  // The step flags are cleared so the next movement starts with both feet free.
  leftStepDone = rightStepDone = false;
  if (replay && steps != nullptr) steps->playReposition();
  return 1;
}

int BTGuardian::stayFacingPlayer() {
  actionTimer += dt();
  const float a = transform != nullptr && playerTransform != nullptr
                      ? transform->getAngleTo(playerTransform->getPosition())
                      : 0.0f;
  // More than 0.5 rad off the player it orbits to face him, otherwise it stands; after
  // moveDuration the attack cooldown restarts.
  if (a > kStayFacing || a < -kStayFacing) {
    playCycle("orbitL");
    playSteps(animationTime("orbitL"), "orbitL");
    movementRequest = "rotateToPlayer";
  } else {
    playCycle("idleWar");
    movementRequest = "idle";
  }
  if (actionTimer <= moveDuration) return 0;
  attackReady = false;
  actionTimer = 0.0f;
  attackCooldown = 0.0f;
  return 1;
}

int BTGuardian::setRandomTime() {
  playCycle("idleWar");
  const unsigned t = static_cast<unsigned>(GameTimer::get().getTime());
  // Every call within the same game second reseeds identically and so draws the same moveDuration.
  platform::srand(t);
  const unsigned s = static_cast<unsigned>(platform::rand()) + static_cast<unsigned>(platform::rand());
  platform::srand(t + s);
  moveDuration = 1.0f + static_cast<float>(platform::rand()) / 32767.0f;
  return 1;
}

int BTGuardian::orbit(const char* cycle, const char* request) {
  playCycle(cycle);
  const float t = animationTime(cycle);
  playSteps(t, cycle);
  // Between the two footfalls the feet are in the air: the body holds still there.
  movementRequest = (t >= 0.53f && t <= 0.76f) ? "idle" : request;
  actionTimer += dt();
  // Each orbit ends after moveDuration and restarts the attack cooldown.
  if (actionTimer <= moveDuration) return 0;
  actionTimer = 0.0f;
  attackReady = false;
  attackCooldown = 0.0f;
  return endMove(true);
}

int BTGuardian::orbitLeft() { return orbit("orbitL", "orbitLeft"); }

int BTGuardian::orbitRight() { return orbit("orbitR", "orbitRight"); }

int BTGuardian::runAway() {
  playCycle("backwards");
  // Without ground behind, the request stays "idle" and the backward cycle plays on the spot; the
  // guardian keeps backing off until it is kStayBackRange from the player.
  if (hasGroundAhead(-1)) movementRequest = "runBack";
  if (playerDistance < kStayBackRange) {
    playSteps(animationTime("backwards"), "backwards");
    return 0;
  }
  attackCooldown = 0.0f;
  attackReady = false;
  return endMove(true);
}

int BTGuardian::moveForward() {
  // No ground ahead ends the move at once.
  if (!hasGroundAhead(1)) return endMove(true);
  if (animation != nullptr && animation->isCycleActive("shield")) {
    animation->playAction("shieldOff", false, 0.0f);
    animation->clearCycle("shield");
    shieldOn = false;
  }
  playCycle("run");
  movementRequest = "run";
  playSteps(animationTime("run"), "run");
  actionTimer += dt();
  if (actionTimer <= moveDuration) return 0;
  actionTimer = 0.0f;
  return endMove(true);
}

int BTGuardian::rotateInPlace(const char* cycle, float sign) {
  shieldOn = false;
  playCycle(cycle);
  playSteps(animationTime(cycle), cycle);
  actionTimer += dt();
  // The yaw rate is turnSpeed scaled by kWanderTurn: 3.5 × 0.698 ≈ 2.44 rad/s, negative for the
  // left turn.
  if (character != nullptr) character->rotateYaw(sign * turnSpeed * dt() * kWanderTurn);
  if (actionTimer <= moveDuration) return 0;
  actionTimer = 0.0f;
  return endMove(true);
}

int BTGuardian::rotateLeft() { return rotateInPlace("orbitL", -1.0f); }

int BTGuardian::rotateRight() { return rotateInPlace("orbitR", 1.0f); }

int BTGuardian::rotateByEnemy() {
  shieldOn = false;
  // A turnAngle of 0 or more orbits left; the action finishes every tick, so the tree decides
  // again each frame.
  const bool left = turnAngle >= 0.0f;
  const char* cycle = left ? "orbitL" : "orbitR";
  movementRequest = left ? "orbitLeft" : "orbitRight";
  playCycle(cycle);
  const float t = animationTime(cycle);
  playSteps(t, cycle);
  if (t >= 0.53f && t <= 0.76f) movementRequest = "idle";
  return 1;
}

int BTGuardian::waitBeforeReturn() {
  playCycle("idleWar");
  // Spotting the player ends the wait at once; otherwise kReturnWait must pass.
  if (isPlayerInSight()) {
    actionTimer = 0.0f;
    return 1;
  }
  actionTimer += dt();
  if (actionTimer < kReturnWait) return 0;
  actionTimer = 0.0f;
  return 1;
}

int BTGuardian::rotateToGate() {
  playCycle("run");
  turnTowards(gatePosition);
  // Done within 0.01 rad of facing the gate.
  return transform != nullptr && std::fabs(transform->getAngleTo(gatePosition)) < kAligned ? 1 : 0;
}

int BTGuardian::moveToGate() {
  playCycle("run");
  if (hasGroundAhead(1)) movementRequest = "run";
  // Done within 0.3 of the gate, or as soon as the player comes into sight.
  if (transform != nullptr && transform->getDistanceTo(gatePosition) < kGateArrived) return 1;
  return isPlayerInSight() ? 1 : 0;
}

int BTGuardian::rotateToInitialFront() {
  playCycle("run");
  if (transform == nullptr) return 1;
  // Aims at a point 2 ahead along the front stored at init, restoring the post's facing.
  const Vector3 ahead = transform->getPosition() + gateFront * 2.0f;
  turnTowards(ahead);
  return std::fabs(transform->getAngleTo(ahead)) < kAligned ? 1 : 0;
}
