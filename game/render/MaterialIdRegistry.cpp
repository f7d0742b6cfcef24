/*
 * Hands out ids in order of first sight: "a" gets 0, "b" gets 1, and "a" again gets 0.
 */
#include "game/render/MaterialIdRegistry.h"

MaterialIdRegistry& MaterialIdRegistry::get() {
  static MaterialIdRegistry* const instance = new MaterialIdRegistry;  // never destroyed: see Singleton.h
  return *instance;
}

int MaterialIdRegistry::getId(const std::string& name) {
  auto it = ids_.find(name);
  if (it != ids_.end()) return it->second;
  ids_.emplace(name, nextId_);
  return nextId_++;
}
