#pragma once
// An unordered bag of pointers with a live count, for sets of objects that are
// taken and given back often (free particle groups, pending restarts, render
// entries). It never owns what it points to.
#include <cstddef>
#include <cstdint>
#include <vector>

/// Capacity after one growth step from `length` slots: ceil((length + 1) * 1.5)
/// with the product in single precision, so 1 -> 3 -> 6 -> 11 -> 18 and 12 -> 20.
size_t poolListGrownSize(size_t length);

template <typename T>
class PoolList {
 public:
  /// One spare null slot, no live entries.
  PoolList() : items(1, nullptr), count(0) {}

  /// Appends p, growing by half again when full; returns the slot holding p.
  T** add(T* p) {
    if (count >= items.size()) items.resize(poolListGrownSize(items.size()), nullptr);
    items[count] = p;
    return &items[count++];
  }

  /// Removes live entry i by moving the last live entry into its place (the old
  /// last slot keeps a stale copy); returns the new count. Needs i < count.
  uint32_t removeAt(uint32_t i) {
    --count;
    items[i] = items[count];
    return count;
  }

  std::vector<T*> items;  ///< storage; its length is the capacity, entries past count are stale
  uint32_t count;         ///< number of live entries at the front of items
};
