#pragma once
// Random draws over the calling thread's 15-bit rand stream. Each draw
// restarts that stream from the generator's own running value, so draws of
// every user on a thread interleave in one stream; the start value comes
// from the game timer, so every run differs.
#include <cstdint>

/// Floats in [0, 1] and in a range.
class RandomGenerator {
 public:
  /// Start value = the game timer's whole seconds; restarts the stream from it.
  RandomGenerator();

  /// A copy of the shared generator: draws on it advance the copy only.
  static RandomGenerator get();

  /// A value in [0, 1], both ends included (1.0 when the stream yields 32767).
  float next();
  /// a when b <= a (without drawing), else a + next() * (b - a).
  float range(float a, float b);

  /// The running value the next draw starts from.
  float getSeed() const { return seed_; }
  /// Sets the running value (a fixed start for tools and tests).
  void setSeed(float start) { seed_ = start; }

 private:
  float seed_;
};

/// Integers in [0, 32767].
class IntRandomGenerator {
 public:
  /// Start value = the game timer's whole seconds; restarts the stream from it.
  IntRandomGenerator();

  /// The shared generator itself.
  static IntRandomGenerator& get();

  /// A value in [0, 32767].
  int next();

  /// The running value the next draw starts from.
  uint32_t getSeed() const { return seed_; }
  /// Sets the running value.
  void setSeed(uint32_t start) { seed_ = start; }

 private:
  // Unsigned: it wraps at 2^32 by definition instead of overflowing.
  uint32_t seed_;
};
