#pragma once
// A fixed table of projectile slots. Nothing in the game fills it yet; it
// forgets a projectile whose entity announces its component's removal.
#include <vector>

#include "game/core/Singleton.h"

class Component;
class Event;

class ProjectileManager : public PersistentSingleton<ProjectileManager> {
 public:
  /// Level boot: count empty slots, and the "component_removed" listener (subscribed once).
  void init();
  /// The slots; null is empty.
  const std::vector<Component*>& getSlots() const { return slots; }

  std::vector<Component*> slots;  ///< Projectile components, null for an empty slot.
  int count = 4;                  ///< Number of slots.

 private:
  void onComponentRemoved(Event& event);
};
