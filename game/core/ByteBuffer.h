#pragma once
// A byte vector whose resize leaves new bytes unset: loaders size a block once
// and read straight into it, so zero-filling it first would only cost a pass
// over memory (as long again as the read itself for a large mesh).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/// std::allocator that default-initialises (leaves unset) what resize adds.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() noexcept = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

/// Bytes read from a file into a block sized once.
using ByteBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;
