#pragma once
// The thread's message queue in the Windows manner: a non-blocking take of one
// message at a time, translated from SDL events, and a quit message that is
// handed out only once nothing else waits.
#include "platform/window/WindowMessage.h"

namespace platform {

/// Takes, dispatches and posts window messages.
class MessageQueue {
public:
  /// Takes one waiting message without blocking; false when none waits.
  static bool peekMessage(WindowMessage& out);
  /// Sends a message to its window's procedure; 0 for messages without a window.
  static intptr_t dispatchMessage(const WindowMessage& msg);
  /// Queues WM_QUIT with this exit code; it is taken after every other waiting message.
  static void postQuitMessage(int exitCode);
  /// Forgets every queued message and a pending quit (for a fresh start in tests).
  static void clear();
};

} // namespace platform
