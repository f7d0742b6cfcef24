#pragma once
// A vector of render items plus a used count. The vector only grows (to
// ceil((size + 1) * 1.5) when full), so per-frame rebuilding allocates nothing.
#include <cstddef>
#include <vector>

#include "game/render/RenderItem.h"

class RenderItemPool {
 public:
  /// A pool with the given number of spare items.
  explicit RenderItemPool(size_t initialSize = 0) : items_(initialSize) {}

  /// Appends a copy of the item, growing the storage when it is full.
  void append(const RenderItem& item);
  /// Forgets the items (storage kept).
  void clear() { used_ = 0; }
  /// Removes every item of the component, keeping the order of the rest.
  void removeComponent(const MeshRenderComp* component);
  /// Sorts by technique, then material, then mesh (addresses, ascending); not stable.
  void sort();

  /// Number of items in use.
  size_t size() const { return used_; }
  /// Whether no item is in use.
  bool empty() const { return used_ == 0; }
  /// Storage size (used plus spare).
  size_t capacity() const { return items_.size(); }
  /// The item at i (below size).
  RenderItem& operator[](size_t i) { return items_[i]; }
  /// The item at i (below size).
  const RenderItem& operator[](size_t i) const { return items_[i]; }
  /// Removes the item at i by moving the last item into its place.
  void swapRemove(size_t i);

 private:
  std::vector<RenderItem> items_;
  size_t used_ = 0;
};
