#pragma once
// The registered components of a render list: a vector plus a used count that
// grows like the item pools and never shrinks.
#include <cstddef>
#include <vector>

class MeshRenderComp;

class MeshCompPool {
 public:
  /// A pool with the given number of spare places.
  explicit MeshCompPool(size_t initialSize = 0) : items_(initialSize, nullptr) {}
  /// Appends the component.
  void append(MeshRenderComp* c);
  /// Removes the component, shifting the rest down; false when it was not there.
  bool remove(const MeshRenderComp* c);
  /// Number in use.
  size_t size() const { return used_; }
  /// The component at i.
  MeshRenderComp* operator[](size_t i) const { return items_[i]; }

 private:
  std::vector<MeshRenderComp*> items_;
  size_t used_ = 0;
};
