/*
 * Keeps an unowned list of components and calls their update and lateUpdate each frame. Components
 * enter through addComponent, which skips duplicates, and leave through removeComponent, a removal
 * mark seen in update, or a component_removed event naming their owner's id; init must run for
 * that event to be heard.
 */
#include "game/core/GameplayManager.h"

#include <algorithm>

#include "game/core/Component.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/Profiler.h"

void GameplayManager::init() {
  EventDispatcher::get().subscribe(EventNames::COMPONENT_REMOVED, [this](Event& e) { onComponentRemoved(e); },
                                   listenerKey(this));
}

void GameplayManager::addComponent(Component* component) {
  if (component == nullptr) return;
  if (std::find(components_.begin(), components_.end(), component) == components_.end())
    components_.push_back(component);
}

void GameplayManager::removeComponent(Component* component) {
  const auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
}

void GameplayManager::update() {
  static Profile* const profile = Profiler::get().getEntry("gameplay");
  const ProfileScope timed(profile);
  // By position and re-reading the size: an update may append to the list.
  for (size_t i = 0; i < components_.size();) {
    Component* c = components_[i];
    if (c->isMarkedForRemoval()) {
      // Erasing without advancing i: the next entry slides into position i.
      components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (c->isActive()) c->update();
    // An update that removed itself or an earlier entry has already moved the next one here.
    if (i < components_.size() && components_[i] == c) ++i;
  }
}

void GameplayManager::lateUpdate() {
  // Marked components are not erased here, and active ones still get their lateUpdate.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->isActive()) components_[i]->lateUpdate();
}

void GameplayManager::clear() { components_.clear(); }

void GameplayManager::onComponentRemoved(Event& event) {
  const int id = event.params.get<int>("id", -1);
  for (auto it = components_.begin(); it != components_.end(); ++it) {
    // Only the first component whose owner id matches is erased; components without an owner never
    // match, and an event without "id" reads as -1.
    if ((*it)->getOwner() != nullptr && static_cast<int>((*it)->getOwnerId()) == id) {
      components_.erase(it);
      return;
    }
  }
}
