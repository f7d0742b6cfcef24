#include "game/core/FileDataProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

// readv(2) of count bytes into out and then up to ahead bytes into more, until out is
// full, the end of the file or an error; returns the bytes that went to out and sets
// *moreGot to those that went to more.
size_t readWithAhead(int fd, char* out, size_t count, char* more, size_t ahead, size_t* moreGot) {
  size_t done = 0;
  *moreGot = 0;
  while (done < count) {
    iovec parts[2] = {{out + done, count - done}, {more, ahead}};
    const ssize_t n = ::readv(fd, parts, ahead ? 2 : 1);
    if (n > 0) {
      const size_t got = static_cast<size_t>(n);
      if (got > count - done) *moreGot = got - (count - done);
      done += got - *moreGot;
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
  sized_ = fd_ >= 0 && S_ISREG(st.st_mode);
  if (sized_) size_ = static_cast<uint64_t>(st.st_size);
}

uint64_t FileDataProvider::knownLeft(uint64_t offset) const { return sized_ && offset < size_ ? size_ - offset : 0; }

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
    // The buffer is empty: the file's offset is the caller's position after this copy.
    const uint64_t offset = position_ + done;
    const size_t rest = count - done;
    if (rest >= kBufferBytes) {
      // What follows the block comes into the buffer in the same call, as far as the
      // known end of the file.
      const uint64_t left = knownLeft(offset);
      const size_t ahead = left > rest ? static_cast<size_t>(std::min<uint64_t>(kBufferBytes, left - rest)) : 0;
      size_t buffered = 0;
      done += readWithAhead(fd_, out + done, rest, buffer_, ahead, &buffered);
      bufferStart_ = 0;
      bufferEnd_ = buffered;
    } else {
      // Up to the known end of the file; the whole buffer where the end is not known
      // (or the file grew past it).
      const uint64_t left = knownLeft(offset);
      const size_t want = left > 0 ? static_cast<size_t>(std::min<uint64_t>(kBufferBytes, left)) : kBufferBytes;
      bufferStart_ = 0;
      bufferEnd_ = readFully(fd_, buffer_, want);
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
