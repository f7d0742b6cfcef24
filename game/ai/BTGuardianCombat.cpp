// The fighting half of the guardian: the tree, the hits it takes, the shield,
// its attacks, the ragdoll fall and its death.
#include <cmath>
#include <typeinfo>

#include <boost/any.hpp>

#include "game/ai/AIManager.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/BTGuardian.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/animation/AnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/effects/DemoRenderManager.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/sound/SoundComp.h"
#include "platform/base/Random.h"

namespace {
// Front and back are split at a quarter turn: isFrontHit calls a hit frontal when the damage
// direction lies more than this many radians from the guardian's front.
constexpr float kHalfPi = 1.5707964f;
// Seconds the animation is held by pauseAnimation on a low or high hit; ragdoll hits are not held.
constexpr float kHitPause = 0.15f;
// A raised shield is lowered once shieldTime, which defense() adds the frame time to, passes 6
// seconds (strictly more).
constexpr float kShieldHold = 6.0f;
// The shield comes up again only when timeSinceShield exceeds 10 seconds; raiseShield sets it back
// to zero.
constexpr float kShieldDue = 10.0f;
// endRagdoll and endDeath count actionTimer past this before calling die().
constexpr float kLastBreath = 3.0f;   // seconds a dead or unrecovered body lies before it goes
// Height under which dying() stops waiting for the ragdoll to settle when the body is off its
// feet.
constexpr float kBodyFallenBelow = -2.0f;
constexpr float kRagdollFadeOut = 0.8f;  // back to stone while thrown
// Seconds of the fade back in when the body recovers from a ragdoll fall.
constexpr float kRecoveryFadeIn = 1.5f;

// Message values come from other components and scripts: a value of an unexpected
// type reads as the default instead of throwing out of the frame.
int readInt(const EventParams& p, const char* key, int def) {
  // A missing key gives the default without touching the value.
  const auto it = p.find(key);
  if (it == p.end()) return def;
  if (it->second.type() == typeid(int)) return boost::any_cast<int>(it->second);
  // A float is cut towards zero, so 12.7 reads as 12 and -0.5 as 0.
  if (it->second.type() == typeid(float)) return static_cast<int>(boost::any_cast<float>(it->second));
  return def;
}

// A missing key and a value that is not a bool both read as false.
bool readBool(const EventParams& p, const char* key) {
  const auto it = p.find(key);
  return it != p.end() && it->second.type() == typeid(bool) && boost::any_cast<bool>(it->second);
}

// A missing or mistyped vector reads as zero, so a hit without "force" throws the ragdoll with a
// zero force.
Vector3 readVector(const EventParams& p, const char* key) {
  const auto it = p.find(key);
  if (it == p.end() || it->second.type() != typeid(Vector3)) return Vector3(0, 0, 0);
  return boost::any_cast<Vector3>(it->second);
}

// Only these four names are blows. The impact names that impact() stores in attackName are not
// blows, so onMessage never stops an impact reaction through stopAttack.
bool isAttack(const std::string& name) {
  return name == "belly" || name == "claws" || name == "shieldAttack" || name == "doubleAttack";
}

// Identity rotation for the block particles, which spawn at the contact point without a turn of
// their own.
const D3DXQUATERNION kUnrotated(0, 0, 0, 1);
}  // namespace

// --- The tree ---------------------------------------------------------------------------

namespace {
using Condition = bool (BTGuardian::*)();
using Action = int (BTGuardian::*)();
// Picks which bt builder call creates the row: the root, an ordinary child, a child of a random
// node with a weight, or a decorator with its flags.
enum RowKind { kRoot, kPlain, kWeighted, kDecorator };

// One node of the tree. kind is the bt node type (random, sequence, priority, action, decorator);
// row says how the node is attached to its parent.
struct Row {
  const char* name;
  int kind;
  const char* parent;
  Condition condition;
  Action action;
  RowKind row;
  int weight;        // kWeighted
  bool flags[4];     // kDecorator: done, runOnce, third, filter
};

// Short aliases so each row of the table fits on one line.
constexpr int R = BT_RANDOM, S = BT_SEQUENCE, P = BT_PRIORITY, A = BT_ACTION, D = BT_DECORATOR;
using G = BTGuardian;

// In evaluation order: a priority node tries its children from the top.
const Row kTree[] = {
    {"root", P, nullptr, nullptr, nullptr, kRoot, 0, {}},
    {"wakeUp", D, "root", nullptr, nullptr, kDecorator, 0, {false, true, false, false}},
    {"waitOnWakeUp", A, "wakeUp", nullptr, &G::waitOnWakeUp, kPlain, 0, {}},
    {"activateRagdoll", D, "root", nullptr, nullptr, kDecorator, 0, {true, false, false, false}},
    {"ragdollSeq", S, "activateRagdoll", nullptr, nullptr, kPlain, 0, {}},
    {"recoveryRagdoll", A, "ragdollSeq", nullptr, &G::recoveryRagdoll, kPlain, 0, {}},
    {"endRagdoll", A, "ragdollSeq", nullptr, &G::endRagdoll, kPlain, 0, {}},
    {"processImpact", D, "root", nullptr, nullptr, kDecorator, 0, {true, false, false, false}},
    {"deadOrImpact", P, "processImpact", nullptr, nullptr, kPlain, 0, {}},
    {"death", S, "deadOrImpact", &G::isLethalHit, nullptr, kPlain, 0, {}},
    {"startDeath", A, "death", nullptr, &G::startDeath, kPlain, 0, {}},
    {"dying", A, "death", nullptr, &G::dying, kPlain, 0, {}},
    {"endDeath", A, "death", nullptr, &G::endDeath, kPlain, 0, {}},
    {"impact", S, "deadOrImpact", nullptr, nullptr, kPlain, 0, {}},
    {"processDamage", A, "impact", nullptr, &G::processDamage, kPlain, 0, {}},
    {"impactDamage", P, "impact", nullptr, nullptr, kPlain, 0, {}},
    {"sideLowImpact", P, "impactDamage", &G::isLowHit, nullptr, kPlain, 0, {}},
    {"lowFrontImpact", A, "sideLowImpact", &G::isFrontHit, &G::lowFrontImpact, kPlain, 0, {}},
    {"lowBackImpact", A, "sideLowImpact", nullptr, &G::lowBackImpact, kPlain, 0, {}},
    {"sideHighImpact", P, "impactDamage", &G::isHighHit, nullptr, kPlain, 0, {}},
    {"highFrontImpact", A, "sideHighImpact", &G::isFrontHit, &G::highFrontImpact, kPlain, 0, {}},
    {"highBackImpact", A, "sideHighImpact", nullptr, &G::highBackImpact, kPlain, 0, {}},
    {"ragdollImpactSeq", S, "impactDamage", &G::isRagdollHit, nullptr, kPlain, 0, {}},
    {"activeRagdoll", A, "ragdollImpactSeq", nullptr, &G::activeRagdoll, kPlain, 0, {}},
    {"wiatingRagdollRecovery", A, "ragdollImpactSeq", nullptr, &G::waitRagdollRecovery, kPlain, 0, {}},
    {"pauseAnimation", A, "impact", nullptr, &G::pauseAnimation, kPlain, 0, {}},
    {"impactAnimation", A, "impact", nullptr, &G::impactAnimation, kPlain, 0, {}},
    {"rotateToImpact", A, "impact", nullptr, &G::rotateToImpact, kPlain, 0, {}},
    {"dieFalling", A, "root", &G::hasFallenOff, &G::endDeath, kPlain, 0, {}},
    {"requestSlot", A, "root", &G::mustRequestSlot, &G::requestSlot, kPlain, 0, {}},
    {"attackOrChase", P, "root", &G::isPlayerInSight, nullptr, kPlain, 0, {}},
    {"giveSlot", A, "attackOrChase", &G::mustGiveSlot, &G::giveSlot, kPlain, 0, {}},
    {"rotateByEnemy", A, "attackOrChase", &G::mustRotateByEnemy, &G::rotateByEnemy, kPlain, 0, {}},
    {"attackOrRotate", P, "attackOrChase", &G::canAttack, nullptr, kPlain, 0, {}},
    {"removeShieldOrAttack", P, "attackOrRotate", &G::isShieldOn, nullptr, kPlain, 0, {}},
    {"shieldOff", A, "removeShieldOrAttack", &G::isShieldTimeOver, &G::lowerShield, kPlain, 0, {}},
    {"selectAttackOrDefense", R, "removeShieldOrAttack", nullptr, nullptr, kPlain, 0, {}},
    {"defense", A, "selectAttackOrDefense", nullptr, &G::defense, kWeighted, 90, {}},
    {"shieldAttack", S, "selectAttackOrDefense", nullptr, nullptr, kWeighted, 10, {}},
    {"shieldHit", A, "shieldAttack", nullptr, &G::shieldHit, kPlain, 0, {}},
    {"fightingShield", A, "shieldAttack", nullptr, &G::followAttack, kPlain, 0, {}},
    {"shieldEnd", A, "shieldAttack", nullptr, &G::finishAttack, kPlain, 0, {}},
    {"shieldOnOrAttack", P, "attackOrRotate", nullptr, nullptr, kPlain, 0, {}},
    {"shieldOn", A, "shieldOnOrAttack", &G::isShieldDue, &G::raiseShield, kPlain, 0, {}},
    {"nearAttack", S, "shieldOnOrAttack", nullptr, nullptr, kPlain, 0, {}},
    {"selectCloseAttack", R, "nearAttack", nullptr, nullptr, kPlain, 0, {}},
    {"clawsAttack", A, "selectCloseAttack", nullptr, &G::clawsAttack, kWeighted, 50, {}},
    {"punchAttack", A, "selectCloseAttack", nullptr, &G::doubleAttack, kWeighted, 20, {}},
    {"bellyAttack", A, "selectCloseAttack", nullptr, &G::bellyAttack, kWeighted, 30, {}},
    {"fightingNear", A, "nearAttack", nullptr, &G::followAttack, kPlain, 0, {}},
    {"fightingNearEnd", A, "nearAttack", nullptr, &G::finishAttack, kPlain, 0, {}},
    {"stayBack", S, "attackOrChase", &G::mustStayBack, nullptr, kPlain, 0, {}},
    {"getSlot", A, "stayBack", nullptr, &G::getSlot, kPlain, 0, {}},
    {"getMovementTime", A, "stayBack", nullptr, &G::setRandomTime, kPlain, 0, {}},
    {"moveBackOrOrbit", P, "stayBack", nullptr, nullptr, kPlain, 0, {}},
    {"selectOrbitSide", R, "moveBackOrOrbit", &G::oneInNine, nullptr, kPlain, 0, {}},
    {"orbitLeft", A, "selectOrbitSide", nullptr, &G::orbitLeft, kWeighted, 20, {}},
    {"orbitRight", A, "selectOrbitSide", nullptr, &G::orbitRight, kWeighted, 20, {}},
    {"idleStay", A, "selectOrbitSide", nullptr, &G::stayFacingPlayer, kWeighted, 40, {}},
    {"runAway", A, "selectOrbitSide", nullptr, &G::runAway, kWeighted, 20, {}},
    {"freeSlotOnChase", A, "attackOrChase", &G::hasChasedTooLong, &G::freeSlot, kPlain, 0, {}},
    {"rotateToPlayer", A, "attackOrChase", &G::isNotFacingPlayer, &G::rotateToPlayer, kPlain, 0, {}},
    {"chase", A, "attackOrChase", &G::canChase, &G::chase, kPlain, 0, {}},
    {"idleWar", A, "attackOrChase", nullptr, &G::playIdleWar, kPlain, 0, {}},
    {"attackOrNothing", P, "root", &G::isPlayerHidden, nullptr, kPlain, 0, {}},
    {"attackReactionSeq", S, "attackOrNothing", &G::isReactionPending, nullptr, kPlain, 0, {}},
    {"rotateToImpactOnReaction", A, "attackReactionSeq", nullptr, &G::rotateToImpact, kPlain, 0, {}},
    {"attackRandom", R, "attackReactionSeq", nullptr, nullptr, kPlain, 0, {}},
    {"attack_A", A, "attackRandom", nullptr, &G::clawsAttack, kWeighted, 40, {}},
    {"attack_B", A, "attackRandom", nullptr, &G::doubleAttack, kWeighted, 20, {}},
    {"attack_C", A, "attackRandom", nullptr, &G::bellyAttack, kWeighted, 20, {}},
    {"fightingReaction", A, "attackReactionSeq", nullptr, &G::followAttack, kPlain, 0, {}},
    {"fightingReactionEnd", A, "attackReactionSeq", nullptr, &G::finishAttack, kPlain, 0, {}},
    {"resetReactionParams", A, "attackReactionSeq", nullptr, &G::resetReactionParams, kPlain, 0, {}},
    {"randomMoveSeq", S, "attackOrNothing", nullptr, nullptr, kPlain, 0, {}},
    {"setRandomTime", A, "randomMoveSeq", nullptr, &G::setRandomTime, kPlain, 0, {}},
    {"moveRandom", R, "randomMoveSeq", nullptr, nullptr, kPlain, 0, {}},
    {"move", A, "moveRandom", nullptr, &G::moveForward, kWeighted, 20, {}},
    {"rotateLeft", A, "moveRandom", nullptr, &G::rotateLeft, kWeighted, 20, {}},
    {"rotateRight", A, "moveRandom", nullptr, &G::rotateRight, kWeighted, 20, {}},
    {"stay", A, "moveRandom", nullptr, &G::stayFacingPlayer, kWeighted, 40, {}},
    {"returnToGate", P, "root", &G::isAwayFromGate, nullptr, kPlain, 0, {}},
    {"freeSlot", A, "returnToGate", &G::holdsSlot, &G::freeSlot, kPlain, 0, {}},
    {"goToGate", S, "returnToGate", nullptr, nullptr, kPlain, 0, {}},
    {"wait", A, "goToGate", nullptr, &G::waitBeforeReturn, kPlain, 0, {}},
    {"rotateToGate", A, "goToGate", nullptr, &G::rotateToGate, kPlain, 0, {}},
    {"moveToGate", A, "goToGate", nullptr, &G::moveToGate, kPlain, 0, {}},
    {"rotateToInitialFront", A, "goToGate", nullptr, &G::rotateToInitialFront, kPlain, 0, {}},
    {"idle", A, "root", nullptr, &G::playIdleWar, kPlain, 0, {}},
};
}  // namespace

// The base createTree runs first, then the rows are added in table order. Every parent stands
// above its children in kTree, and siblings are added in the order they are tried.
void BTGuardian::createTree(std::string name) {
  bt::createTree(name);
  for (const Row& r : kTree) {
    // A row without a condition or action passes a default-constructed one.
    btcondition condition = r.condition ? makeCondition(r.condition) : btcondition();
    btaction action = r.action ? makeAction(r.action) : btaction();
    switch (r.row) {
      case kRoot:
        createRoot(r.name, r.kind, std::move(condition), std::move(action));
        break;
      case kPlain:
        addChild(r.parent, r.name, r.kind, std::move(condition), std::move(action));
        break;
      case kWeighted:
        addWeightedChild(r.parent, r.name, r.kind, std::move(condition), std::move(action), r.weight);
        break;
      case kDecorator:
        // The four flags go over in the order the Row field names them. Only wakeUp starts with
        // runOnce set; activateRagdoll and processImpact start with done set until triggerNode
        // arms them.
        addDecoratorChild(r.parent, r.name, r.kind, std::move(condition), std::move(action), r.flags[0], r.flags[1],
                          r.flags[2], r.flags[3]);
        break;
    }
  }
}

// --- Hits -------------------------------------------------------------------------------

bool BTGuardian::onMessage(std::string name, EventParams* params) {
  Log::dbg("Impact received\n");
  // The error key carries the message name, so each unknown message has a key of its own.
  if (name != "processImpact") {
    Log::errorOnce("guardianmessage:" + name, "guardian: message \"%s\" is not understood; ignored", name.c_str());
    return false;
  }
  // A null parameter set reads as an empty one, so every value below takes its default.
  static const EventParams kNone;
  const EventParams& p = params != nullptr ? *params : kNone;
  const bool isUnlock = readBool(p, "isUnlockType");
  // The type is read before the guards because the attackBlocked guard needs it to let ragdoll
  // hits through.
  damageType = readInt(p, "damageType", -1);
  // While a ragdoll hit is pending, every hit is refused. The flag is set below and cleared by
  // rotateToImpact, endRagdoll and finishAttack.
  if (ragdollHitPending) return false;
  // Past the blow's time_start_blocked, only a ragdoll hit (type 3) gets through; the shield is
  // not looked at on this path.
  if (attackBlocked) {
    if (damageType != 3) return false;
  } else if (shieldOn && !isUnlock) {
    if (animation != nullptr) animation->playAction("block", false, 0.0f);
    ParticleSystemManager::get().spawnGroup("bloq_impact", true, readVector(p, "contactPos"), kUnrotated);
    return false;
  }
  // A hit without "damage" takes no life but still plays its reaction.
  pendingDamage = readInt(p, "damage", 0);
  damageDir = readVector(p, "damageDir");
  impactForce = readVector(p, "force");
  // This arms the "processImpact" decorator and restarts the tree, so the impact branch runs on
  // the next tick ahead of everything except waking up and ragdoll recovery.
  triggerNode(name);
  // A blow in progress is dropped together with its colliders and trails, so a hit guardian cannot
  // keep striking.
  if (isAttack(attackName)) stopAttack();
  // An unlock hit breaks the shield. shieldTime is zeroed so the next raise counts its hold from
  // the start.
  if (shieldOn && isUnlock) {
    shieldTime = 0.0f;
    shieldOn = false;
    if (animation != nullptr) {
      animation->clearCycle("shield");
      animation->playAction("shieldOff", false, 0.0f);
    }
  }
  // This is set only after the hit is accepted, so the ragdoll hit itself is taken and every hit
  // after it is refused.
  if (damageType == 3) ragdollHitPending = true;
  return true;
}

void BTGuardian::stopAttack() {
  if (animation != nullptr) animation->stopAction(attackName, 0.0f);
  // An abandoned blow takes its hit colliders and trails with it: none may keep
  // following the hand, and the next attack starts from clean records.
  if (attacks != nullptr) {
    attacks->resetColliders(attackName);
    attacks->resetSteles(attackName);
  }
}

// The test runs before processDamage subtracts: with life 20 and damage 20, 20 - 20 = 0 <= 0 is
// lethal. The death branch is tried first, so a lethal hit never reaches processDamage.
bool BTGuardian::isLethalHit() { return life - static_cast<float>(pendingDamage) <= 0.0f; }

// Any type other than high (2) and ragdoll (3) is taken as a low blow, so a hit of an
// unknown type still plays a reaction instead of leaving the tree stuck on no branch.
bool BTGuardian::isLowHit() { return damageType != 2 && damageType != 3; }

bool BTGuardian::isHighHit() { return damageType == 2; }

bool BTGuardian::isRagdollHit() { return damageType == 3; }

// Without a transform, every hit counts as a back hit.
bool BTGuardian::isFrontHit() {
  if (transform == nullptr) return false;
  // damageDir is added to the own position to give a point to measure the angle to; more than 90
  // degrees from the front is frontal.
  return std::fabs(transform->getAngleTo(transform->getPosition() + damageDir)) > kHalfPi;
}

bool BTGuardian::isShieldOn() { return shieldOn; }

bool BTGuardian::isShieldTimeOver() { return shieldTime > kShieldHold; }

bool BTGuardian::isShieldDue() { return timeSinceShield > kShieldDue; }

// Runs only for hits that isLethalHit let past, so life stays above zero here.
int BTGuardian::processDamage() {
  life -= static_cast<float>(pendingDamage);
  pendingDamage = 0;
  return 1;
}

// The impact name goes into attackName so that impactAnimation waits on that action.
int BTGuardian::impact(const char* name) {
  if (animation != nullptr) animation->restartAction(name);
  attackName = name;
  return 1;
}

int BTGuardian::lowFrontImpact() { return impact("lowFrontImpact"); }

int BTGuardian::lowBackImpact() { return impact("lowBackImpact"); }

int BTGuardian::highFrontImpact() { return impact("highFrontImpact"); }

int BTGuardian::highBackImpact() { return impact("highBackImpact"); }

int BTGuardian::pauseAnimation() {
  // Ragdoll hits skip the hold, since the body is handed to the ragdoll instead.
  if (damageType != 3 && animation != nullptr) animation->holdFor(kHitPause);
  return 1;
}

// Returns 0 while the impact plays. attackBlocked is cleared as soon as it stops playing, and the
// node finishes only once the action reports finished.
int BTGuardian::impactAnimation() {
  if (damageType == 3) return 1;
  if (animation == nullptr) return 1;
  if (animation->isActionPlaying(attackName)) return 0;
  attackBlocked = false;
  return animation->isActionFinished(attackName) ? 1 : 0;
}

// A ragdoll hit passes straight through. Otherwise one call is enough: the orbit cycle plays and
// the turn itself is left to the movement component through "rotateToPlayer". reactionPending lets
// attackReactionSeq answer the hit, and clearing ragdollHitPending lets hits in again.
int BTGuardian::rotateToImpact() {
  if (damageType == 3) return 1;
  playCycle("orbitL");
  playSteps(animationTime("orbitL"), "orbitL");
  movementRequest = "rotateToPlayer";
  ragdollHitPending = false;
  reactionPending = true;
  return 1;
}

// The entity is the target. Only the dying and dead events carry the group as "origin"; the
// ragdoll event does not.
void BTGuardian::sendEnemyEvent(const std::string& name, bool withGroup) {
  Event event(name);
  event.params["target"] = owner_;
  if (withGroup) event.params["origin"] = groupName;
  EventDispatcher::get().sendEvent(event);
}

// --- Ragdoll and death ------------------------------------------------------------------

int BTGuardian::activeRagdoll() {
  // impactForce comes from the hit's "force" and throws the body in that direction.
  ragdollActive = true;
  if (ragdoll != nullptr) ragdoll->activateRagdoll(impactForce);
  if (owner_ != nullptr) DemoRenderManager::get().fadeOutEnemy(owner_->getName(), kRagdollFadeOut);
  sendEnemyEvent(EventNames::ENEMY_ON_RAGDOLL, false);
  return 1;
}

// Keeps the ragdoll sequence running until hasFallenOff reports true.
int BTGuardian::waitRagdollRecovery() { return hasFallenOff() ? 1 : 0; }

int BTGuardian::recoveryRagdoll() {
  if (owner_ != nullptr) DemoRenderManager::get().fadeInEnemy(owner_->getName(), kRecoveryFadeIn);
  if (sounds != nullptr) sounds->playSound("wakeUp", false);
  // Starts the 3-second count that endRagdoll allows for the recovery.
  actionTimer = 0.0f;
  return 1;
}

void BTGuardian::die() {
  // Disabling the entity takes the guardian out of play; the ragdoll is switched off as well, and
  // ENEMY_DEAD goes out with the group.
  if (owner_ != nullptr) owner_->disable();
  actionTimer = 0.0f;
  if (ragdoll != nullptr) ragdoll->disableRagdoll();
  Log::dbg("enemy dead\n");
  sendEnemyEvent(EventNames::ENEMY_DEAD, true);
}

int BTGuardian::endRagdoll() {
  // A finished recovery returns the guardian to the fight with a reaction pending, so it turns and
  // strikes back.
  if (ragdoll != nullptr && ragdoll->isRecoveryFinished()) {
    ragdollHitPending = false;
    impactForce = Vector3(0, 0, 0);
    reactionPending = true;
    ragdollActive = false;
    return 1;
  }
  // Otherwise the body gets a little over 3 seconds: at 1/60 s a frame, about 181 calls before it
  // dies.
  actionTimer += dt();
  if (actionTimer <= kLastBreath) return 0;
  die();
  return 1;
}

int BTGuardian::startDeath() {
  life = 0.0f;
  sendEnemyEvent(EventNames::ENEMY_START_DYING, true);
  if (ragdoll != nullptr) ragdoll->activateRagdoll(impactForce);
  ragdollActive = true;
  // The generator is reseeded from the game time on every death, and rand() % 3 picks one of the
  // three death sounds.
  platform::srand(static_cast<unsigned>(GameTimer::get().getTime()));
  if (sounds != nullptr) sounds->playSound(deathSounds[platform::rand() % 3], false);
  return 1;
}

int BTGuardian::dying() {
  // A body that is off its feet and already below -2 finishes at once; there is no ragdoll rest to
  // wait for.
  const bool standing = character != nullptr && character->isActive() && character->isOnGround();
  if (!standing && lastY < kBodyFallenBelow) return 1;
  if (ragdoll != nullptr && !ragdoll->isRagdollAtRest()) return 0;
  if (owner_ != nullptr) DemoRenderManager::get().setEnemyMode(owner_->getName(), true);
  // Zeroed so endDeath counts its 3 seconds from the moment the body is at rest.
  actionTimer = 0.0f;
  return 1;
}

// Also the action of "dieFalling", reached straight from the root, so life is forced to zero here
// as well.
int BTGuardian::endDeath() {
  life = 0.0f;
  actionTimer += dt();
  if (actionTimer <= kLastBreath) return 0;
  die();
  return 1;
}

// --- Shield and attacks -----------------------------------------------------------------

int BTGuardian::lowerShield() {
  if (animation != nullptr) {
    animation->clearCycle("shield");
    animation->restartAction("shieldOff");
  }
  // Only shieldTime is reset; timeSinceShield keeps running, so isShieldDue governs when the
  // shield comes up again.
  shieldTime = 0.0f;
  shieldOn = false;
  return 1;
}

int BTGuardian::raiseShield() {
  if (animation != nullptr) {
    // The first call starts the raise; later calls return 0 until "shieldOn" stops playing.
    if (!animation->isActionRunning("shieldOn")) {
      animation->restartAction("shieldOn");
      playCycle("shield");
      animation->playCycle("idleWar", false, 0.0f, 0.0f);
    }
    if (animation->isActionPlaying("shieldOn")) return 0;
  }
  // timeSinceShield is zeroed, so isShieldDue stays false for the next 10 seconds.
  shieldOn = true;
  timeSinceShield = 0.0f;
  return 1;
}

// Chosen with weight 90 against shieldAttack's 10. Each call adds the frame time to shieldTime, so
// about 6 seconds of defense leads to lowerShield.
int BTGuardian::defense() {
  shieldOn = true;
  if (animation != nullptr) {
    // An orbit cycle gives way to idleWar, so the guardian holds still behind its shield.
    if (animation->isCycleActive("orbitL") || animation->isCycleActive("orbitR")) playCycle("idleWar");
    if (!animation->isCycleActive("shield")) {
      animation->restartAction("shieldOn");
      playCycle("shield");
      animation->playCycle("idleWar", false, 0.0f, 0.0f);
    }
  }
  shieldTime += dt();
  return 1;
}

// Returns 1 at once; followAttack and finishAttack, the next nodes of the sequence, watch the
// action. Only doubleAttack passes removeOthers.
int BTGuardian::startAttack(const char* name, bool removeOthers) {
  attackName = name;
  if (animation != nullptr) animation->playAction(name, removeOthers, 0.0f);
  return 1;
}

// Striking with the shield drops it, and shieldTime restarts from zero.
int BTGuardian::shieldHit() {
  startAttack("shieldAttack", false);
  if (animation != nullptr) animation->clearCycle("shield");
  shieldTime = 0.0f;
  shieldOn = false;
  return 1;
}

int BTGuardian::clawsAttack() { return startAttack("claws", false); }

int BTGuardian::doubleAttack() { return startAttack("doubleAttack", true); }

int BTGuardian::bellyAttack() { return startAttack("belly", false); }

int BTGuardian::followAttack() {
  // With no blow recorded there is nothing to follow, so the node finishes.
  if (attackName.empty() || animation == nullptr) return 1;
  const float t = animation->getAnimationTime(attackName);
  // From the blow's blocked time on, ordinary hits are refused: with a blocked time of 0.4 and t =
  // 0.45, attackBlocked becomes true.
  if (!attackBlocked && attacks != nullptr && attacks->getTimeStartBlocked(attackName) <= t) attackBlocked = true;
  if (attacks != nullptr) {
    attacks->updateColliders(attackName, t);
    attacks->updateSteles(attackName, t);
  }
  // Returns 0 while the action plays, so the sequence waits on this node.
  return animation->isActionPlaying(attackName) ? 0 : 1;
}

int BTGuardian::finishAttack() {
  if (attackName.empty() || animation == nullptr) return 1;
  const float t = animation->getAnimationTime(attackName);
  const bool playing = animation->isActionPlaying(attackName);
  const float blockedFrom = attacks != nullptr ? attacks->getTimeStartBlocked(attackName) : 0.0f;
  // attackBlocked holds only while the action still plays; once it stops, hits get through even
  // before the action reports finished.
  attackBlocked = playing && (attackBlocked || blockedFrom <= t);
  if (attacks != nullptr) attacks->updateColliders(attackName, t);
  // Returns 0 until the action has finished.
  if (!animation->isActionFinished(attackName)) return 0;
  // The blow is over: its colliders and trails go, so the next one starts clean.
  if (attacks != nullptr) {
    attacks->resetColliders(attackName);
    attacks->resetSteles(attackName);
  }
  // attackReady false with a zeroed cooldown starts the pause before the next blow;
  // ragdollHitPending is cleared so hits are taken again.
  attackCooldown = 0.0f;
  attackReady = false;
  attackBlocked = false;
  ragdollHitPending = false;
  attackName.clear();
  return 1;
}

// The last step of the reaction sequence clears reactionPending, so isReactionPending no longer
// picks this branch.
int BTGuardian::resetReactionParams() {
  playCycle("idleWar");
  reactionPending = false;
  return 1;
}
