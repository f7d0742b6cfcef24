#pragma once
// The tool's plain table of T: a count and a block from its allocator, freed with zfree.
#include <cstdlib>

/// Frees a block from the tool's allocator and clears the pointer; a null pointer is left alone.
template <class T>
void zfree(T** block) {
  std::free(*block);
  *block = nullptr;
}

/// A table of plain values; empty when made.
template <class T>
class Tab {
 public:
  Tab() = default;
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;
  ~Tab() { zfree(&items_); }
  /// Number of elements.
  int Count() const { return count_; }

 private:
  T* items_ = nullptr;
  int count_ = 0;
};
