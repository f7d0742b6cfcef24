/*
 * Keeps registered components in order in a growing vector.
 */
#include "game/render/MeshCompPool.h"

#include <cmath>

void MeshCompPool::append(MeshRenderComp* c) {
  // A full pool grows to ceil((size + 1) * 1.5) places: 0 becomes 2, 2 becomes 5, 5 becomes 9.
  if (used_ == items_.size())
    items_.resize(static_cast<size_t>(std::ceil((static_cast<double>(items_.size()) + 1.0) * 1.5)), nullptr);
  items_[used_++] = c;
}

bool MeshCompPool::remove(const MeshRenderComp* c) {
  for (size_t i = 0; i < used_; ++i) {
    if (items_[i] != c) continue;
    for (size_t j = i + 1; j < used_; ++j) items_[j - 1] = items_[j];
    items_[--used_] = nullptr;
    return true;
  }
  return false;
}
