/*
 * Serves reads from an owned byte vector through a cursor.
 */
#include "game/core/MemoryDataProvider.h"

#include <algorithm>
#include <cstring>

MemoryDataProvider::MemoryDataProvider(std::vector<uint8_t> bytes, std::string name)
    : bytes_(std::move(bytes)), name_(std::move(name)) {}

MemoryDataProvider::MemoryDataProvider(const uint8_t* data, size_t size, std::string name)
    : bytes_(data, data + size), name_(std::move(name)) {}

size_t MemoryDataProvider::read(void* buffer, size_t count) {
  // count is clamped to the bytes left, so a read at the end returns 0 and the position stops at
  // the size.
  const size_t n = std::min(count, bytes_.size() - position_);
  if (n) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}
