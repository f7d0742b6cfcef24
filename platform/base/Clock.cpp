#include "platform/base/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

namespace {
uint32_t (*g_source)() = nullptr;
}  // namespace

void setClockSource(uint32_t (*source)()) { g_source = source; }

uint32_t timeGetTime() {
  if (g_source) return g_source();
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Truncation to 32 bits is the wrap the game's timers expect.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void sleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
