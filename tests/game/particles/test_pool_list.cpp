#include <gtest/gtest.h>

#include "game/particles/PoolList.h"

TEST(PoolList, GrowsByHalfAgainInSinglePrecisionSteps) {
  const struct { size_t from, to; } cases[] = {{1, 3}, {3, 6}, {6, 11}, {11, 18}, {18, 29}, {12, 20}};
  for (const auto& c : cases) EXPECT_EQ(poolListGrownSize(c.from), c.to) << c.from;

  int a = 0, b = 0;
  PoolList<int> list;
  list.add(&a);  // the spare slot takes the first entry
  EXPECT_EQ(list.items.size(), 1u);
  int** slot = list.add(&b);
  EXPECT_EQ(list.items.size(), 3u);
  EXPECT_EQ(*slot, &b);
  EXPECT_EQ(list.items[2], nullptr);
}

TEST(PoolList, RemovalMovesTheLastLiveEntryAndLeavesStaleCopies) {
  int p = 0, q = 0, r = 0;
  PoolList<int> list;
  list.add(&p);
  list.add(&q);
  list.add(&r);
  EXPECT_EQ(list.removeAt(0), 2u);
  EXPECT_EQ(list.items[0], &r);
  EXPECT_EQ(list.items[1], &q);
  EXPECT_EQ(list.items[2], &r);  // stale, past count

  EXPECT_EQ(list.removeAt(1), 1u);  // the last live entry copies onto itself
  EXPECT_EQ(list.items[0], &r);
  EXPECT_EQ(list.removeAt(0), 0u);
  EXPECT_EQ(list.items[0], &r);  // not deleted, only no longer live
}
