#pragma once
// Display modes of the primary display, listed smallest first so that the last
// mode listed is the largest, enumerated by index until the index runs out.

namespace platform {

/// One display mode.
struct DisplayMode {
  int width = 0;  ///< pixels
  int height = 0;  ///< pixels
  int refreshRate = 0;  ///< Hz, 0 when unknown
};

/// Enumerates the primary display's modes.
class DisplayModes {
public:
  /// Fills `out` with mode `index` (0 = smallest); false past the last mode or without a display.
  static bool enumerate(int index, DisplayMode& out);
};

} // namespace platform
