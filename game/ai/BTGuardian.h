#pragma once
// The guardian enemy: a statue that wakes when its entity is enabled, fights
// the player in melee (claws, double punch, belly blow), raises a shield,
// orbits or backs away while other guardians hold the player's attacker
// slots, takes hits (impacts, ragdoll falls, death) and walks back to its
// post when the player leaves. Its body moves through the sibling
// AIMovementGuardian, which it tells every update which movement it wants.
// BTGuardian.cpp holds the tree, perception, movement and slots;
// BTGuardianCombat.cpp the hits, shield, attacks, ragdoll and death.
#include <string>

#include "game/ai/AIEnemyInfo.h"
#include "game/ai/bt.h"
#include "game/core/Vector3.h"
#include "platform/d3dx/d3dx_math.h"

class AIMovementGuardian;
class AIPlayer;
class AnimationComp;
class AttacksComp;
class CharacterControllerComp;
class Event;
class RagdollControllerComp;
class SoundComp;
class StepsSoundComp;
class TransformComp;

class BTGuardian : public bt, public AIEnemyInfo {
 public:
  BTGuardian();
  /// Leaves the "scene_loaded" and "respawn_to_last_checkpoint" subscriptions.
  ~BTGuardian() override;

  /// Woken: fade-in, "wakeUp" sound, the tree starts over, and a slot if one is free.
  void activate() override;
  /// Tree, sibling components, reset, AI manager, the post, "scene_loaded".
  void init() override;
  /// Back at the post with full life, enabled but dormant.
  void onSceneReset() override;
  /// One turn of the AI manager's round robin: tick, timers, the movement wanted.
  void update() override;
  /// The current action next to the entity id.
  void renderDebug() override;
  /// Builds the 89-node tree "guardian".
  void createTree(std::string name) override;
  /// "processImpact": a hit; true when taken.
  bool onMessage(std::string name, EventParams* params) override;

  /// Arms the named decorator to run its first child once and restarts the tree at the root.
  void triggerNode(std::string name);
  /// The name of the ground object below the guardian at scene load.
  const std::string& getGroupName() const override { return groupName; }
  /// Life left.
  float getLife() const override { return life; }
  /// Whether this guardian threw itself into its ragdoll.
  bool isRagdollActive() const override { return ragdollActive; }
  /// Handler of "scene_loaded": player, group, and the frozen statue.
  void onSceneLoadedEvent(Event& event);
  /// Handler of "respawn_to_last_checkpoint": an awake guardian standing on its feet is put
  /// back at its post, its blow dropped and its slot freed, and waits there as it did on
  /// waking, so the player who comes back has a moment before it comes for them again.
  void onPlayerRespawn(Event& event);
  /// The combat and timing fields back to their start values (init and scene reset).
  void resetParams();

  // Conditions (registered under the node names).
  bool isAwayFromGate();
  bool isPlayerInSight();
  bool isPlayerHidden();
  bool isReactionPending();
  bool mustStayBack();
  bool hasFallenOff();
  bool holdsSlot();
  bool isNotFacingPlayer();
  bool oneInNine();
  bool canChase();
  bool hasChasedTooLong();
  bool mustGiveSlot();
  bool mustRequestSlot();
  bool mustRotateByEnemy();
  bool canAttack();
  bool isLethalHit();
  bool isLowHit();
  bool isHighHit();
  bool isRagdollHit();
  bool isFrontHit();
  bool isShieldOn();
  bool isShieldTimeOver();
  bool isShieldDue();

  // Actions: 0 still running, 1 done.
  int waitOnWakeUp();
  int playIdleWar();
  int freeSlot();
  int rotateToPlayer();
  int chase();
  int stayFacingPlayer();
  int setRandomTime();
  int orbitLeft();
  int orbitRight();
  int runAway();
  int moveForward();
  int rotateLeft();
  int rotateRight();
  int rotateByEnemy();
  int waitBeforeReturn();
  int rotateToGate();
  int moveToGate();
  int rotateToInitialFront();
  int requestSlot();
  int giveSlot();
  int getSlot();
  int processDamage();
  int lowFrontImpact();
  int lowBackImpact();
  int highFrontImpact();
  int highBackImpact();
  int pauseAnimation();
  int impactAnimation();
  int rotateToImpact();
  int activeRagdoll();
  int waitRagdollRecovery();
  int recoveryRagdoll();
  int endRagdoll();
  int startDeath();
  int dying();
  int endDeath();
  int lowerShield();
  int raiseShield();
  int defense();
  int shieldHit();
  int clawsAttack();
  int doubleAttack();
  int bellyAttack();
  int followAttack();
  int finishAttack();
  int resetReactionParams();

  /// Footsteps at the walk cycles' fixed times (at most one per call).
  void playSteps(float t, const char* animationName);
  /// Ground within 1.0 below the point 2.6 ahead (direction 1) or behind (-1).
  bool hasGroundAhead(int direction);
  /// Turns the body towards the point by at most turnSpeed x frame time, never past it.
  void turnTowards(const Vector3& point);
  /// Takes a free attacker slot; a guardian crowding another starts with a side step.
  void takeSlot();

  TransformComp* playerTransform = nullptr;
  AttacksComp* attacks = nullptr;
  AIPlayer* player = nullptr;
  Vector3 gatePosition;
  Vector3 gateFront;
  D3DXQUATERNION gateRotation{0, 0, 0, 1};
  float turnSpeed = 3.5f;        ///< Radians per second of the own small turns.
  float moveDuration = 0.0f;     ///< Seconds of the current timed move.
  float turnAngle = 0.0f;        ///< Signed angle stored by the facing tests; positive = left.
  float playerDistance = 0.0f;   ///< Horizontal distance to the player, every update.
  float life = 150.0f;
  int pendingDamage = 0;
  int damageType = -1;           ///< Of the last message: 1 low, 2 high, 3 ragdoll.
  float sightRange = 40.0f;
  float actionTimer = 0.0f;
  float attackCooldown = 0.0f;   ///< Runs while attackReady is false; ready again after 1.8 s.
  bool attackReady = true;
  bool reactionPending = false;  ///< Hit (or up again after a fall) and should answer.
  int chaseTicks = 0;            ///< Consecutive updates of turning or chasing.
  float sideStepDegrees = 90.0f;
  std::string attackName;        ///< Attack or impact animation in progress; empty = none.
  bool shieldOn = false;
  float shieldTime = 0.0f;
  float timeSinceShield = 0.0f;
  bool attackBlocked = false;    ///< Past the attack's time_start_blocked: ordinary hits are ignored.
  Vector3 impactForce;
  Vector3 damageDir;
  bool ragdollHitPending = false;
  float lastY = 0.0f;
  std::string groupName;
  std::string movementRequest = "idle";
  bool leftStepDone = false;
  bool rightStepDone = false;
  std::string deathSounds[3];
  bool ragdollActive = false;
  CharacterControllerComp* character = nullptr;
  AnimationComp* animation = nullptr;
  TransformComp* transform = nullptr;
  AIMovementGuardian* movement = nullptr;
  StepsSoundComp* steps = nullptr;
  SoundComp* sounds = nullptr;
  RagdollControllerComp* ragdoll = nullptr;

 private:
  float dt() const;
  void playCycle(const char* name);
  float animationTime(const char* name) const;
  void sendEnemyEvent(const std::string& name, bool withGroup);
  void stopAttack();
  void die();
  int endMove(bool replay);
  int impact(const char* name);
  int startAttack(const char* name, bool removeOthers);
  int orbit(const char* cycle, const char* request);
  int rotateInPlace(const char* cycle, float sign);
  int ownId() const;
  bool subscribed_ = false;
  std::string groundName_;  // scratch of the ground probes, reused so a probe does not allocate
};
