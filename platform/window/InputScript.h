#pragma once
// A recorded run of input for the real program: lines "<frame> <name> down|up"
// played through the input injector at those frame numbers, so a test can
// drive the whole game as a person would. Names are SDL's key names ("Space",
// "Return", "Escape", "W", "Tab", "Left Ctrl" ...) or mouse1 (left), mouse2 (right) and
// mouse3 (middle); "#" starts a comment.
#include <string>
#include <vector>

namespace platform {

/// A parsed input script and the position reached in it.
class InputScript {
public:
  /// One press or release.
  struct Event {
    long frame = 0;  ///< frame (counted from 0) whose input sees it
    int key = 0;  ///< virtual-key code, 0 for a mouse button
    int mouseButton = -1;  ///< 0 left, 1 right, 2 middle; -1 for a key
    bool down = false;
  };

  /// Reads a script file; false with "file:line: reason" (or "file: reason") in *error,
  /// leaving the script empty, when any line is wrong.
  bool load(const std::string& path, std::string* error);
  /// Parses script text; `name` is used in error messages.
  bool parse(const std::string& text, const std::string& name, std::string* error);
  /// Injects every event of frames up to `frame` not injected yet (mouse at the main window's centre).
  void injectUpTo(long frame);
  /// The events in frame order.
  const std::vector<Event>& events() const { return events_; }

private:
  std::vector<Event> events_;
  size_t next_ = 0;
};

} // namespace platform
