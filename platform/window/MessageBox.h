#pragma once
// A modal message for the person at the screen; on a run without a display
// it goes to standard error instead of waiting for a click nobody can give.
// A box that shows still ends on a stop signal (SIGINT, SIGTERM), and never
// outlives the program: SDL draws it in a child process, which goes with it.
#include <string>

namespace platform {

/// Shows blocking messages.
class MessageBox {
public:
  /// How a question was answered.
  enum class Answer {
    Retry,    ///< the "Retry" button (or Enter)
    Quit,     ///< the "Quit" button, Escape or the box closed
    Stopped,  ///< a stop signal arrived while the box showed; the box is gone
    NoBox     ///< no box could be shown (headless, unattended, or SDL refused it)
  };

  /// Prints "caption: text" to stderr, then shows it in a box with a display and waits for
  /// OK or a stop signal. Returns 1 (OK).
  static int show(const std::string& caption, const std::string& text);
  /// Shows `text` with the buttons "Retry" and "Quit" and waits for one of them or a stop
  /// signal; prints nothing (the caller says what the answer leads to).
  static Answer askRetryOrQuit(const std::string& caption, const std::string& text);
  /// True when show() would print instead of opening a box.
  static bool isHeadless();
  /// An unattended run (a scripted or frame-limited one) prints its messages even with a display.
  static void setUnattended(bool on);
  /// Whether setUnattended(true) was called: nobody is there to answer.
  static bool isUnattended();
};

} // namespace platform
