// The particle manager's group update on real threads: two std::threads run
// disjoint shares of a list as the parallel loop's workers do, while groups
// finish and give themselves back and dying particles ask for new groups.
// Run by the ThreadSanitizer pass, where the loop itself runs on one thread
// (oneTBB's hand-offs are invisible to the sanitizer), so this is where a race
// on the pool, the pending lists or the requests would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupLibrary.h"
#include "game/particles/ParticleSystemManager.h"
#include "tests/game/particles/ParticleManagerTest.h"
#include "tests/game/particles/ParticleTestClock.h"

namespace {

const D3DXQUATERNION kIdentity(0, 0, 0, 1);

class UpdateThreads : public ParticleManagerTest {
 protected:
  // One update with each list shared between two threads.
  void threadedFrame(float dt) {
    ptest::advance(dt);
    manager.beginUpdate();
    for (int list : {1, 0}) {
      const size_t n = manager.beginListUpdate(list);
      std::thread a([&] { manager.updateRange(list, 0, n / 2); });
      std::thread b([&] { manager.updateRange(list, n / 2, n); });
      a.join();
      b.join();
      manager.endListUpdate();
    }
  }
  size_t active(const std::string& name) const {
    size_t n = 0;
    for (const PoolList<ParticleGroupEntry>& list : manager.activeLists)
      for (uint32_t i = 0; i < list.count; ++i) n += list.items[i]->group->name == name;
    return n;
  }
};

TEST_F(UpdateThreads, GroupsFinishAndStartOthersFromBothThreads) {
  // Each "spawner" group's five particles die after 0.2 s and each death asks
  // for a "fire" group; with its particles gone the group finishes and goes back
  // to the pool, all from inside the update.
  std::vector<ParticleGroupComp*> spawners;
  for (int i = 0; i < 40; ++i)
    spawners.push_back(manager.spawnGroup("spawner", true, Vector3(float(i), 0, 0), kIdentity));
  threadedFrame(0.1f);
  ASSERT_EQ(active("spawner"), 40u);
  threadedFrame(0.25f);
  EXPECT_EQ(manager.pendingRestarts.count, 200u);  // asked for inside, queued after the loop
  // The spawners finish once their particles have gone, give themselves back
  // in their next update and leave their list in the one after.
  for (int i = 0; i < 10 && active("spawner") > 0; ++i) threadedFrame(0.1f);
  EXPECT_EQ(active("spawner"), 0u);
  ASSERT_NE(manager.groupPool.freeList("spawner"), nullptr);
  EXPECT_EQ(manager.groupPool.freeList("spawner")->count, 40u);
  EXPECT_EQ(active("fire"), 200u);
  // Every group handed out once: no address twice.
  std::vector<ParticleGroupComp*> fires;
  for (const PoolList<ParticleGroupEntry>& list : manager.activeLists)
    for (uint32_t i = 0; i < list.count; ++i) fires.push_back(list.items[i]->group);
  std::sort(fires.begin(), fires.end());
  EXPECT_EQ(std::unique(fires.begin(), fires.end()), fires.end());
  // The spawners come back from the pool at the addresses they had.
  EXPECT_EQ(manager.spawnGroup("spawner", false, Vector3(), kIdentity), spawners[0]);
}

}  // namespace
