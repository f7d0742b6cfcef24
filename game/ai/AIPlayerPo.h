#pragma once
// The second playable character. Po stands, runs and races like hun, but in
// the air she glides on a held jump button and attacks from a standstill; her
// special attack charges and then teleports her behind the enemy in front; and
// she has two abilities of her own: ten seconds of invisibility (ten more to
// recharge) and a reveal that shows the level's hidden platforms.
#include <string>

#include "game/ai/AIPlayerCharacter.h"

class AIPlayerPo : public AIPlayerCharacter {
 public:
  AIPlayerPo();

  /// Enabled again: enters "idle" ("idleRace" in race mode); an invisibility ends at once.
  void activate() override;
  /// Disabled: back to the idle cycle, the idle action and every sound stopped.
  void deactivate() override;
  /// Runs the state, the ability timers, the idle actions, then the fall check.
  void update() override;
  /// Remembers the height, then enters the state (air jets and level scripts ask this way).
  void requestState(const std::string& name) override;

  /// The fields to their start values, and the look-ups of the own and the player's components;
  /// an invisibility (a respawn's reset) ends its look at once and shows the full charge.
  void resetState() override;
  /// The per-frame step of the invisibility and reveal timers (also run while hun is active).
  void updateAbilityTimers();
  /// Po turns invisible (nothing when she already is).
  void becomeInvisible();
  /// Sends "reveal_the_hidden" for 10 s.
  void sendReveal();
  /// Places po 2.0 behind the enemy, facing its way, unless the level lies between (a real sweep).
  void teleportBehind(Entity* enemy);

  float minHoldTime = 0.1f;         ///< Jump hold time that turns a fall into a glide (at most: a tap).
  float glideTime = 0.0f;           ///< Seconds glided since the last jump from the ground.
  float maxGlideTime = 3.0f;        ///< Limit of the jump hold time and of glideTime.
  float glideGravity = 0.25f;       ///< Gravity while gliding.
  float invisibleTime = 0.0f;       ///< Seconds since the invisibility began.
  float invisibleDuration = 10.0f;  ///< How long an invisibility lasts.
  float visibleTime = 10.0f;        ///< Seconds since the last invisibility ended.
  float invisibleCooldown = 10.0f;  ///< visibleTime must exceed this for a new invisibility.
  bool invisible = false;           ///< Enemies do not see po.
  bool revealPending = false;       ///< A reveal gesture started; its event is due.
  float revealDelay = 0.0f;         ///< Seconds since revealPending was set.
  std::string idleActions[3] = {"idleCloth", "idleAction1", "idleAction2"};  ///< Random idle actions.

 protected:
  void onHitTaken() override;
  bool needsTurn() override;

 private:
  /// The glides, the special attack, the two abilities and the walk.
  void addOwnStates() override;
  // Ground, race and hit states.
  void idle() override;
  void idleWar() override;
  void run() override;
  void walk();
  void idleRotate() override;
  void landing() override;
  void idleRace() override;
  void runRace() override;
  void processImpact() override;
  // Air states.
  void jump() override;
  void jumpAscend() override;
  void jumpTop() override;
  void jumpDescend() override;
  void glide();
  void jumpX2() override;
  void jumpX2Ascend() override;
  void jumpX2Top() override;
  void jumpX2Descend() override;
  void glideX2();
  void jumpAscendAirjet() override;
  void idleAirjet() override;
  // Attack states.
  void comboIni() override;
  void combo() override;
  void specialCombo();
  // Ability states.
  void invisibleState();
  void revealingTheHidden();

  // Helpers.
  bool headingTo(float& target, float& current);
  void move(bool allowTurnAround, bool keepInputAngle);
  void updateIdleActions();
  void leaveIdle(const char* state);
  void moveFromStanding();
  void startReveal(bool playGesture);
  bool canTurnInvisible() const;
  bool descending() const;
  bool risingSlowly() const;
  float jumpHoldTime() const;
  void setGravity(float g);
  bool airAttackCompleted() const;
  void startAirAttack();
  void glideStep(const char* endState);
  void aimAttack();
  Vector3 headPoint() const;

  float jumpHeldBefore_ = 0.0f;  // the jump button's hold time at the end of the last update
};
