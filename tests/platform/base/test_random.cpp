/*
 * platform::rand reproduces the classic C runtime generator, giving each thread its own stream
 * that starts from seed 1 and restarts whenever srand is called.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/Random.h"

// The sequence of the Windows C runtime started from 1 is the well-known
// 41, 18467, 6334, 26500, 19169 ...
TEST(Random, DefaultStartIsOneAndMatchesTheClassicSequence) {
  int got[5] = {};
  // A fresh thread gets an untouched stream, so the default seed of 1 holds whatever other tests
  // seeded on the main thread.
  std::thread t([&] {
    for (int& v : got) v = platform::rand();
  });
  t.join();
  const int expected[5] = {41, 18467, 6334, 26500, 19169};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(Random, RestartingRepeatsTheStreamAndStaysInRange) {
  platform::srand(12345);
  int first[64];
  for (int& v : first) {
    v = platform::rand();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, platform::RAND_MAX_CRT);
  }
  platform::srand(12345);
  for (int v : first) EXPECT_EQ(platform::rand(), v);
}

TEST(Random, EachThreadHasItsOwnStream) {
  platform::srand(777);
  const int before = platform::rand();
  platform::srand(777);
  // The other thread's reseeding and draws must not move the main thread's stream.
  std::thread other([] {
    platform::srand(999);
    for (int i = 0; i < 100; ++i) platform::rand();
  });
  other.join();
  EXPECT_EQ(platform::rand(), before);
}
