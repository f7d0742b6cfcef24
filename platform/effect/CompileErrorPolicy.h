#pragma once
// What happens when an effect does not compile. The compiler's text goes to
// standard error; with a display the person also sees it in a message box and can
// fix the file before pressing Retry (the caller then compiles again) or end the
// program with Quit or a stop signal. Without one, or after Quit, the program ends
// with a non-zero status, since nobody could ever press Retry.
// Tests replace the handler to exercise the error path without exiting.
#include <functional>
#include <string>

class CompileErrorPolicy {
 public:
  enum Action { Retry, GiveUp };
  using Handler = std::function<Action(const std::string& path, const std::string& text)>;

  /// Reports a failed compilation through the installed handler (or the default one).
  static Action report(const std::string& path, const std::string& text);
  /// Installs a handler; an empty one restores the default.
  static void setHandler(Handler h);
  /// The default: the text to stderr; Retry when someone at a display answers the box so,
  /// else exit(1).
  static Action defaultHandler(const std::string& path, const std::string& text);
  /// Whether a person can see a message box (a real video driver and a display).
  static bool hasDisplay();
};
