#pragma once
// The first playable character. Turns the controls into animation and into
// requests to the player's movement controller: idling, running with
// footsteps, single and double jumps with landing, turns on the spot, the
// race, hits and death, and the fighting states (combos, dash, charged smash).
#include <string>

#include "game/ai/AIPlayerCharacter.h"

class Event;

class AIPlayerHun : public AIPlayerCharacter {
 public:
  AIPlayerHun();

  /// Disabled: back to the idle cycle.
  void deactivate() override;
  /// Runs the state, then the timers, idle actions and the fall check.
  void update() override;

  /// The fields to their start values, and the look-ups of the own and the player's components.
  void resetState() override;
  /// The inactive character's per-frame step: the smash timer and the height.
  void advanceTimers();

  float timeSinceSmash = 10.0f;     ///< Seconds since the last smash ended.
  float textureRestoreDelay = 10.0f;///< After this long the normal texture is restored.
  std::string idleActions[2] = {"idleAction1", "idleAction2"};  ///< Random idle actions.

 protected:
  void onHitTaken() override;
  bool needsTurn() override;

 private:
  /// dash, dashing and the four smash states.
  void addOwnStates() override;
  // Movement states.
  void idle() override;
  void idleWar() override;
  void run() override;
  void jump() override;
  void jumpAscend() override;
  void jumpTop() override;
  void jumpDescend() override;
  void jumpX2() override;
  void jumpX2Ascend() override;
  void jumpX2Top() override;
  void jumpX2Descend() override;
  void landing() override;
  void idleRotate() override;
  void processImpact() override;
  void jumpAscendAirjet() override;
  void idleAirjet() override;
  void idleRace() override;
  void runRace() override;
  // Combat states.
  void comboIni() override;
  void combo() override;
  void dash();
  void dashing();
  void smashIni();
  void smash();
  void smashing();
  void endSmash();

  // Input and helpers.
  float heading();
  void move();
  void endIdleBookkeeping();
  void idleChecks(bool stopIdleAction);
  Vector3 handPosition() const;
  void faceEnemyInFront();
  void faceFocusEnemy();
  void aimAttack();
  void combatWindow(const std::string& attack, float t);
};
