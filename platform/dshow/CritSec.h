#pragma once
// The pipeline's critical sections: locks their owner may take again.
#include <mutex>

/// A lock that its owner may take again, as the pipeline's critical sections allow.
class CCritSec {
 public:
  void Lock() { m_.lock(); }
  void Unlock() { m_.unlock(); }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

/// Holds a CCritSec for a scope.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* cs) : cs_(cs) { cs_->Lock(); }
  ~CAutoLock() { cs_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* cs_;
};
