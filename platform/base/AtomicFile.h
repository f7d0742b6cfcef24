#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

/// Writes a file so that readers see either the old contents or the complete
/// new ones: bytes go to a temporary file beside the target, and commit()
/// syncs it, renames it over the target and syncs the folder. A crash or a
/// failed write leaves the old file, and no file named like the target's kind.
/// The temporary file is unnamed while it is written where the file system
/// allows (O_TMPFILE); temporary files that a killed writer left behind are
/// removed at the next open in their folder.
class AtomicFile {
 public:
  AtomicFile() = default;
  /// Discards an uncommitted temporary file.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// Creates the temporary file for path; false when it cannot be created.
  bool open(const std::string& path);
  /// Appends bytes; returns the count written (0 when not open).
  size_t write(const void* bytes, size_t count);
  /// Flushes, syncs, closes, renames over the target and syncs the folder; false if any step or any earlier write failed.
  bool commit();
  /// Closes and deletes the temporary file, leaving the target untouched.
  void discard();
  /// True between a successful open and commit/discard.
  bool isOpen() const { return file_ != nullptr; }
  /// The target path given to open.
  const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string tempPath_;
  bool failed_ = false;
};

/// Writes count bytes to path through an AtomicFile; false when any step fails.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t count);

}  // namespace platform
