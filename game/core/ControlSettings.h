#pragma once
// Maps the game's control actions onto the input snapshot, each with a
// keyboard-and-mouse and a pad alternative, behind three switches that level
// scripts use to lock controls during cinematics and tutorials.
#include <string>

#include "game/core/Singleton.h"

class InputManager;

/// Control actions (index of the action queries).
enum ControlAction {
  CA_FORWARD = 0,
  CA_BACK,
  CA_RIGHT,
  CA_LEFT,
  CA_JUMP,
  CA_ATTACK,
  CA_ACTION_6,
  CA_ACTION_7,
  CA_ACTION_8,
  CA_ACTION_9,
  CA_ACTION_10,
  CA_ACTION_11,
  CA_SWITCH_CHARACTER,
  CA_MENU_UP,
  CA_MENU_DOWN,
  CA_MENU_LEFT,
  CA_MENU_RIGHT,
  CA_MENU_ACCEPT,
  CA_MENU_BACK,
  CONTROL_ACTION_COUNT
};

/// The game's control actions over the input snapshot.
class ControlSettings : public PersistentSingleton<ControlSettings> {
 public:
  /// Registers a named bool switch with the script layer.
  using RegisterParam = void (*)(const std::string& name, bool* value);

  /// Settings over the global InputManager.
  ControlSettings();
  /// Settings over a given input snapshot (tests, tools).
  explicit ControlSettings(InputManager& input);

  /// The action is held this frame.
  bool isActionActive(int action) const;
  /// The action started this frame.
  bool isActionJustPressed(int action) const;
  /// The action ended this frame.
  bool isActionReleased(int action) const;
  /// Seconds the jump buttons have been held (keyboard plus pad); 0 for other actions.
  float getActionHeldTime(int action) const;
  /// Horizontal look input: right stick x times padLookSpeed, or the mouse's x movement in pixels.
  float getCameraYaw() const;
  /// Vertical look input: right stick y times padLookSpeed, or the mouse's y movement in pixels.
  float getCameraPitch() const;
  /// The look input of the axis is the right stick's, a speed held through the frame, rather
  /// than the mouse's movement in pixels since the last frame.
  bool isLookOnStick(bool horizontal) const;
  /// A fresh pad query answers.
  bool isPadConnected() const;
  /// The jump key (Space) is down; false for other actions.
  bool isActionKeyDown(int action) const;

  /// Registers "commandOn", "onlyRunOn" and "changeOn" with the script layer (call at every level boot).
  void registerSwitches(RegisterParam registerParam);

  float padLookSpeed = 150.0f;  ///< look speed per unit of right-stick deflection
  bool commandOn = true;  ///< false: every query answers false or 0
  bool onlyRunOn = false;  ///< true: actions 4-11 answer false, movement and menus remain
  bool changeOn = true;  ///< false: the character switch (12) answers false

 private:
  bool stickPast(bool horizontal, float sign, float minMagnitude) const;
  bool menuStickFromRest(bool horizontal, float sign) const;
  bool enabled(int action) const;

  InputManager& input_;
};
