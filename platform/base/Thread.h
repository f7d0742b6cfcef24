#pragma once
#include <functional>
#include <thread>

namespace platform {

/// A joinable worker thread; the destructor joins so no thread outlives its owner.
class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  /// Starts body on a new thread; false if this object already runs one.
  bool start(std::function<void()> body);
  /// Waits for the thread to end; does nothing when none was started.
  void join();
  /// True between start and join.
  bool isRunning() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

}  // namespace platform
