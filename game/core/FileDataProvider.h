#pragma once
#include <cstdio>
#include <string>

#include "game/core/DataProvider.h"

/// Byte source over a file opened for binary reading at construction.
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
  bool isOk() const override { return file_ != nullptr; }
  /// The path the file was opened with.
  const char* getName() const override { return name_.c_str(); }

 private:
  std::FILE* file_ = nullptr;
  std::string name_;  // a copy, so the caller's text may go away
};
