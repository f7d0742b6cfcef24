#include "platform/base/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// Every temporary name starts so; then the writer's process id, a dash and a
// distinguishing part. The name carries nothing of the target's: folder
// listings match an extension anywhere in a name, and a save cut short must not
// pass for data.
constexpr char kTempPrefix[] = ".nerith-save-";
constexpr size_t kTempPrefixLength = sizeof(kTempPrefix) - 1;

std::string tempName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  return folder + kTempPrefix + std::to_string(static_cast<long>(::getpid())) + "-" +
         std::to_string(counter.fetch_add(1));
}

// A temporary file of ours is stale when the process that wrote it is gone (a
// kill between naming it and renaming it); names without a process id come
// from before the id was part of the name. This process's own are never stale:
// another thread may be writing one.
bool isStaleTemporary(const char* name) {
  if (std::strncmp(name, kTempPrefix, kTempPrefixLength) != 0) return false;
  const char* rest = name + kTempPrefixLength;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(rest, &end, 10);
  if (end == rest || *end != '-' || errno != 0 || pid <= 0) return true;
  if (pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void removeStaleTemporaries(const std::string& folder) {
  const std::string where = folder.empty() ? std::string(".") : folder;
  DIR* dir = ::opendir(where.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (isStaleTemporary(entry->d_name)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path) {
  discard();
  path_ = path;
  failed_ = false;
  const std::string folder = folderOf(path);
  removeStaleTemporaries(folder);
  // Same folder as the target so the rename never crosses file systems. Where
  // the file system allows, the file has no name until it is complete, so a
  // kill while writing leaves nothing behind.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::string name = tempName(folder) + "-XXXXXX";
    fd = mkstemp(&name[0]);
    if (fd < 0) return false;
    tempPath_ = name;
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    if (!tempPath_.empty()) std::remove(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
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
  // Keep the old file's mode, else a data file's usual one (mkstemp makes 0600).
  struct stat st;
  const mode_t mode = stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ok = ok && fchmod(fileno(file_), mode) == 0;
  // The bytes reach the disk before the name does, or a crash could leave the
  // new name on an empty file.
  ok = ok && ::fsync(fileno(file_)) == 0;
  if (ok && tempPath_.empty()) {
    // An unnamed file gets a temporary name only now, for the rename's moment
    // (a link cannot replace the target); a kill inside that moment leaves a
    // name the next write in this folder removes.
    const std::string procPath = "/proc/self/fd/" + std::to_string(fileno(file_));
    for (int attempt = 0; attempt < 4 && tempPath_.empty(); ++attempt) {
      const std::string name = tempName(folderOf(path_));
      if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) tempPath_ = name;
      else if (errno != EEXIST) break;
    }
    ok = !tempPath_.empty();
  }
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  ok = ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0;
  if (!ok && !tempPath_.empty()) std::remove(tempPath_.c_str());
  tempPath_.clear();
  return ok && syncFolder(folderOf(path_));
}

void AtomicFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (!tempPath_.empty()) std::remove(tempPath_.c_str());
  tempPath_.clear();
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t count) {
  AtomicFile file;
  if (!file.open(path)) return false;
  if (count != 0 && file.write(bytes, count) != count) return false;
  return file.commit();
}

}  // namespace platform
