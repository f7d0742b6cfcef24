#pragma once
// The per-frame list of the components that play sounds by themselves
// (animation, wind and flash-eyes sounds, the waterfall). It takes the place
// of the gameplay manager's update list, at the same place in the frame,
// until that manager joins the game.
#include <cstddef>
#include <vector>

#include "game/core/Singleton.h"

class Component;

class SoundUpdateList : public Singleton<SoundUpdateList> {
 public:
  /// Appends the component unless it is listed already.
  void add(Component* component);
  /// Forgets the component.
  void remove(Component* component);
  /// Updates the active components in order; those marked for removal leave without an update.
  void update();
  /// Forgets every component (the level's unload, before its entities go).
  void clear() { components_.clear(); }
  /// Listed components.
  std::size_t size() const { return components_.size(); }

 private:
  std::vector<Component*> components_;
};
