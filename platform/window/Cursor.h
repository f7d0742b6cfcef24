#pragma once
// The mouse cursor in screen coordinates, shown or hidden, and moved by the
// program. The position is tracked from motion events so that headless runs
// and injected motion behave like a real pointer.
#include <cstdint>

namespace platform {

/// A point in screen pixels.
struct ScreenPoint {
  int x = 0;  ///< pixels from the left edge of the screen
  int y = 0;  ///< pixels from the top edge of the screen
};

/// Cursor position, visibility and warping.
class Cursor {
public:
  /// The cursor position in screen pixels.
  static ScreenPoint getPos();
  /// Moves the cursor to a screen point (the real pointer too, when it lies inside a window).
  static void setPos(int x, int y);
  /// Shows (true) or hides (false) the cursor; repeated calls are harmless.
  static void show(bool visible);
  /// True when the cursor was last asked to be visible.
  static bool isVisible();
  /// Records pointer motion reported in a window's client coordinates (called by the input watch).
  static void noteMotion(uint32_t windowId, int x, int y);
};

} // namespace platform
