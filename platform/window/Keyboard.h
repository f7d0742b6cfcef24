#pragma once
// Asynchronous key state by virtual-key code. The state is written the moment
// an event enters SDL's queue (real or injected), not when the game takes the
// message, so it behaves like a key-state read rather than a message.

namespace platform {

/// Live key state by virtual-key code.
class Keyboard {
public:
  /// Key state word: bit 15 set while the key is down (0x8000), 0 otherwise; 0 for codes outside 0-255.
  static short getAsyncKeyState(int vk);
  /// True while the key is down; false for codes outside 0-255.
  static bool isKeyDown(int vk);
  /// For codes 0 to count-1: how often the key went down since the last call, whether or
  /// not it is up again now (side-neutral codes: both sides together); clears every count.
  static void takePresses(int* out, int count);
  /// Records a key change by SDL scancode (called by the input watch).
  static void noteScancode(int scancode, bool down);
  /// Releases every key, e.g. when the input layer restarts.
  static void releaseAll();
  /// Installs the SDL event watch that feeds keys and the cursor (idempotent).
  static void installWatch();
};

} // namespace platform
