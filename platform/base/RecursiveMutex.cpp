/*
 * Forwards each call to std::recursive_mutex.
 */
#include "platform/base/RecursiveMutex.h"

namespace platform {

// Each lock must be matched by its own unlock.
void RecursiveMutex::lock() { mutex_.lock(); }
void RecursiveMutex::unlock() { mutex_.unlock(); }
bool RecursiveMutex::tryLock() { return mutex_.try_lock(); }

}  // namespace platform
