#pragma once
// An entity registered with the entity manager under a name and a tag, at a
// position: what most component tests put their component on.
#include <string>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"

namespace fixtures {

inline Entity* addEntity(const std::string& name, const std::string& tag, const Vector3& at) {
  Entity* e = new Entity;
  e->setName(name);
  e->setTag(tag);
  e->setPosition(at);
  EntityManager::get().addEntity(e);
  return e;
}

}  // namespace fixtures
