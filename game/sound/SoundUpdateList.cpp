/*
 * Keeps an ordered list of component pointers that are updated once per frame. Components are
 * added without duplicates and removed by pointer, and update() walks the list in order.
 * Components marked for removal are dropped during that walk, while inactive ones stay listed but
 * are skipped.
 */
#include "game/sound/SoundUpdateList.h"

#include <algorithm>

#include "game/core/Component.h"

void SoundUpdateList::add(Component* component) {
  // A linear search keeps each pointer listed at most once, so adding it again is a no-op.
  if (std::find(components_.begin(), components_.end(), component) == components_.end())
    components_.push_back(component);
}

void SoundUpdateList::remove(Component* component) {
  // Erase-remove drops every occurrence and keeps the order of the rest.
  components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
}

void SoundUpdateList::update() {
  // By index: an update may append; appended components run in the same pass.
  for (size_t i = 0; i < components_.size();) {
    Component* c = components_[i];
    if (c->isMarkedForRemoval()) {
      // The index is not advanced, because the next component has moved into slot i.
      components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // An inactive component keeps its place and is only skipped.
    if (c->isActive()) c->update();
    ++i;
  }
}
