#pragma once
// Feeds input into the platform layer as if a person had used the devices:
// events go through SDL's queue (so the key state, the cursor and the message
// pump all see them) and pads are SDL virtual controllers. For tests and
// scripted runs.
#include "platform/window/GamePad.h"

namespace platform {

/// Synthesised keyboard, mouse, window and pad input.
class InputInjector {
public:
  /// Presses or releases a key by virtual-key code; false when the code has no key.
  static bool key(int vk, bool down);
  /// Types UTF-8 text (one WM_CHAR per character).
  static bool text(const char* utf8);
  /// Presses or releases mouse button 0 (left), 1 (right) or 2 (middle) at a client point.
  static bool mouseButton(int button, bool down, int x, int y);
  /// Moves the pointer to a client point of the main window (its movement counted from where it was).
  static bool mouseMotion(int x, int y);
  /// Moves the mouse by a number of pixels (right and down) from the point of the last move.
  static bool mouseMove(int dx, int dy);
  /// Turns the wheel by a number of notches, positive away from the user.
  static bool wheel(int notches);
  /// The main window gains (true) or loses (false) the keyboard focus.
  static bool focus(bool gained);
  /// The person clicks the main window's close button.
  static bool closeWindow();
  /// Plugs in a virtual pad; returns false when SDL cannot make one.
  static bool attachPad();
  /// Sets every control of the virtual pad (XInput layout); false without one.
  static bool setPad(const XInputGamepad& pad);
  /// Unplugs the virtual pad.
  static void detachPad();
};

} // namespace platform
