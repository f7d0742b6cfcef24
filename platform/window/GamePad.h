#pragma once
// Game pads over SDL's game controller, reported in the XInput layout the game
// is written against: a buttons word with XInput's bit masks, triggers 0-255,
// thumbs as signed 16-bit values with +Y pointing up, two motor speeds.
#include <cstdint>

namespace platform {

/// Button bits of XInputGamepad::wButtons.
enum XInputButton : uint16_t {
  XINPUT_GAMEPAD_DPAD_UP = 0x0001,
  XINPUT_GAMEPAD_DPAD_DOWN = 0x0002,
  XINPUT_GAMEPAD_DPAD_LEFT = 0x0004,
  XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008,
  XINPUT_GAMEPAD_START = 0x0010,
  XINPUT_GAMEPAD_BACK = 0x0020,
  XINPUT_GAMEPAD_LEFT_THUMB = 0x0040,
  XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080,
  XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100,
  XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200,
  XINPUT_GAMEPAD_A = 0x1000,
  XINPUT_GAMEPAD_B = 0x2000,
  XINPUT_GAMEPAD_X = 0x4000,
  XINPUT_GAMEPAD_Y = 0x8000,
};

/// The pad's controls at one moment.
struct XInputGamepad {
  uint16_t wButtons = 0;  ///< XInputButton bits
  uint8_t bLeftTrigger = 0;  ///< 0 released .. 255 fully pressed
  uint8_t bRightTrigger = 0;  ///< 0 released .. 255 fully pressed
  int16_t sThumbLX = 0;  ///< left stick, +right
  int16_t sThumbLY = 0;  ///< left stick, +up
  int16_t sThumbRX = 0;  ///< right stick, +right
  int16_t sThumbRY = 0;  ///< right stick, +up
};

/// A pad state with its change counter.
struct XInputState {
  uint32_t dwPacketNumber = 0;  ///< changes whenever the controls change
  XInputGamepad Gamepad;  ///< the controls
};

/// Number of pads (users 0-3).
constexpr uint32_t kMaxPads = 4;

/// Reads pads and drives their motors.
class GamePad {
public:
  /// Reads pad `userIndex` now; false (and `out` untouched) when no pad answers there.
  static bool getState(uint32_t userIndex, XInputState& out);
  /// Sets both motor speeds (0-65535) at once; false when no pad answers or it cannot rumble.
  static bool setVibration(uint32_t userIndex, uint16_t leftMotor, uint16_t rightMotor);
  /// The speeds last sent to `userIndex` (left, right), whether or not the pad could rumble.
  static void lastVibration(uint32_t userIndex, uint16_t& leftMotor, uint16_t& rightMotor);
  /// Closes every opened pad.
  static void closeAll();
  /// Forgets every pad without closing it (SDL has closed them when its controller layer stopped).
  static void forgetAll();
};

} // namespace platform
