#pragma once
#include <cstddef>
#include <cstdint>

/// Abstract byte source that the binary readers take their bytes from.
class DataProvider {
 public:
  /// Closes whatever the source holds.
  virtual ~DataProvider() = default;
  /// Copies up to count bytes into buffer; returns the number copied (0 at the end or when not usable).
  virtual size_t read(void* buffer, size_t count) = 0;
  /// True when the source can be read.
  virtual bool isOk() const = 0;
  /// Bytes between the read position and the end (0 when not usable); readers size
  /// blocks against it so a damaged count never allocates more than the source holds.
  virtual uint64_t remaining() const = 0;
  /// The source's name, for messages.
  virtual const char* getName() const = 0;
};
