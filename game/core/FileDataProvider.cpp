#include "game/core/FileDataProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// read(2) until count bytes, the end of the file or an error; returns the bytes read.
size_t readFully(int fd, char* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, out + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return done;
}

}  // namespace

FileDataProvider::FileDataProvider(const std::string& path) : name_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd_ >= 0 && (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
}

FileDataProvider::~FileDataProvider() {
  if (fd_ >= 0) ::close(fd_);
}

size_t FileDataProvider::read(void* buffer, size_t count) {
  if (fd_ < 0 || !buffer || count == 0) return 0;
  char* out = static_cast<char*>(buffer);
  size_t done = std::min(count, bufferEnd_ - bufferStart_);
  std::memcpy(out, buffer_ + bufferStart_, done);
  bufferStart_ += done;
  if (done < count) {
    const size_t rest = count - done;
    if (rest >= kBufferBytes) {
      done += readFully(fd_, out + done, rest);
    } else {
      bufferStart_ = 0;
      bufferEnd_ = readFully(fd_, buffer_, kBufferBytes);
      const size_t more = std::min(rest, bufferEnd_);
      std::memcpy(out + done, buffer_, more);
      bufferStart_ = more;
      done += more;
    }
  }
  position_ += done;
  // A file that grew since it was opened must not make remaining() wrap.
  if (position_ > size_) size_ = position_;
  return done;
}
