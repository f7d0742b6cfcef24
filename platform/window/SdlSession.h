#pragma once
// Reference-counted start and stop of SDL subsystems, so the window, the pads
// and the tests can each ask for what they need without owning SDL.
#include <cstdint>

namespace platform {

/// Starts SDL subsystems on demand and installs the input watch once.
class SdlSession {
public:
  /// Starts the event, video and game-controller subsystems; false (with a message on stderr) on failure.
  /// On the X display of DISPLAY (no other driver asked for) it waits a few seconds for a server
  /// that drops connections while it resets, and keeps a connection of its own there for the
  /// program's life; a display nothing answers on fails at once, its message naming the cause.
  static bool acquireVideo();
  /// Starts the event and game-controller subsystems only (enough for keys, cursor and pads).
  static bool acquireInput();
  /// Releases one acquireVideo.
  static void releaseVideo();
  /// Releases one acquireInput.
  static void releaseInput();
  /// True when the video driver cannot show anything to a person (offscreen, dummy or none).
  static bool isHeadless();
};

} // namespace platform
