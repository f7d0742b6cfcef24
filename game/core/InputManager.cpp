#include "game/core/InputManager.h"

#include <cmath>

#include "game/core/GameTimer.h"
#include "platform/window/Cursor.h"
#include "platform/window/Keyboard.h"
#include "platform/window/VirtualKey.h"

namespace {

constexpr float kStickFull = 32767.0f;

// Virtual keys of buttons IB_KEY_W .. IB_KEY_CONTROL, in table order.
constexpr int kButtonKeys[] = {'W', 'S', 'A', 'D', 'Q', 'E', platform::VK_SPACE, 'R', 'F',
                               platform::VK_RETURN, platform::VK_ESCAPE, platform::VK_F1, platform::VK_UP,
                               platform::VK_DOWN, platform::VK_LEFT, platform::VK_RIGHT, platform::VK_SHIFT,
                               platform::VK_CONTROL};
static_assert(sizeof(kButtonKeys) / sizeof(kButtonKeys[0]) == IB_KEY_CONTROL - IB_KEY_W + 1,
              "one key per keyboard button");

// Pad bits of buttons IB_PAD_X .. IB_PAD_RIGHT_SHOULDER, in table order.
constexpr uint16_t kPadBits[] = {platform::XINPUT_GAMEPAD_X,          platform::XINPUT_GAMEPAD_Y,
                                 platform::XINPUT_GAMEPAD_A,          platform::XINPUT_GAMEPAD_B,
                                 platform::XINPUT_GAMEPAD_DPAD_LEFT,  platform::XINPUT_GAMEPAD_DPAD_RIGHT,
                                 platform::XINPUT_GAMEPAD_DPAD_UP,    platform::XINPUT_GAMEPAD_DPAD_DOWN,
                                 platform::XINPUT_GAMEPAD_LEFT_SHOULDER, platform::XINPUT_GAMEPAD_RIGHT_SHOULDER};
static_assert(sizeof(kPadBits) / sizeof(kPadBits[0]) == IB_PAD_RIGHT_SHOULDER - IB_PAD_X + 1,
              "one bit per pad button");

bool validButton(int b) { return b >= 0 && b < INPUT_BUTTON_COUNT; }

}  // namespace

InputManager::InputManager() = default;

void InputManager::update() { update(GameTimer::get().delta); }

void InputManager::readStick(int16_t rawX, int16_t rawY, float& dirX, float& dirY, float& magnitude) {
  const float x = rawX;
  const float y = rawY;
  const float length = std::sqrt(x * x + y * y);
  if (length <= kStickDeadZone) {
    magnitude = 0.0f;
  } else {
    magnitude = std::fmin(length, kStickFull) / kStickFull;
  }
  // A centred stick has no direction; report (0, 0) rather than dividing by zero.
  if (length > 0.0f) {
    dirX = x / length;
    dirY = y / length;
  } else {
    dirX = 0.0f;
    dirY = 0.0f;
  }
}

void InputManager::step(Key& key, bool live) {
  key.before = key.now;
  key.pressed = key.queued > 0;
  if (key.pressed) --key.queued;
  key.now = live || key.pressed;
}

bool InputManager::sourceOf(int b) const {
  if (b == IB_MOUSE_LEFT) return mouseLeft_;
  if (b == IB_MOUSE_RIGHT) return mouseRight_;
  if (b == IB_MOUSE_MIDDLE) return mouseMiddle_;
  if (b == IB_WHEEL_UP) return wheel_ > 0;
  if (b == IB_WHEEL_DOWN) return wheel_ < 0;
  if (b <= IB_KEY_CONTROL) return platform::Keyboard::isKeyDown(kButtonKeys[b - IB_KEY_W]);
  if (b <= IB_PAD_RIGHT_SHOULDER) return (padState_.Gamepad.wButtons & kPadBits[b - IB_PAD_X]) != 0;
  if (b == IB_PAD_LEFT_TRIGGER) return padState_.Gamepad.bLeftTrigger != 0;
  if (b == IB_PAD_RIGHT_TRIGGER) return padState_.Gamepad.bRightTrigger != 0;
  return (padState_.Gamepad.wButtons & platform::XINPUT_GAMEPAD_START) != 0;
}

void InputManager::update(float frameDelta) {
  platform::Cursor::show(!hideCursor_);

  padState_ = platform::XInputState{};
  if (!platform::GamePad::getState(padUserIndex_, padState_)) {
    padState_ = platform::XInputState{};
    padConnected_ = false;
  } else {
    leftStickPrevMagnitude_ = leftStickMagnitude_;
    rightStickPrevMagnitude_ = rightStickMagnitude_;
    padConnected_ = true;
    const platform::XInputGamepad& g = padState_.Gamepad;
    readStick(g.sThumbLX, g.sThumbLY, leftStickDirX_, leftStickDirY_, leftStickMagnitude_);
    readStick(g.sThumbRX, g.sThumbRY, rightStickDirX_, rightStickDirY_, rightStickMagnitude_);
  }

  // The mouse's own movement, not a cursor put back at a fixed screen point: that point may lie
  // outside the window (a small window, or one a window manager placed elsewhere), and a cursor
  // that does not go back there reads as a jump of hundreds of pixels every frame.
  const bool held = captureCursor_ && hideCursor_;
  platform::Cursor::hold(held);
  const platform::MouseMotion motion = platform::Cursor::takeMotion();
  if (held && cursorDeltaValid_) {
    cursorDeltaX_ = motion.dx;
    cursorDeltaY_ = motion.dy;
  } else {
    // Movement counts only while the cursor is held, and not what came before the hold.
    cursorDeltaX_ = cursorDeltaY_ = 0;
  }
  cursorDeltaValid_ = true;

  int keyPresses[kKeyCount];
  platform::Keyboard::takePresses(keyPresses, kKeyCount);
  for (int b = 0; b < INPUT_BUTTON_COUNT; ++b) {
    Button& button = buttons_[b];
    button.before = button.now;
    // Pad entries keep their last value while no pad answers.
    const bool padEntry = b >= IB_PAD_X && b <= IB_PAD_RIGHT_TRIGGER;
    const bool live = padEntry && !padConnected_ ? button.now : sourceOf(b);
    // Keys and mouse buttons count their presses as they come; the polled pad and wheel
    // have only their state, whose rise is the press.
    if (b <= IB_MOUSE_MIDDLE) button.queued += mousePresses_[b];
    else if (b >= IB_KEY_W && b <= IB_KEY_CONTROL) button.queued += keyPresses[kButtonKeys[b - IB_KEY_W]];
    else if (live && !button.before) ++button.queued;
    step(button, live);
    button.held = button.now ? button.held + frameDelta : 0.0f;
  }

  for (int k = 0; k < kKeyCount; ++k) {
    keys_[k].queued += keyPresses[k];
    step(keys_[k], platform::Keyboard::isKeyDown(k));
  }
  for (int& presses : mousePresses_) presses = 0;

  wheel_ = 0;
}

bool InputManager::isDown(int b) const { return validButton(b) && buttons_[b].now; }

// No limit on the held time here: a press first seen in a long frame already carries that
// frame's delta, and a slow machine (a frame a second) would otherwise never see a press.
bool InputManager::isJustPressed(int b) const { return validButton(b) && buttons_[b].pressed; }

bool InputManager::isReleased(int b) const { return validButton(b) && !buttons_[b].now && buttons_[b].before; }

bool InputManager::isUp(int b) const { return !isDown(b); }

float InputManager::getHeldTime(int b) const { return validButton(b) ? buttons_[b].held : 0.0f; }

bool InputManager::isKeyDown(int vk) const { return vk >= 0 && vk < kKeyCount && platform::Keyboard::isKeyDown(vk); }

bool InputManager::isKeyPressed(int vk) const {
  return vk >= 0 && vk < kKeyCount && keys_[vk].pressed;
}

bool InputManager::isKeyReleased(int vk) const {
  return vk >= 0 && vk < kKeyCount && !keys_[vk].now && keys_[vk].before;
}

void InputManager::holdForPause() {
  for (int b = 0; b < INPUT_BUTTON_COUNT; ++b) pausedButtons_[b] = buttons_[b];
  for (int k = 0; k < kKeyCount; ++k) pausedKeys_[k] = keys_[k];
}

void InputManager::resumeAfterPause() {
  for (int b = 0; b < INPUT_BUTTON_COUNT; ++b) {
    buttons_[b] = pausedButtons_[b];
    buttons_[b].pressed = false;
    buttons_[b].queued = 0;
  }
  for (int k = 0; k < kKeyCount; ++k) {
    keys_[k] = pausedKeys_[k];
    keys_[k].pressed = false;
    keys_[k].queued = 0;
  }
}

void InputManager::onFocusGained() {
  if (hideCursor_) {
    captureCursor_ = true;
    cursorDeltaValid_ = false;
  }
  platform::Cursor::show(false);
}

void InputManager::onFocusLost() {
  captureCursor_ = false;
  platform::Cursor::hold(false);
  platform::Cursor::show(true);
}

void InputManager::hideAndCapture() {
  platform::Cursor::show(false);
  hideCursor_ = true;
  captureCursor_ = true;
}

void InputManager::showAndRelease() {
  platform::Cursor::hold(false);
  platform::Cursor::show(true);
  hideCursor_ = false;
  captureCursor_ = false;
}

platform::XInputState InputManager::getPadState() {
  platform::XInputState s;
  if (!platform::GamePad::getState(padUserIndex_, s)) s = platform::XInputState{};
  return s;
}

bool InputManager::isPadButton(uint16_t mask) const { return (padState_.Gamepad.wButtons & mask) != 0; }

bool InputManager::isLeftTriggerDown() const { return padState_.Gamepad.bLeftTrigger != 0; }

bool InputManager::isRightTriggerDown() const { return padState_.Gamepad.bRightTrigger != 0; }

void InputManager::setVibration(uint16_t leftMotor, uint16_t rightMotor) {
  platform::GamePad::setVibration(padUserIndex_, leftMotor, rightMotor);
}

void InputManager::setMouseButton(int which, bool down) {
  if (which < 0 || which > 2) return;
  if (which == 0) mouseLeft_ = down;
  else if (which == 1) mouseRight_ = down;
  else mouseMiddle_ = down;
  if (down) ++mousePresses_[which];
}

void InputManager::setWheel(int delta) { wheel_ = delta; }
