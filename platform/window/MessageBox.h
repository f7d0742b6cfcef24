#pragma once
// A modal message for the person at the screen; on a run without a display
// it goes to standard error instead of waiting for a click nobody can give.
#include <string>

namespace platform {

/// Shows blocking messages.
class MessageBox {
public:
  /// Shows `text` under `caption` and waits for OK; prints "caption: text" to stderr when headless. Returns 1 (OK).
  static int show(const std::string& caption, const std::string& text);
  /// True when show() would print instead of opening a box.
  static bool isHeadless();
  /// An unattended run (a scripted or frame-limited one) prints its messages even with a display.
  static void setUnattended(bool on);
  /// Whether setUnattended(true) was called: nobody is there to answer.
  static bool isUnattended();
};

} // namespace platform
