/*
 * Each write with bytes appends a copy; a null or empty write returns 0.
 */
#include "game/core/CMemoryDataSaver.h"

size_t CMemoryDataSaver::write(const void* bytes, size_t count) {
  if (!bytes || count == 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), p, p + count);
  return count;
}
