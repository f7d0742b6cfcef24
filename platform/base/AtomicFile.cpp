#include "platform/base/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path) {
  discard();
  path_ = path;
  failed_ = false;
  // Same folder as the target so the rename never crosses file systems.
  std::string tmpl = path + ".tmpXXXXXX";
  const int fd = mkstemp(&tmpl[0]);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    std::remove(tmpl.c_str());
    return false;
  }
  tempPath_ = tmpl;
  return true;
}

size_t AtomicFile::write(const void* bytes, size_t count) {
  if (!file_ || count == 0) return 0;
  const size_t n = std::fwrite(bytes, 1, count, file_);
  if (n != count) failed_ = true;
  return n;
}

bool AtomicFile::commit() {
  if (!file_) return false;
  bool ok = !failed_ && std::fflush(file_) == 0;
  // mkstemp makes the file 0600; keep the old file's mode, else a data file's usual one.
  struct stat st;
  const mode_t mode = stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ok = ok && fchmod(fileno(file_), mode) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  ok = ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(tempPath_.c_str());
  tempPath_.clear();
  return ok;
}

void AtomicFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace platform
