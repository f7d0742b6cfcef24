#pragma once
// The in-game help prompts: switching characters, smashing, and a combat
// prompt that stops the game while it shows: until the player confirms it, or
// until the prompt's own time is over (its picture then fades out over the
// running game). The combat prompt does not come once the fight has begun. A prompt is a
// screen particle group whose name tells the input device (pad, or keyboard:
// "_teclado") and the language ("_english" for English). Level scripts request
// the states by the entity's name; touching two named level pieces requests
// the first two.
#include <string>

#include "game/ai/aicontroller.h"

class Event;

class GameAssistenceComp : public aicontroller {
 public:
  /// The three prompts.
  enum Prompt { kChangeCharacter, kSmash, kCombat };

  /// The suffix from the configured language.
  GameAssistenceComp();
  /// Leaves the collision event (the AI manager is left by the base).
  ~GameAssistenceComp() override;

  /// Listens to "collision_first_enter"; states "idle", "changePlayerState", "revealPlatofromsState",
  /// "attackOponentsState" (enters "idle"); joins the AI manager.
  void init() override;
  /// Runs the current state.
  void update() override;
  /// Stops listening (the entity is leaving).
  void markForRemoval() override;
  /// Nothing: the states are added by init.
  void registerStates() override {}

  /// Touching "p_basic034" asks for the change prompt, else touching "p_floating_b002" for the smash prompt.
  void onCollisionFirstEnter(Event& event);

  /// The particle group of a prompt for the device, with the language suffix appended.
  static std::string promptName(Prompt prompt, bool padConnected, const std::string& languageSuffix);
  /// "_english" for the language "en", else empty.
  static std::string suffixFor(const std::string& language);

  bool promptShown = false;    ///< The combat prompt was shown in this scene (never cleared).
  std::string languageSuffix;  ///< Appended to every prompt name.

 protected:
  /// Whether a pad answers now (asked each time a prompt is chosen).
  virtual bool padConnected() const;
  /// Whether confirm (Enter or pad A) was just pressed.
  virtual bool confirmJustPressed() const;
  /// Whether the fight the combat prompt explains has begun: a guardian awake or fallen.
  virtual bool fightUnderWay() const;

 private:
  void idle();
  void changePlayerState();
  void revealPlatofromsState();
  void attackOponentsState();
  void show(Prompt prompt);
  void leaveCombatPrompt();
  bool listening_ = false;
  bool holdsTheGame_ = false;  // the time scale is 0 for the combat prompt
  std::string combatNames_[2];  // the combat prompt's keyboard and pad groups, named once
  std::string deferredState_;  // a prompt asked for while the combat prompt held the game
};
