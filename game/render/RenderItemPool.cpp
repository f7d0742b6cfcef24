/*
 * Grows the pool's storage, removes a component's items while keeping order, sorts by address
 * keys, and removes single items without keeping order.
 */
#include "game/render/RenderItemPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void RenderItemPool::append(const RenderItem& item) {
  if (used_ == items_.size())
    items_.resize(static_cast<size_t>(std::ceil((static_cast<double>(items_.size()) + 1.0) * 1.5)));
  items_[used_++] = item;
}

void RenderItemPool::removeComponent(const MeshRenderComp* component) {
  size_t out = 0;
  for (size_t i = 0; i < used_; ++i)
    if (items_[i].component != component) items_[out++] = items_[i];
  // Resets the vacated tail so spare storage holds no copies of the removed items' pointers.
  for (size_t i = out; i < used_; ++i) items_[i] = RenderItem();
  used_ = out;
}

void RenderItemPool::sort() {
  std::sort(items_.begin(), items_.begin() + static_cast<long>(used_), [](const RenderItem& a, const RenderItem& b) {
    const auto ta = reinterpret_cast<uintptr_t>(a.technique), tb = reinterpret_cast<uintptr_t>(b.technique);
    if (ta != tb) return ta < tb;
    const auto ma = reinterpret_cast<uintptr_t>(a.material), mb = reinterpret_cast<uintptr_t>(b.material);
    if (ma != mb) return ma < mb;
    return reinterpret_cast<uintptr_t>(a.mesh) < reinterpret_cast<uintptr_t>(b.mesh);
  });
}

void RenderItemPool::swapRemove(size_t i) {
  // Requires a non-empty pool; with i as the last index the item is copied onto itself and then
  // dropped.
  items_[i] = items_[used_ - 1];
  --used_;
}
