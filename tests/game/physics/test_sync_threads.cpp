// The physics sync's hand-off on real threads: falling crates, a character and
// a synced ghost, their transforms copied to their entities by two std::threads
// on disjoint shares as the parallel loop's workers copy them. Run by the
// ThreadSanitizer pass, where the loop itself runs on one thread (oneTBB's
// hand-offs are invisible to the sanitizer), so this is where a race between
// two entities' syncs would show.
#include <thread>

#include "tests/game/physics/PhysicsFixture.h"

namespace {

using SyncThreads = PhysicsFixture;

TEST_F(SyncThreads, TwoWorkersCopyEveryBodyToItsOwnEntity) {
  addFloor();
  std::vector<DynamicRigidbodyComp*> crates;
  for (int i = 0; i < 8; ++i)
    crates.push_back(addBox("crate" + std::to_string(i), Vector3(i * 1.5f, 2.0f + i, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f));
  addCharacter("walker", Vector3(-3, 1, 0));
  const size_t n = manager.getSyncList().size();
  ASSERT_GE(n, 9u);
  for (int frame = 0; frame < 20; ++frame) {
    frames(1);
    ASSERT_EQ(manager.collectAwake(), n);  // all still falling or walking
    std::thread a([&] { manager.syncRange(0, n / 2); });
    std::thread b([&] { manager.syncRange(n / 2, n); });
    a.join();
    b.join();
  }
  for (DynamicRigidbodyComp* crate : crates) {
    EXPECT_NEAR(entityPosition(crate).y, syncedOrigin(crate).y, 1e-5f);
    EXPECT_LT(entityPosition(crate).y, 10.0f);
  }
  manager.syncRange(n, n + 3);  // a share past the end copies nothing
}

}  // namespace
