// The particle manager with the groups of tests/data/particles/: groups started
// by name, their trip back to the pool, stop and restart by name, and group
// starts asked for from inside the parallel update, and which groups the camera culls.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupLibrary.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/render/RenderManager.h"
#include "tests/game/particles/ParticleManagerTest.h"
#include "tests/game/particles/ParticleTestClock.h"

namespace {

const D3DXQUATERNION kIdentity(0, 0, 0, 1);

class ParticleManager : public ParticleManagerTest {
 protected:
  void frame(float dt = 0.1f) {
    ptest::advance(dt);
    manager.update();
  }
};

TEST_F(ParticleManager, ASpawnedGroupStartsNextUpdateFinishesAndIsReusedInPlace) {
  ParticleGroupComp* g = manager.spawnGroup("fire", true, Vector3(1, 2, 3), kIdentity);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(manager.isGroupActive("fire"));  // it starts at the next update
  EXPECT_EQ(g->getTransform()->getPosition(), Vector3(1, 2, 3));
  frame();
  EXPECT_TRUE(manager.isGroupActive("fire"));
  EXPECT_EQ(g->systems[0].liveCount, 4);  // initialised, reset, played and updated in that update
  for (int i = 0; i < 20 && !g->finished; ++i) frame();
  ASSERT_TRUE(g->finished);
  frame();  // the finished group gives itself back ...
  ASSERT_NE(manager.groupPool.freeList("fire"), nullptr);
  EXPECT_EQ(manager.groupPool.freeList("fire")->count, 1u);
  frame();  // ... and leaves its list at the next update
  EXPECT_FALSE(manager.isGroupActive("fire"));
  EXPECT_EQ(manager.spawnGroup("fire", false, Vector3(), kIdentity), g);  // same address, not reloaded
  frame();
  EXPECT_TRUE(manager.isGroupActive("fire"));

  manager.releaseGroup(g);
  manager.releaseGroup(g);  // twice: still one entry on the free list
  EXPECT_EQ(manager.groupPool.freeList("fire")->count, 1u);
}

TEST_F(ParticleManager, StopRestartAndMoveByName) {
  ParticleGroupComp* a = manager.spawnGroup("Checkpoint", false, Vector3(), kIdentity);
  frame();
  EXPECT_FALSE(manager.stopGroup("nothing"));
  EXPECT_TRUE(manager.stopGroup("Checkpoint"));
  EXPECT_FALSE(a->isPlaying());
  manager.restartGroup("Checkpoint", true, Vector3(5, 0, 0), kIdentity);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_EQ(a->getTransform()->getPosition(), Vector3(5, 0, 0));
  manager.setGroupPosition("Checkpoint", Vector3(0, 7, 0));
  EXPECT_EQ(a->getTransform()->getPosition(), Vector3(0, 7, 0));

  ParticleGroupComp* unknown = manager.spawnGroup("never_a_file", false, Vector3(), kIdentity);
  ASSERT_EQ(unknown->systems.size(), 1u);  // filled from Checkpoint.xml under its own name
  EXPECT_EQ(unknown->name, "never_a_file");
}

TEST_F(ParticleManager, GroupStartsFromInsideTheParallelUpdateWaitForItsEnd) {
  // Each "spawner" group's five particles die after 0.2 s; each death asks for a
  // "fire" group from a worker thread.
  for (int i = 0; i < 40; ++i) manager.spawnGroup("spawner", true, Vector3(float(i), 0, 0), kIdentity);
  frame();
  EXPECT_EQ(manager.pendingRestarts.count, 0u);
  frame(0.25f);
  EXPECT_EQ(manager.pendingRestarts.count, 200u);  // queued on the main thread, after the loop
  frame();
  int fires = 0;
  for (const PoolList<ParticleGroupEntry>& list : manager.activeLists)
    for (uint32_t i = 0; i < list.count; ++i) fires += list.items[i]->group->name == "fire";
  EXPECT_EQ(fires, 200);
  EXPECT_TRUE(manager.isGroupActive("fire"));
}

TEST_F(ParticleManager, ClearForgetsEverythingAndInitRunsAgain) {
  manager.spawnGroup("fire", false, Vector3(), kIdentity);
  frame();
  manager.clear();
  EXPECT_FALSE(manager.isGroupActive("fire"));
  EXPECT_EQ(manager.groupPool.used(), 0u);
  manager.init();
  EXPECT_TRUE(manager.initialised);
  ParticleGroupComp* again = manager.spawnGroup("Checkpoint", false, Vector3(), kIdentity);
  frame();
  EXPECT_EQ(again->name, "Checkpoint");  // slot 0 reloaded under the new name
  EXPECT_TRUE(manager.isGroupActive("Checkpoint"));
}

TEST_F(ParticleManager, GroupsFartherThan400OrOutOfViewAreCulledUnlessScreenStageOrFollowingThePlayer) {
  Entity cameraEntity;
  CameraComp* camera = new CameraComp;
  cameraEntity.addComponent(camera);
  camera->setPerspective(D3DX_PI / 2, 1.0f, 0.1f, 2000.0f);
  camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
  RenderManager::get().setCamera(camera);
  const struct {
    Vector3 at;
    int stage;
    bool followPlayer;
    bool mobile;
    bool inView;
  } cases[] = {
      {Vector3(0, 0, 399), 0, false, false, true},  {Vector3(0, 0, 401), 0, false, false, false},
      {Vector3(0, 0, 401), 3, false, false, true},  {Vector3(0, 0, 401), 0, true, false, true},
      {Vector3(0, 0, -20), 0, false, false, false}, {Vector3(0, 0, -20), 3, false, false, true},
      {Vector3(0, 0, -20), 0, true, false, true},   {Vector3(0, 0, -20), 0, false, true, true},
  };
  for (const auto& c : cases) {
    ParticleGroupComp* g = manager.spawnGroup("fire", true, c.at, kIdentity);
    ASSERT_NE(g, nullptr);
    g->renderStage = c.stage;
    g->followPlayer = c.followPlayer;  // no player here: it stays where it is
    g->isMobile = c.mobile;            // spawned groups move, so they are never culled
    frame();  // it starts
    EXPECT_EQ(g->inView, c.inView) << c.at.z << " stage " << c.stage << " follow " << c.followPlayer
                                   << " mobile " << c.mobile;
    manager.releaseGroup(g);
    frame();
  }
  RenderManager::get().setCamera(nullptr);
}

TEST_F(ParticleManager, ThePoolGrowsPastItsThousandSlotsWithoutMovingALiveGroup) {
  // 1,024 slots at init; the last is never handed out before the storage grows, by half
  // again each time (1,538, then 2,309). Groups already out keep their places, particles and all.
  ASSERT_EQ(manager.groupPool.size(), 1024u);
  struct Held {
    ParticleGroupComp* group;
    const void* particles;
    Vector3 at;
  };
  std::vector<Held> held;
  const struct {
    size_t upTo;  // groups out
    size_t size;  // slots the storage then holds
  } steps[] = {{1023, 1024}, {1024, 1538}, {1537, 1538}, {1538, 2309}};
  for (const auto& step : steps) {
    while (held.size() < step.upTo) {
      const Vector3 at(float(held.size()), 0, 0);
      ParticleGroupComp* g = manager.spawnGroup("fire", true, at, kIdentity);
      ASSERT_NE(g, nullptr);
      held.push_back({g, nullptr, at});
      if (held.size() == 1) {
        frame();  // the first one lives: its systems have their particles
        held[0].particles = g->systems[0].particles.data();
        ASSERT_GT(g->systems[0].liveCount, 0);
      }
    }
    EXPECT_EQ(manager.groupPool.size(), step.size) << step.upTo << " groups out";
  }
  frame();
  std::set<const ParticleGroupComp*> distinct;
  for (const Held& h : held) distinct.insert(h.group);
  EXPECT_EQ(distinct.size(), held.size()) << "no slot handed out twice";
  EXPECT_EQ(held[0].group->systems[0].particles.data(), held[0].particles) << "the live particles did not move";
  EXPECT_GT(held[0].group->systems[0].liveCount, 0);
  for (const Held& h : held) ASSERT_EQ(h.group->getTransform()->getPosition(), h.at);
}

TEST_F(ParticleManager, TheMasterSwitchHoldsGroupsStillAndLeavesThoseStartedMeanwhileUnseen) {
  // "particlesON" off: registered groups are neither updated nor drawn, groups started
  // meanwhile are taken and played but never registered; switched on, the first resume,
  // the others stay out of the lists.
  ParticleGroupComp* before = manager.spawnGroup("fire", false, Vector3(), kIdentity);
  frame();
  ASSERT_TRUE(manager.isGroupActive("fire"));
  const float t = before->systems[0].currentTime;
  manager.particlesON = false;
  ParticleGroupComp* meanwhile = manager.spawnGroup("Checkpoint", false, Vector3(), kIdentity);
  ASSERT_NE(meanwhile, nullptr);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_FLOAT_EQ(before->systems[0].currentTime, t) << "held still";
  EXPECT_TRUE(manager.isGroupActive("fire")) << "still registered";
  EXPECT_FALSE(manager.isRegistered(meanwhile));
  EXPECT_TRUE(meanwhile->isPlaying());
  manager.particlesON = true;
  frame();
  EXPECT_GT(before->systems[0].currentTime, t) << "resumed";
  EXPECT_FALSE(manager.isRegistered(meanwhile)) << "started unseen, it stays so";
  EXPECT_FALSE(manager.isGroupActive("Checkpoint"));
}

}  // namespace
