#pragma once
#include <cstdint>

namespace platform {

/// Milliseconds from a fixed point in the past, wrapping at 2^32 like the
/// Windows multimedia timer: callers subtract as uint32_t to get elapsed time.
uint32_t timeGetTime();

/// Makes timeGetTime read `source` instead of the steady clock (null: the steady
/// clock again). Set before any other thread reads the time.
void setClockSource(uint32_t (*source)());

/// Blocks the calling thread for at least the given milliseconds.
void sleepMs(uint32_t milliseconds);

}  // namespace platform
