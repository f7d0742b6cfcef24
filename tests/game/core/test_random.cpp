#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "game/core/RandomGenerator.h"
#include "platform/base/Random.h"

namespace {

// The stream's state after a restart and n draws, seen through the next draw.
int drawAfter(unsigned start, int n) {
  platform::srand(start);
  for (int i = 0; i < n; ++i) platform::rand();
  return platform::rand();
}

TEST(RandomGenerator, RangeWithoutWidthReturnsTheFirstValueAndDrawsNothing) {
  RandomGenerator g;
  const int firstOf77 = drawAfter(77, 0);
  for (const auto& ab : {std::make_pair(2.0f, 2.0f), std::make_pair(3.0f, 1.0f)}) {
    platform::srand(77);
    const float start = g.getSeed();
    EXPECT_EQ(g.range(ab.first, ab.second), ab.first);
    EXPECT_EQ(g.getSeed(), start);
    EXPECT_EQ(platform::rand(), firstOf77);  // the stream did not move
  }
}

TEST(RandomGenerator, NextFollowsTheStreamAndReachesExactlyOne) {
  // A restart value whose first draw is 32767.
  unsigned top = 40000;  // above any first draw, so the start value below stays positive
  while (drawAfter(top, 0) != 32767) ++top;
  const int first = drawAfter(5, 0);
  RandomGenerator g;
  g.setSeed(static_cast<float>(top - static_cast<unsigned>(first + 1)));
  platform::srand(5);
  EXPECT_EQ(g.next(), 1.0f);
  EXPECT_EQ(g.getSeed(), static_cast<float>(top));
  for (int i = 0; i < 1000; ++i) {
    const float v = g.next();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(RandomGenerator, CopiesOfTheSharedGeneratorStartAlikeButDrawApart) {
  const float shared = RandomGenerator::get().getSeed();
  const float a = RandomGenerator::get().next();
  const float b = RandomGenerator::get().next();
  EXPECT_NE(a, b);
  EXPECT_EQ(RandomGenerator::get().getSeed(), shared);
}

TEST(RandomGenerator, LongLivedGeneratorWrapsAndStaysRandom) {
  // Far up, coarse float steps fall into short cycles, and past 2^31 a plain int
  // conversion restarts the stream from one value forever.
  for (float start : {16777000.0f, 2.2e9f, 4.29e9f}) {
    RandomGenerator g;
    g.setSeed(start);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) {
      seen.insert(g.next());
      ASSERT_GE(g.getSeed(), 0.0f);
      ASSERT_LT(g.getSeed(), 16777216.0f);
    }
    EXPECT_GT(seen.size(), 150u) << start;
  }
}

TEST(IntRandomGenerator, NextAddsTheDrawAndWrapsUnsigned) {
  IntRandomGenerator& g = IntRandomGenerator::get();
  EXPECT_EQ(&g, &IntRandomGenerator::get());
  g.setSeed(0xFFFFFFF0u);
  platform::srand(9);
  const int r = drawAfter(9, 0);
  const uint32_t expectedSeed = 0xFFFFFFF0u + static_cast<uint32_t>(r) + 1u;
  const int expected = drawAfter(expectedSeed, 0);
  platform::srand(9);
  EXPECT_EQ(g.next(), expected);
  EXPECT_EQ(g.getSeed(), expectedSeed);
  EXPECT_LT(g.getSeed(), 0x8000u + 0x10u);
}

}  // namespace
