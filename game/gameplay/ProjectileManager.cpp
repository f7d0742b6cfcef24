/*
 * Keeps a fixed-size table of projectile component slots and empties a slot when a component
 * removal is announced for its owner. init sizes the table from count and subscribes the listener
 * under this object's key.
 */
#include "game/gameplay/ProjectileManager.h"

#include "game/core/Component.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"

void ProjectileManager::init() {
  slots.assign(static_cast<size_t>(count), nullptr);
  EventDispatcher::get().subscribe(EventNames::COMPONENT_REMOVED, [this](Event& e) { onComponentRemoved(e); },
                                   listenerKey(this));
}

void ProjectileManager::onComponentRemoved(Event& event) {
  const int id = event.params.get<int>("id", -1);
  // Only the first slot whose owner id matches the event's "id" is cleared; an event without an id
  // reads as -1.
  for (int i = 0; i < count && i < static_cast<int>(slots.size()); ++i) {
    Component*& slot = slots[static_cast<size_t>(i)];
    if (slot != nullptr && slot->getOwner() != nullptr && static_cast<int>(slot->getOwnerId()) == id) {
      slot = nullptr;
      return;
    }
  }
}
