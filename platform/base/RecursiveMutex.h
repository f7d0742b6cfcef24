#pragma once
#include <mutex>

namespace platform {

/// Process-wide style mutex that the owning thread may lock again (a Win32 mutex
/// is recursive, and the scene parser locks while the loader already holds it).
class RecursiveMutex {
 public:
  /// Blocks until this thread owns the mutex.
  void lock();
  /// Releases one level of ownership.
  void unlock();
  /// Takes the mutex if free or already owned; false otherwise.
  bool tryLock();

 private:
  std::recursive_mutex mutex_;
};

}  // namespace platform
