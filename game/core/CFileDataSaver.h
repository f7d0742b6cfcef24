#pragma once
#include <string>

#include "game/core/CDataSaver.h"
#include "platform/base/AtomicFile.h"

/// Byte sink into a file. Bytes go to a temporary file that replaces the
/// target only when the saver closes with every write complete, so a failed
/// or interrupted save never leaves a truncated file behind.
class CFileDataSaver : public CDataSaver {
 public:
  /// Starts writing path; isOk is false when the file cannot be created.
  explicit CFileDataSaver(const std::string& path);
  /// Closes the file (see close).
  ~CFileDataSaver() override;
  CFileDataSaver(const CFileDataSaver&) = delete;
  CFileDataSaver& operator=(const CFileDataSaver&) = delete;

  /// Appends bytes; returns the count written (0 when not open).
  size_t write(const void* bytes, size_t count) override;
  /// True while the file is open.
  bool isOk() const override { return file_.isOpen(); }
  /// The target path.
  const char* getName() const override { return name_.c_str(); }
  /// Puts the written bytes in place of the target; false (old file kept) when anything failed.
  bool close();

 private:
  std::string name_;
  platform::AtomicFile file_;
};
