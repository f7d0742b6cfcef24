#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// The folder part of path with its slash ("" for a bare name).
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Makes a finished rename survive a power cut: the folder's entry is data too.
bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path) {
  discard();
  path_ = path;
  failed_ = false;
  // Same folder as the target so the rename never crosses file systems. The
  // name carries nothing of the target's: folder listings match an extension
  // anywhere in a name, and a save cut short must not pass for data.
  std::string tmpl = folderOf(path) + ".nerith-save-XXXXXX";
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
  // The bytes reach the disk before the name does, or a crash could leave the
  // new name on an empty file.
  ok = ok && ::fsync(fileno(file_)) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  ok = ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(tempPath_.c_str());
  tempPath_.clear();
  return ok && syncFolder(folderOf(path_));
}

void AtomicFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(tempPath_.c_str());
  tempPath_.clear();
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t count) {
  AtomicFile file;
  if (!file.open(path)) return false;
  if (count != 0 && file.write(bytes, count) != count) return false;
  return file.commit();
}

}  // namespace platform
