#pragma once
// What happens when an effect does not compile. With a display the person sees
// the compiler's text in a message box and can fix the file before pressing OK
// (the caller then retries); without one the text goes to standard error and the
// program ends with a non-zero status, since nobody could ever press OK.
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
  /// The default: message box and Retry with a display and someone to answer, else stderr and exit(1).
  static Action defaultHandler(const std::string& path, const std::string& text);
  /// Whether a person can see a message box (a real video driver and a display).
  static bool hasDisplay();
};
