/*
 * Looks up SerializerWrapper pointers by name; the map never deletes them, and one object may sit
 * under several names.
 */
#include "game/core/PropertiesRegistry.h"

void PropertiesRegistry::add(const std::string& name, SerializerWrapper* object) { objects_[name] = object; }

SerializerWrapper* PropertiesRegistry::get(const std::string& name) const {
  const auto it = objects_.find(name);
  return it == objects_.end() ? nullptr : it->second;
}

void PropertiesRegistry::remove(const SerializerWrapper* object) {
  for (auto it = objects_.begin(); it != objects_.end();) {
    // erase returns the following iterator, so the loop never steps from an erased node.
    it = it->second == object ? objects_.erase(it) : std::next(it);
  }
}
