/*
 * Implements a per-thread pseudo-random stream, so threads never disturb each other's sequences.
 */
#include "platform/base/Random.h"

#include <cstdint>

namespace platform {

namespace {
thread_local uint32_t g_state = 1;
}

void srand(unsigned int start) { g_state = start; }

int rand() {
  g_state = g_state * 214013u + 2531011u;
  // The mask keeps 15 bits, which bounds results to 0..32767.
  return static_cast<int>((g_state >> 16) & 0x7FFF);
}

}  // namespace platform
