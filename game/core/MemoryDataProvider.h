#pragma once
// Byte source over bytes held in memory: the reading counterpart of
// CMemoryDataSaver, for formats read from a buffer (tests, benchmarks, data
// already loaded) through the same code that reads files.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/DataProvider.h"

class MemoryDataProvider : public DataProvider {
 public:
  /// Takes a copy of the bytes; the name is used in messages.
  explicit MemoryDataProvider(std::vector<uint8_t> bytes, std::string name = "memory");
  /// Copies size bytes from data.
  MemoryDataProvider(const uint8_t* data, size_t size, std::string name = "memory");

  /// Copies up to count bytes from the current position; returns how many (0 at the end).
  size_t read(void* buffer, size_t count) override;
  /// Always true: memory cannot fail to open.
  bool isOk() const override { return true; }
  /// Bytes not read yet.
  uint64_t remaining() const override { return bytes_.size() - position_; }
  /// The name given at construction.
  const char* getName() const override { return name_.c_str(); }

 private:
  std::vector<uint8_t> bytes_;
  std::string name_;
  size_t position_ = 0;
};
