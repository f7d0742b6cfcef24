#pragma once
// What the two playable characters (hun and po) have in common: the fields the
// player controller reads and writes (busy, war and race flags, the target
// enemy), the controls as directions, the look-ups of their own and the player's
// components, footsteps, the ground probe, turning toward an enemy, the hit
// reaction and the ragdoll death. Each character adds its own states.
#include <string>

#include "game/ai/ComboTree.h"
#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class AnimationComp;
class AttacksComp;
class CharacterControllerComp;
class CharacterMovements;
class Entity;
class SoundComp;
class StepsSoundComp;
class TransformComp;

class AIPlayerCharacter : public aicontroller {
 public:
  /// Leaves the AI manager and the respawn event.
  ~AIPlayerCharacter() override;

  /// States, the player's movement controller, AI manager, respawn.
  void init() override;
  /// Fields, animations and state back to a (re)start: the idle cycle, "idle".
  void onSceneReset() override;
  /// The fields to their start values, and the look-ups of the own and the player's components.
  virtual void resetState() = 0;
  /// Resets, adds the shared states and the character's own, then enters "idle".
  void registerStates() override;
  /// Enabled again: enters "idle" ("idleRace" in race mode).
  void activate() override;

  /// A hit ("processImpact"): refused while blocked, else the state of the message's name.
  bool onMessage(const std::string& name, EventParams* params) override;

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
  float chargeTime = 0.0f;          ///< Seconds a button has been held in the current state.
  float lastHeight = 0.0f;          ///< Height at the end of the last update.
  float jumpGravity = 15.15f;       ///< Gravity while jumping and falling.
  float jumpSpeed = 9.3f;           ///< Vertical speed of a jump.
  bool nextQueued = false;          ///< A next combo attack is queued.
  bool effectSpawned = false;       ///< The landing dust (or an attack's burst) was spawned.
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
  int idleActionIndex = -1;                  ///< Idle action chosen last.
  bool idleEntered = false;                  ///< The idle bookkeeping was started.
  float idleTime = 0.0f;                     ///< Seconds idled since the last idle action.
  bool ragdollActivated = false;             ///< "dying" has thrown the body into its ragdoll.

 protected:
  /// Own and player components; the height becomes lastHeight.
  void lookUpComponents();
  /// The player's movement controller and own steps; AI manager; respawn runs standInPlayer, then onSceneReset.
  void joinLevel();
  /// Puts the character back at its player's origin, facing the player's way.
  void standInPlayer();
  /// A hit while charging or gliding: the character's own clean-up before the reaction.
  virtual void onHitTaken() {}
  /// The turn-around test of interruptByMovement.
  virtual bool needsTurn() = 0;

  int primaryDirection() const;
  int secondaryDirection() const;
  bool movementInput() const;
  bool justPressed(int action) const;
  bool held(int action) const;
  float dt() const;
  Vector3 position() const;
  void spawnAt(const char* particles, const Vector3& at);
  /// A sphere of radius 0.2 swept distance straight down hits the level.
  bool groundBelow(float distance) const;
  /// Jump gravity and speed to the body, then the take-off.
  void takeOff();
  /// Dust and a step sound when the run cycle passes each foot's window.
  void footsteps(float leftFrom, float leftTo, float rightFrom, float rightTo);
  /// Turns the body toward the enemy by ten times dt of the angle, when it lies in (minAngle, maxAngle).
  void turnToward(Entity* enemy, float minAngle, float maxAngle);
  /// Leaves the named action for a run (or a turn on the spot) when movement is held.
  bool interruptByMovement(const std::string& action);
  /// The reaction of "processImpact" to damageType; types without a reaction go back to standing.
  void reactToHit();
  /// The start values of the fields both characters reset alike.
  void resetSharedFields();
  /// The states of the character alone.
  virtual void addOwnStates() = 0;
  /// Adds the states both characters have: those below, each played the character's own way,
  /// the four impacts and "dying".
  void addSharedStates();
  // The states both characters have.
  virtual void idle() = 0;
  virtual void idleWar() = 0;
  virtual void run() = 0;
  virtual void jump() = 0;
  virtual void jumpAscend() = 0;
  virtual void jumpTop() = 0;
  virtual void jumpDescend() = 0;
  virtual void jumpX2() = 0;
  virtual void jumpX2Ascend() = 0;
  virtual void jumpX2Top() = 0;
  virtual void jumpX2Descend() = 0;
  virtual void landing() = 0;
  virtual void comboIni() = 0;
  virtual void combo() = 0;
  virtual void idleRotate() = 0;
  virtual void processImpact() = 0;
  virtual void jumpAscendAirjet() = 0;
  virtual void idleAirjet() = 0;
  virtual void idleRace() = 0;
  virtual void runRace() = 0;
  /// The rule of the four impact states.
  void impactState(const std::string& action);
  void lowFrontImpact() { impactState("lowFrontImpact"); }
  void lowBackImpact() { impactState("lowBackImpact"); }
  void highFrontImpact() { impactState("highFrontImpact"); }
  void highBackImpact() { impactState("highBackImpact"); }
  /// Starts the idle bookkeeping on the first frame of a stay in an idle state.
  void enterIdle();
  /// Out of any action; without warMode "idle" follows (with "backToIdle" when standing) and
  /// false is returned, else the stance's cycle plays and true is returned.
  bool standInWarStance();
  /// Out of any action; without movement input the run ends for the stance (false), else the
  /// run cycle plays (true).
  bool keepRunning();
  /// The run ends: both footsteps due again, a repositioning step sounds, then the state.
  void stopRunning(const char* state);
  /// A fall: the descent cycle, every sound stopped, "jumpDescend".
  void startFalling();
  /// The current attack's action replaces the cycle; "combo".
  void playAttack();
  /// Once the current attack's action stopped playing: the stance's cycle, no blocking, no enemy
  /// to face; then "idleWar" when the action ran out (true), the queued attack ("comboIni"), or
  /// a run when movement cuts the tail short.
  bool afterAttack();
  /// The ragdoll takes over once, pushed along damageDir, with no getting up.
  void dying();

  ComboTree combos_;
  bool registered_ = false;
};
