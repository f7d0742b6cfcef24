#pragma once
#include <cstdint>
#include <string>

#include "game/core/DataProvider.h"

/// Byte source over a file opened for binary reading at construction. Small
/// reads come from a 4 KB buffer; a large block goes from the file straight
/// into the caller's memory in one call, so a mesh block costs one copy, and
/// that call also refills the buffer with what follows the block. A regular
/// file's reads stop at its size as it was at opening, so reading a file to
/// its end takes no extra call that finds nothing (one that grew since is
/// still read on).
class FileDataProvider : public DataProvider {
 public:
  /// Opens path for reading; isOk is false when that fails.
  explicit FileDataProvider(const std::string& path);
  /// Closes the file.
  ~FileDataProvider() override;
  FileDataProvider(const FileDataProvider&) = delete;
  FileDataProvider& operator=(const FileDataProvider&) = delete;

  /// Reads up to count bytes; fewer at the end of the file, 0 when not open.
  size_t read(void* buffer, size_t count) override;
  /// True when the file is open.
  bool isOk() const override { return fd_ >= 0; }
  /// Bytes from the read position to the file's end as it was when opened.
  uint64_t remaining() const override { return size_ - position_; }
  /// The path the file was opened with.
  const char* getName() const override { return name_.c_str(); }

 private:
  static constexpr size_t kBufferBytes = 4096;
  /// Bytes from file offset offset to the size a regular file had at opening; 0 past it
  /// or when the size is not known.
  uint64_t knownLeft(uint64_t offset) const;
  int fd_ = -1;
  bool sized_ = false;  // a regular file, whose size is known
  uint64_t size_ = 0;
  uint64_t position_ = 0;  // of the caller, not of the file
  size_t bufferStart_ = 0;
  size_t bufferEnd_ = 0;
  char buffer_[kBufferBytes];
  std::string name_;  // a copy, so the caller's text may go away
};
