#pragma once
#include <cstdint>
#include <vector>

#include "game/core/CDataSaver.h"

/// Byte sink into a growable array owned by the saver.
class CMemoryDataSaver : public CDataSaver {
 public:
  /// Appends the bytes at the end of the array; returns count.
  size_t write(const void* bytes, size_t count) override;
  /// Always true.
  bool isOk() const override { return true; }
  /// "memory_data_saver".
  const char* getName() const override { return "memory_data_saver"; }
  /// Start of the bytes written so far (valid until the next write).
  const uint8_t* data() const { return bytes_.data(); }
  /// Number of bytes written so far.
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};
