#pragma once
// The smash listener of a character: a "smash" while its character stands on
// ground starts a one-second smashing state, at whose end the game's time
// scale is set back to 1 (whatever slowed it during the smash).
#include "game/ai/aicontroller.h"

class CharacterControllerComp;
class Event;

class SmashComp : public aicontroller {
 public:
  SmashComp() = default;
  /// Leaves the gameplay list and the "smash" listeners.
  ~SmashComp() override;

  /// Stops listening to "smash".
  void markForRemoval() override;
  /// Finds the body (own entity, else the transform parent's), enters idle, listens to "smash", joins the gameplay list.
  void init() override;
  /// Runs the current state.
  void update() override;
  /// "idleSmashState" and "smashingState"; enters the idle one.
  void registerStates() override;

  /// A smash while the body stands on ground starts the smashing state.
  void onSmash(Event& event);

  float smashDuration = 1.0f;  ///< Seconds of real time in the smashing state.
  float smashElapsed = 0.0f;   ///< Real seconds spent smashing so far.
  CharacterControllerComp* body = nullptr;  ///< The character's body; not owned.

 private:
  void idleSmashState();
  void smashingState();
};
