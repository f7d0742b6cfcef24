#pragma once

namespace platform {

/// Largest value rand() returns, as in the Windows C runtime.
constexpr int RAND_MAX_CRT = 32767;

/// Restarts the calling thread's stream from the given state (each thread starts from 1).
void srand(unsigned int start);

/// Next value 0..32767 of the calling thread's stream: the classic LCG
/// state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
int rand();

}  // namespace platform
