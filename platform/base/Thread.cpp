#include "platform/base/Thread.h"

namespace platform {

Thread::~Thread() { join(); }

bool Thread::start(std::function<void()> body) {
  if (thread_.joinable()) return false;
  thread_ = std::thread(std::move(body));
  return true;
}

void Thread::join() {
  if (!thread_.joinable()) return;
  // A thread cannot wait for itself; letting it go avoids std::terminate.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace platform
