#include "platform/base/Thread.h"

namespace platform {

Thread::~Thread() { join(); }

bool Thread::start(std::function<void()> body) {
  if (thread_.joinable()) return false;
  thread_ = std::thread(std::move(body));
  return true;
}

void Thread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace platform
