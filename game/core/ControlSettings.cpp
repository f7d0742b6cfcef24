/*
 * Answers control-action queries from the InputManager snapshot held by reference. Every action
 * query passes enabled() first, which applies commandOn, the action's range and onlyRunOn; a
 * switch then maps the action to a key or mouse alternative and a pad alternative, joined by or.
 * Stick-driven movement and menu directions need both a direction component past 0.4 and a stick
 * magnitude past a per-use minimum. Camera look takes the right stick when it is deflected, else
 * the mouse movement unless the middle button is held.
 */
#include "game/core/ControlSettings.h"

#include "game/core/InputManager.h"
#include "platform/window/GamePad.h"

namespace {
// Stick thresholds: a direction component past 0.4; a movement needs 0.3 of
// deflection, a menu step 0.1; looking needs a component past 0.3.
constexpr float kDirThreshold = 0.4f;
// With a left stick y direction of 0.5 and magnitude 0.2, a menu step passes (0.2 > 0.1) but
// forward movement does not (0.2 < 0.3).
constexpr float kMoveMagnitude = 0.3f;
constexpr float kMenuMagnitude = 0.1f;
constexpr float kLookThreshold = 0.3f;
}  // namespace

// The reference is bound once, here to the global InputManager, and every query reads through it.
ControlSettings::ControlSettings() : input_(InputManager::get()) {}

ControlSettings::ControlSettings(InputManager& input) : input_(input) {}

bool ControlSettings::stickPast(bool horizontal, float sign, float minMagnitude) const {
  const float dir = horizontal ? input_.getLeftStickDirX() : input_.getLeftStickDirY();
  // The sign picks the side: a y direction of -0.6 with sign -1 gives 0.6 > 0.4, so the back or
  // down direction passes.
  return dir * sign > kDirThreshold && input_.getLeftStickMagnitude() > minMagnitude;
}

bool ControlSettings::menuStickFromRest(bool horizontal, float sign) const {
  // A previous magnitude of exactly zero is required, so holding the stick gives one step; it must
  // come back to rest before the next.
  return stickPast(horizontal, sign, kMenuMagnitude) && input_.getLeftStickPrevMagnitude() == 0.0f;
}

bool ControlSettings::enabled(int action) const {
  if (!commandOn || action < 0 || action >= CONTROL_ACTION_COUNT) return false;
  // onlyRunOn blocks CA_JUMP through CA_ACTION_11 (4 to 11); movement, the character switch and
  // menus still answer.
  if (onlyRunOn && action >= CA_JUMP && action <= CA_ACTION_11) return false;
  return true;
}

bool ControlSettings::isActionActive(int action) const {
  if (!enabled(action)) return false;
  const InputManager& in = input_;
  // The pad flag gates only the stick reads; pad buttons are asked about whether or not it is set.
  const bool pad = in.isPadConnected();
  switch (action) {
    case CA_FORWARD: return (pad && stickPast(false, 1.0f, kMoveMagnitude)) || in.isKeyDown('W');
    case CA_BACK: return (pad && stickPast(false, -1.0f, kMoveMagnitude)) || in.isKeyDown('S');
    case CA_RIGHT: return (pad && stickPast(true, 1.0f, kMoveMagnitude)) || in.isKeyDown('D');
    case CA_LEFT: return (pad && stickPast(true, -1.0f, kMoveMagnitude)) || in.isKeyDown('A');
    case CA_JUMP: return in.isDown(IB_KEY_SPACE) || in.isDown(IB_PAD_A);
    // Attack counts as held only in the frame it is pressed, because this reads just-pressed
    // states.
    case CA_ATTACK: return in.isJustPressed(IB_MOUSE_LEFT) || in.isJustPressed(IB_PAD_X);
    case CA_ACTION_6: return in.isKeyDown('R') || in.isDown(IB_PAD_Y);
    case CA_ACTION_7: return in.isKeyDown('F') || in.isDown(IB_PAD_B);
    case CA_ACTION_8: return in.isKeyDown('E') || in.isDown(IB_PAD_RIGHT_SHOULDER);
    case CA_ACTION_9: return in.isKeyDown('Q') || in.isDown(IB_PAD_LEFT_SHOULDER);
    case CA_ACTION_10:
      return (in.isDown(IB_MOUSE_MIDDLE) && in.getCursorDeltaX() > 0) || in.isDown(IB_PAD_RIGHT_TRIGGER);
    case CA_ACTION_11:
      return (in.isDown(IB_MOUSE_MIDDLE) && in.getCursorDeltaX() < 0) || in.isDown(IB_PAD_LEFT_TRIGGER);
    // Delegating keeps changeOn in force for the switch, which has no held form.
    case CA_SWITCH_CHARACTER: return isActionJustPressed(action);
    case CA_MENU_UP: return (pad && (stickPast(false, 1.0f, kMenuMagnitude) || in.isDown(IB_PAD_DPAD_UP))) || in.isDown(IB_KEY_UP);
    case CA_MENU_DOWN:
      return (pad && (stickPast(false, -1.0f, kMenuMagnitude) || in.isDown(IB_PAD_DPAD_DOWN))) || in.isDown(IB_KEY_DOWN);
    case CA_MENU_LEFT:
      return (pad && (stickPast(true, -1.0f, kMenuMagnitude) || in.isDown(IB_PAD_DPAD_LEFT))) || in.isDown(IB_KEY_LEFT);
    case CA_MENU_RIGHT:
      return (pad && (stickPast(true, 1.0f, kMenuMagnitude) || in.isDown(IB_PAD_DPAD_RIGHT))) || in.isDown(IB_KEY_RIGHT);
    case CA_MENU_ACCEPT: return in.isDown(IB_KEY_ENTER) || in.isDown(IB_PAD_A);
    case CA_MENU_BACK: return in.isDown(IB_KEY_ESCAPE) || in.isDown(IB_PAD_START);
    default: return false;
  }
}

bool ControlSettings::isActionJustPressed(int action) const {
  if (!enabled(action)) return false;
  const InputManager& in = input_;
  auto jp = [&in](int a, int b) { return in.isJustPressed(a) || in.isJustPressed(b); };
  switch (action) {
    case CA_JUMP: return jp(IB_KEY_SPACE, IB_PAD_A);
    case CA_ATTACK: return jp(IB_MOUSE_LEFT, IB_PAD_X);
    case CA_ACTION_6: return jp(IB_KEY_R, IB_PAD_Y);
    case CA_ACTION_7: return jp(IB_KEY_F, IB_PAD_B);
    case CA_ACTION_8: return jp(IB_KEY_E, IB_PAD_RIGHT_SHOULDER);
    case CA_ACTION_9: return jp(IB_KEY_Q, IB_PAD_LEFT_SHOULDER);
    case CA_ACTION_10:
      // The mouse alternative holds every frame the middle button is down and the cursor moves
      // that way, not only the first; the sign of the x movement picks 10 or 11.
      return in.isJustPressed(IB_PAD_RIGHT_TRIGGER) || (in.isDown(IB_MOUSE_MIDDLE) && in.getCursorDeltaX() > 0);
    case CA_ACTION_11:
      return in.isJustPressed(IB_PAD_LEFT_TRIGGER) || (in.isDown(IB_MOUSE_MIDDLE) && in.getCursorDeltaX() < 0);
    case CA_SWITCH_CHARACTER:
      return changeOn && (in.isJustPressed(IB_MOUSE_RIGHT) || in.isJustPressed(IB_PAD_DPAD_LEFT) ||
                          in.isJustPressed(IB_PAD_DPAD_RIGHT) || in.isJustPressed(IB_PAD_DPAD_UP) ||
                          in.isJustPressed(IB_PAD_DPAD_DOWN));
    // Menu steps from the stick fire once, in the frame it leaves rest; they read
    // the last stick values even while no pad answers.
    case CA_MENU_UP: return jp(IB_KEY_UP, IB_PAD_DPAD_UP) || menuStickFromRest(false, 1.0f);
    case CA_MENU_DOWN: return jp(IB_KEY_DOWN, IB_PAD_DPAD_DOWN) || menuStickFromRest(false, -1.0f);
    case CA_MENU_LEFT: return jp(IB_KEY_LEFT, IB_PAD_DPAD_LEFT) || menuStickFromRest(true, -1.0f);
    case CA_MENU_RIGHT: return jp(IB_KEY_RIGHT, IB_PAD_DPAD_RIGHT) || menuStickFromRest(true, 1.0f);
    case CA_MENU_ACCEPT: return jp(IB_KEY_ENTER, IB_PAD_A);
    case CA_MENU_BACK: return jp(IB_KEY_ESCAPE, IB_PAD_START);
    default: return false;
  }
}

bool ControlSettings::isActionReleased(int action) const {
  if (!enabled(action)) return false;
  const InputManager& in = input_;
  auto rel = [&in](int a, int b) { return in.isReleased(a) || in.isReleased(b); };
  // Only actions 4 to 11 have a release; movement, switch and menu actions answer false.
  switch (action) {
    case CA_JUMP: return rel(IB_KEY_SPACE, IB_PAD_A);
    case CA_ATTACK: return rel(IB_MOUSE_LEFT, IB_PAD_X);
    case CA_ACTION_6: return rel(IB_KEY_R, IB_PAD_Y);
    case CA_ACTION_7: return rel(IB_KEY_F, IB_PAD_B);
    case CA_ACTION_8: return rel(IB_KEY_E, IB_PAD_RIGHT_SHOULDER);
    case CA_ACTION_9: return rel(IB_KEY_Q, IB_PAD_LEFT_SHOULDER);
    case CA_ACTION_10:
      return in.isReleased(IB_PAD_RIGHT_TRIGGER) || (in.isReleased(IB_MOUSE_MIDDLE) && in.getCursorDeltaX() > 0);
    case CA_ACTION_11:
      return in.isReleased(IB_PAD_LEFT_TRIGGER) || (in.isReleased(IB_MOUSE_MIDDLE) && in.getCursorDeltaX() < 0);
    default: return false;
  }
}

// Only the jump action has a time, and both buttons' times are added: Space held 0.5 s and pad A
// 0.2 s give 0.7.
float ControlSettings::getActionHeldTime(int action) const {
  if (!commandOn || action != CA_JUMP) return 0.0f;
  return input_.getHeldTime(IB_KEY_SPACE) + input_.getHeldTime(IB_PAD_A);
}

bool ControlSettings::isLookOnStick(bool horizontal) const {
  const float dir = horizontal ? input_.getRightStickDirX() : input_.getRightStickDirY();
  // The dead zone is on the asked axis's own component: an x direction of 0.2 does not count for
  // yaw whatever the magnitude.
  return input_.isPadConnected() && (dir > kLookThreshold || dir < -kLookThreshold) &&
         input_.getRightStickMagnitude() > 0.0f;
}

float ControlSettings::getCameraYaw() const {
  if (!commandOn) return 0.0f;
  if (isLookOnStick(true)) return input_.getRightStickDirX() * input_.getRightStickMagnitude() * padLookSpeed;
  // Holding the middle button turns the mouse into actions 10/11 instead of looking.
  return input_.isDown(IB_MOUSE_MIDDLE) ? 0.0f : static_cast<float>(input_.getCursorDeltaX());
}

float ControlSettings::getCameraPitch() const {
  if (!commandOn) return 0.0f;
  if (isLookOnStick(false)) return input_.getRightStickDirY() * input_.getRightStickMagnitude() * padLookSpeed;
  return input_.isDown(IB_MOUSE_MIDDLE) ? 0.0f : static_cast<float>(input_.getCursorDeltaY());
}

bool ControlSettings::isPadConnected() const {
  platform::XInputState s;
  // Asks the platform pad at the snapshot's user index at call time, rather than reading the
  // snapshot's flag that isActionActive and isLookOnStick use.
  return platform::GamePad::getState(input_.getPadUserIndex(), s);
}

bool ControlSettings::isActionKeyDown(int action) const {
  // Only the Space key counts here; pad A does not.
  return commandOn && action == CA_JUMP && input_.isDown(IB_KEY_SPACE);
}

void ControlSettings::registerSwitches(RegisterParam registerParam) {
  if (!registerParam) return;
  // The script layer gets the fields' addresses, so its writes change the switches directly for as
  // long as this object lives; a null registrar registers nothing.
  registerParam("commandOn", &commandOn);
  registerParam("onlyRunOn", &onlyRunOn);
  registerParam("changeOn", &changeOn);
}
