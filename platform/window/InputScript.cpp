/*
 * Turns script text into press and release events sorted by frame, then replays them through the
 * input injector as frames advance. Both load and parse empty the script and reset the replay
 * position first, and parse fills a local list that it keeps only after every line passes, so any
 * error leaves the script empty. injectUpTo moves a persistent position forward, so each event is
 * injected at most once.
 */
#include "platform/window/InputScript.h"

#include "platform/window/InputInjector.h"
#include "platform/window/VirtualKey.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Writes "where: why" only when error is non-null and always returns false, so callers can return
// it directly.
bool fail(std::string* error, const std::string& where, const std::string& why) {
  if (error) *error = where + ": " + why;
  return false;
}

}  // namespace

bool InputScript::load(const std::string& path, std::string* error) {
  events_.clear();
  next_ = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, path, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(error, path, "cannot be read");
  return parse(text.str(), path, error);
}

bool InputScript::parse(const std::string& text, const std::string& name, std::string* error) {
  events_.clear();
  next_ = 0;
  std::vector<Event> events;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = name + ":" + std::to_string(number);
    const size_t hash = line.find('#');
    // Everything after a '#' is dropped, so a name can never contain '#'.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;  // blank or comment only
    if (words.size() < 3) return fail(error, where, "expected \"<frame> <key-or-button> down|up\"");
    const std::string& frameText = words.front();
    const std::string& action = words.back();
    // SDL names some keys with a space ("Left Ctrl", "Page Up"): the words between make the name.
    std::string what = words[1];
    // For example, "12 Left Ctrl down" splits into four words, and the two middle ones become
    // "Left Ctrl".
    for (size_t i = 2; i + 1 < words.size(); ++i) what += " " + words[i];

    Event e;
    char* end = nullptr;
    errno = 0;
    e.frame = std::strtol(frameText.c_str(), &end, 10);
    // errno catches out-of-range numbers, *end catches trailing text such as "12a", and the
    // first-character digit test rejects signs such as "+5".
    if (errno != 0 || *end != '\0' || e.frame < 0 || !std::isdigit(static_cast<unsigned char>(frameText[0])))
      return fail(error, where, "\"" + frameText + "\" is not a frame number");

    if (action == "down") e.down = true;
    else if (action != "up") return fail(error, where, "\"" + action + "\" is neither down nor up");

    if (what.size() == 6 && what.compare(0, 5, "mouse") == 0 && what[5] >= '1' && what[5] <= '3') {
      e.mouseButton = what[5] - '1';
    } else {
      const SDL_Scancode sc = SDL_GetScancodeFromName(what.c_str());
      e.key = sc == SDL_SCANCODE_UNKNOWN ? 0 : VirtualKey::fromScancode(sc);
      if (e.key == 0) return fail(error, where, "\"" + what + "\" is not a key the game knows, nor mouse1..mouse3");
    }
    events.push_back(e);
  }
  // The sort is stable, so "5 A down" before "5 A up" in the file stays in that order.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  events_ = std::move(events);
  return true;
}

void InputScript::injectUpTo(long frame) {
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
    const Event& e = events_[next_];
    if (e.mouseButton < 0) {
      InputInjector::key(e.key, e.down);
    } else {
      const Window* w = Window::mainWindow();
      // The centre is taken from the current main window at each injection; with no window the
      // point is (0, 0).
      InputInjector::mouseButton(e.mouseButton, e.down, w ? w->clientWidth() / 2 : 0,
                                 w ? w->clientHeight() / 2 : 0);
    }
  }
}

}  // namespace platform
