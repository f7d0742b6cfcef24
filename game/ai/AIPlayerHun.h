#pragma once
// The first playable character. Turns the controls into animation and into
// requests to the player's movement controller: idling, running with
// footsteps, single and double jumps with landing, turns on the spot, the
// race, hits and death, and the fighting states (combos, dash, charged smash).
#include <string>

#include "game/ai/ComboTree.h"
#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class AnimationComp;
class AttacksComp;
class CharacterControllerComp;
class CharacterMovements;
class Entity;
class Event;
class SoundComp;
class StepsSoundComp;
class TransformComp;

class AIPlayerHun : public aicontroller {
 public:
  AIPlayerHun();
  /// Leaves the AI manager and the respawn event.
  ~AIPlayerHun() override;

  /// Enabled again: enters "idle" (then "idleRace" in race mode).
  void activate() override;
  /// Disabled: back to the idle cycle.
  void deactivate() override;
  /// States, the player's movement controller, AI manager, respawn.
  void init() override;
  /// Fields, animations and state back to a (re)start.
  void onSceneReset() override;
  /// Runs the state, then the timers, idle actions and the fall check.
  void update() override;
  /// A hit ("processImpact"): refused while blocked, else the state of the message's name.
  bool onMessage(const std::string& name, EventParams* params) override;
  /// Resets and adds the 31 states, then enters "idle".
  void registerStates() override;

  /// The fields to their start values, and the look-ups of the own and the player's components.
  void resetState();
  /// The inactive character's per-frame step: the smash timer and the height.
  void advanceTimers();
  /// Installs the combo tree read from the combo file.
  void setComboTree(const ComboMap& combos) { combos_.setComboTree(combos); }
  /// A combo root was just asked for; it becomes the pending attack.
  bool findStartingAttack() { return combos_.findStartingAttack(pendingAttack); }
  /// Queues the next attack asked for inside the current attack's window.
  void findNextAttack(const std::string& current, float t) {
    combos_.findNextAttack(current, t, pendingAttack, nextQueued);
  }
  /// The combo tree (tests replace its key query).
  ComboTree& comboTree() { return combos_; }

  Vector3 damageDir;                ///< "damageDir" of the last message.
  int damageType = -1;              ///< "damageType" of the last accepted message.
  float chargeTime = 0.0f;          ///< Seconds the smash has been charged.
  float timeSinceSmash = 10.0f;     ///< Seconds since the last smash ended.
  float textureRestoreDelay = 10.0f;///< After this long the normal texture is restored.
  float lastHeight = 0.0f;          ///< Height at the end of the last update.
  float jumpGravity = 15.15f;       ///< Gravity while jumping and falling.
  float jumpSpeed = 9.3f;           ///< Vertical speed of a jump.
  bool nextQueued = false;          ///< A next combo attack is queued.
  bool effectSpawned = false;       ///< The landing dust or smash burst was spawned.
  bool warMode = false;             ///< Combat stance (set by the player controller).
  bool raceMode = false;            ///< Race (set by the player controller).
  bool busy = false;                ///< In an action a switch must not interrupt.
  bool blocked = false;             ///< Cannot be hit out of the action.
  int raceInput = -1;               ///< Direction held in the race.
  float turnAngle = 0.0f;           ///< Heading of the last direction check.
  bool leftStepDone = false;        ///< Left footstep of this run cycle played.
  bool rightStepDone = false;       ///< Right footstep of this run cycle played.
  CharacterControllerComp* body = nullptr;   ///< The player's character body.
  CharacterMovements* movements = nullptr;   ///< The player's movement controller.
  AnimationComp* animation = nullptr;        ///< Own animation.
  TransformComp* transform = nullptr;        ///< Own transform.
  AttacksComp* attacks = nullptr;            ///< Own attacks.
  SoundComp* sound = nullptr;                ///< Own sounds.
  StepsSoundComp* steps = nullptr;           ///< Own footsteps.
  Entity* focusEnemy = nullptr;              ///< Enemy the combat states turn toward.
  std::string pendingAttack;                 ///< Attack asked for.
  std::string currentAttack;                 ///< Attack running.
  std::string idleActions[2] = {"idleAction1", "idleAction2"};  ///< Random idle actions.
  int idleActionIndex = -1;                  ///< Idle action chosen last.
  bool idleEntered = false;                  ///< The idle bookkeeping was started.
  float idleTime = 0.0f;                     ///< Seconds idled since the last idle action.
  bool ragdollActivated = false;             ///< "dying" has thrown the body into its ragdoll.

 private:
  // Movement states.
  void idle();
  void idleWar();
  void run();
  void jump();
  void jumpAscend();
  void jumpTop();
  void jumpDescend();
  void jumpX2();
  void jumpX2Ascend();
  void jumpX2Top();
  void jumpX2Descend();
  void landing();
  void idleRotate();
  void processImpact();
  void lowFrontImpact();
  void lowBackImpact();
  void highFrontImpact();
  void highBackImpact();
  void dying();
  void jumpAscendAirjet();
  void idleAirjet();
  void idleRace();
  void runRace();
  // Combat states.
  void comboIni();
  void combo();
  void dash();
  void dashing();
  void smashIni();
  void smash();
  void smashing();
  void endSmash();

  // Input and helpers.
  int primaryDirection() const;
  int secondaryDirection() const;
  bool movementInput() const;
  bool justPressed(int action) const;
  bool held(int action) const;
  float heading();
  void move();
  bool needsTurn();
  bool interruptByMovement(const std::string& action);
  void endIdleBookkeeping();
  void idleChecks(bool stopIdleAction);
  void impactState(const std::string& action);
  void footsteps();
  bool groundBelow() const;
  float dt() const;
  void spawnAt(const char* particles, const Vector3& at);
  Vector3 handPosition() const;
  Vector3 position() const;
  void faceEnemyInFront();
  void faceFocusEnemy();
  void turnToward(Entity* enemy, float minAngle, float maxAngle);
  void aimAttack();
  void combatWindow(const std::string& attack, float t);
  void onRespawn(Event& event);

  ComboTree combos_;
  bool registered_ = false;
};
