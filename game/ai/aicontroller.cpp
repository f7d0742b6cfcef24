#include "game/ai/aicontroller.h"

#include <cassert>

#include "game/ai/AIManager.h"
#include "game/core/Log.h"

aicontroller::~aicontroller() { AIManager::get().unregisterController(this); }

void aicontroller::requestState(const std::string& name) { changeState(std::string(name)); }

bool aicontroller::onMessage(const std::string&, EventParams*) { return false; }

void aicontroller::registerStates() {}

void aicontroller::addStateHandler(const std::string& name, StateHandler handler) {
  const auto [it, added] = states_.emplace(name, handler);
  // Registering the same states again (a controller reset) is harmless; two handlers for one name are not.
  const bool same = added || it->second == handler;
  assert(same && "two handlers for one state");
  if (!same) Log::error("state \"%s\" registered twice with another handler; the first one stays", name.c_str());
}

int aicontroller::changeState(const std::string& name) {
  const auto it = states_.find(name);
  if (it == states_.end()) {
    // Names reach here from scripts and messages: a typo there must not end the game.
    Log::errorOnce("unknownstate:" + name, "no state \"%s\"; the state stays \"%s\"", name.c_str(),
                   currentName_.c_str());
    return -1;
  }
  currentName_ = name;
  current_ = it->second;
  return 0;
}

void aicontroller::runCurrentState() {
  if (current_ != nullptr) (this->*current_)();
}
