#pragma once
// Samples the keyboard, the mouse and the first game pad once per frame into a
// snapshot that the rest of the frame queries: 36 logical buttons with their
// previous state and held time, the whole virtual-key range, both sticks past
// a dead zone, and the mouse movement while the cursor is held in the window.
#include <cstdint>

#include "game/core/Singleton.h"
#include "platform/window/GamePad.h"
#include "platform/window/Keyboard.h"

/// Logical buttons sampled each frame (index into the button table).
enum InputButton {
  IB_MOUSE_LEFT = 0,
  IB_MOUSE_RIGHT,
  IB_MOUSE_MIDDLE,
  IB_WHEEL_UP,
  IB_WHEEL_DOWN,
  IB_KEY_W,
  IB_KEY_S,
  IB_KEY_A,
  IB_KEY_D,
  IB_KEY_Q,
  IB_KEY_E,
  IB_KEY_SPACE,
  IB_KEY_R,
  IB_KEY_F,
  IB_KEY_ENTER,
  IB_KEY_ESCAPE,
  IB_KEY_F1,
  IB_KEY_UP,
  IB_KEY_DOWN,
  IB_KEY_LEFT,
  IB_KEY_RIGHT,
  IB_KEY_SHIFT,
  IB_KEY_CONTROL,
  IB_PAD_X,
  IB_PAD_Y,
  IB_PAD_A,
  IB_PAD_B,
  IB_PAD_DPAD_LEFT,
  IB_PAD_DPAD_RIGHT,
  IB_PAD_DPAD_UP,
  IB_PAD_DPAD_DOWN,
  IB_PAD_LEFT_SHOULDER,
  IB_PAD_RIGHT_SHOULDER,
  IB_PAD_LEFT_TRIGGER,
  IB_PAD_RIGHT_TRIGGER,
  IB_PAD_START,
  INPUT_BUTTON_COUNT
};

/// The per-frame input snapshot.
class InputManager : public PersistentSingleton<InputManager> {
 public:
  /// Number of virtual-key codes in the key table (0-254).
  static constexpr int kKeyCount = 255;
  /// Raw stick length at or below which a stick reads as centred.
  static constexpr float kStickDeadZone = 7849.0f;

  /// Everything cleared, cursor delta invalid, cursor to be hidden.
  InputManager();

  /// Samples every device, using the game timer's frame delta for held times.
  void update();
  /// Samples every device; `frameDelta` (seconds) is added to the held time of each held button.
  void update(float frameDelta);

  /// True while the button is down in this frame's snapshot.
  bool isDown(int button) const;
  /// A press is reported in this frame: each press once, in the frame it is first seen
  /// however long that frame took; a second press that came within the same frame is
  /// reported in the next one (the button stays down for it).
  bool isJustPressed(int button) const;
  /// Up now and down the frame before.
  bool isReleased(int button) const;
  /// Not down now.
  bool isUp(int button) const;
  /// Seconds the button has been held (0 when up).
  float getHeldTime(int button) const;
  /// The live state of a virtual key, not the snapshot; false outside 0-254.
  bool isKeyDown(int vk) const;
  /// The key table reports a press of the key in this frame (each press once, as isJustPressed).
  bool isKeyPressed(int vk) const;
  /// The key table says up now and down the frame before.
  bool isKeyReleased(int vk) const;

  /// Window focus arrived: capture the cursor (when it is to be hidden) and hide it.
  void onFocusGained();
  /// Window focus left: release and show the cursor.
  void onFocusLost();
  /// Hides and captures the cursor.
  void hideAndCapture();
  /// Shows and releases the cursor.
  void showAndRelease();

  /// The game stops reading the input (its level is paused) while the menu goes on with it:
  /// keeps the buttons and keys as the game last saw them.
  void holdForPause();
  /// The game reads the input again: presses made while it was paused are dropped, not played
  /// now, and the next frame compares with what the game last saw (a key let go meanwhile is
  /// seen released, one held through the pause keeps its held time).
  void resumeAfterPause();

  /// A fresh query of the pad, copied out (all zero when no pad answers).
  platform::XInputState getPadState();
  /// True when any bit of `mask` is set in the last pad state's buttons word.
  bool isPadButton(uint16_t mask) const;
  /// The last pad state's left trigger is not zero.
  bool isLeftTriggerDown() const;
  /// The last pad state's right trigger is not zero.
  bool isRightTriggerDown() const;
  /// Sends both motor speeds to the pad at once.
  void setVibration(uint16_t leftMotor, uint16_t rightMotor);

  /// The window procedure reports mouse button 0 (left), 1 (right) or 2 (middle) going down or up.
  void setMouseButton(int which, bool down);
  /// The window procedure reports a wheel delta (multiples of 120, positive away from the user).
  void setWheel(int delta);
  /// The last wheel delta reported since the previous update.
  int getWheel() const { return wheel_; }

  /// The last pad query answered.
  bool isPadConnected() const { return padConnected_; }
  /// Left stick unit direction, x.
  float getLeftStickDirX() const { return leftStickDirX_; }
  /// Left stick unit direction, y (+up).
  float getLeftStickDirY() const { return leftStickDirY_; }
  /// Left stick deflection past the dead zone, 0..1.
  float getLeftStickMagnitude() const { return leftStickMagnitude_; }
  /// Left stick deflection of the frame before.
  float getLeftStickPrevMagnitude() const { return leftStickPrevMagnitude_; }
  /// Right stick unit direction, x.
  float getRightStickDirX() const { return rightStickDirX_; }
  /// Right stick unit direction, y (+up).
  float getRightStickDirY() const { return rightStickDirY_; }
  /// Right stick deflection past the dead zone, 0..1.
  float getRightStickMagnitude() const { return rightStickMagnitude_; }
  /// Mouse movement this frame in pixels, x (0 unless the cursor is captured).
  int getCursorDeltaX() const { return cursorDeltaX_; }
  /// Mouse movement this frame in pixels, y.
  int getCursorDeltaY() const { return cursorDeltaY_; }
  /// True while the cursor is held in the window.
  bool isCursorCaptured() const { return captureCursor_; }
  /// The pad user queried (0).
  uint32_t getPadUserIndex() const { return padUserIndex_; }

 private:
  struct Key {
    bool now = false;
    bool before = false;
    bool pressed = false;  // a press is reported in this frame
    int queued = 0;        // presses seen and not yet reported, one a frame
  };
  struct Button : Key {
    float held = 0.0f;
  };

  bool sourceOf(int button) const;
  // Reports the next queued press, if any; a press released before the frame still shows
  // the key down for that frame.
  static void step(Key& key, bool live);
  static void readStick(int16_t rawX, int16_t rawY, float& dirX, float& dirY, float& magnitude);

  bool padConnected_ = false;
  platform::XInputState padState_;
  uint32_t padUserIndex_ = 0;
  Key keys_[kKeyCount];
  float leftStickDirX_ = 0.0f;
  float leftStickDirY_ = 0.0f;
  float leftStickMagnitude_ = 0.0f;
  float rightStickDirX_ = 0.0f;
  float rightStickDirY_ = 0.0f;
  float rightStickMagnitude_ = 0.0f;
  float leftStickPrevMagnitude_ = 0.0f;
  float rightStickPrevMagnitude_ = 0.0f;
  bool mouseLeft_ = false;
  bool mouseRight_ = false;
  bool mouseMiddle_ = false;
  // Presses of mouse buttons 0-2 since the last update (keys count theirs in the keyboard).
  int mousePresses_[3] = {0, 0, 0};
  int wheel_ = 0;
  Button buttons_[INPUT_BUTTON_COUNT];
  // The states the game last saw before its pause.
  Button pausedButtons_[INPUT_BUTTON_COUNT];
  Key pausedKeys_[kKeyCount];
  int cursorDeltaX_ = 0;
  int cursorDeltaY_ = 0;
  bool cursorDeltaValid_ = false;
  bool captureCursor_ = false;
  bool hideCursor_ = true;
};
