#pragma once
#include <cstddef>

/// Abstract byte sink that the binary writers put their bytes into.
class CDataSaver {
 public:
  /// Finishes whatever the sink holds.
  virtual ~CDataSaver() = default;
  /// Appends count bytes; returns the number accepted.
  virtual size_t write(const void* bytes, size_t count) = 0;
  /// True when the sink accepts bytes.
  virtual bool isOk() const = 0;
  /// The sink's name, for messages.
  virtual const char* getName() const = 0;
};
