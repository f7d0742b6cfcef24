#pragma once
// The mouse cursor in screen coordinates, shown or hidden, and moved by the
// program; and the mouse's own movement, summed between two looks, for a game
// that holds the pointer in its window. Position and movement are tracked from
// motion events so that headless runs and injected motion behave like a real
// pointer.
#include <cstdint>

namespace platform {

/// A point in screen pixels.
struct ScreenPoint {
  int x = 0;  ///< pixels from the left edge of the screen
  int y = 0;  ///< pixels from the top edge of the screen
};

/// Mouse movement in pixels.
struct MouseMotion {
  int dx = 0;  ///< pixels to the right
  int dy = 0;  ///< pixels down
};

/// Cursor position, visibility, warping and held movement.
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
  /// Holds the pointer in the focused window and reports its movement however far it goes (true),
  /// or lets it go (false); false when the system cannot hold it (a headless driver).
  static bool hold(bool held);
  /// True while the pointer is asked to be held.
  static bool isHeld();
  /// The mouse's movement since the last call (the sum of the motion reported in between).
  static MouseMotion takeMotion();
  /// Records pointer motion reported in a window's client coordinates with the movement that
  /// brought it there (called by the input watch).
  static void noteMotion(uint32_t windowId, int x, int y, int dx, int dy);
};

} // namespace platform
