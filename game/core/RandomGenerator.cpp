#include "game/core/RandomGenerator.h"

#include <cmath>

#include "game/core/GameTimer.h"
#include "platform/base/Random.h"

namespace {
// The running value grows by up to 32768 a draw. It wraps at 2^24, where a
// float still holds every integer: further up its steps coarsen until the
// restarts fall into short cycles, and past what an int holds the stream
// would restart from one value forever.
constexpr float kWrap = 16777216.0f;

uint32_t wholeSeconds() { return static_cast<uint32_t>(static_cast<int64_t>(GameTimer::get().getTime())); }
}  // namespace

RandomGenerator::RandomGenerator() : seed_(static_cast<float>(wholeSeconds())) {
  platform::srand(static_cast<uint32_t>(seed_));
}

RandomGenerator RandomGenerator::get() {
  static const RandomGenerator shared;
  return shared;
}

float RandomGenerator::next() {
  float x = static_cast<float>(static_cast<double>(platform::rand() + 1) + seed_);
  if (x < 0.0f || x >= kWrap) x -= kWrap * std::floor(x / kWrap);
  seed_ = x;
  platform::srand(static_cast<uint32_t>(x));
  return static_cast<float>(platform::rand() / 32767.0);
}

float RandomGenerator::range(float a, float b) {
  if (b <= a) return a;
  return static_cast<float>(a + static_cast<double>(next()) * (b - a));
}

IntRandomGenerator::IntRandomGenerator() : seed_(wholeSeconds()) { platform::srand(seed_); }

IntRandomGenerator& IntRandomGenerator::get() {
  static IntRandomGenerator shared;
  return shared;
}

int IntRandomGenerator::next() {
  seed_ += static_cast<uint32_t>(platform::rand()) + 1u;
  platform::srand(seed_);
  return platform::rand();
}
