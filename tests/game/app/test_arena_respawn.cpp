// A death in the arena's fight, in-process on the stepped clock: the player
// wakes the guardians on the arena's floor and waits for them at the respawn
// point before the arena; one of them comes within reach and the player dies
// there. Back at that point the player has a moment: both guardians stand at
// their posts again, and for two seconds none comes within reach or lands a
// blow; then the fight goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/BTGuardian.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "tests/game/app/LevelSuite.h"

namespace {

constexpr float kReach = 2.7f;     // a guardian's blow reaches this far
constexpr float kRunSpeed = 4.5f;  // about the player's run, units per second

class ArenaRespawn : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
    controller = player->getComponent<AIPlayer>();
    ASSERT_NE(controller, nullptr);
    for (const char* name : {"guardian_a", "guardian_b"}) {
      Entity* g = EntityManager::get().getEntityByName(name);
      ASSERT_NE(g, nullptr) << name;
      guardians.push_back(g);
      ASSERT_NE(g->getComponent<BTGuardian>(), nullptr) << name;
    }
    EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event&) { ++respawns; },
                                     listenerKey(this));
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    endLevel();
  }
  float nearestGuardian() const {
    float nearest = 1e9f;
    for (const Entity* g : guardians) nearest = std::min(nearest, g->getPosition().distanceXZ(player->getPosition()));
    return nearest;
  }
  int awake() const {
    int n = 0;
    for (const Entity* g : guardians) n += g->getComponent<BTGuardian>()->isActive() ? 1 : 0;
    return n;
  }

  AIPlayer* controller = nullptr;
  std::vector<Entity*> guardians;
  int respawns = 0;
};

TEST_F(ArenaRespawn, ARespawnedPlayerHasAMomentBeforeTheGuardiansComeAgain) {
  // The respawn point before the arena, as the check trigger there sets it.
  Entity* marker = EntityManager::get().getEntityByName("respawn_arena");
  ASSERT_NE(marker, nullptr);
  const Vector3 respawn = marker->getPosition();
  watch->setCheckpoint(respawn, D3DXQUATERNION(0, 0, 0, 1));

  // A run from the way there, past its check trigger (whose prompt would hold the game), onto
  // the arena's floor: the firefly wakes the guardians, the nearer first.
  ASSERT_TRUE(standAt(Vector3(0, 0, -23.0f)));
  ASSERT_TRUE(runUntil([&] { return player->getPosition().z < -26.5f; }, 3 * 30, Vector3(0, 0, -kRunSpeed)));
  ASSERT_TRUE(runUntil([&] { return awake() > 0; }, 20 * 30)) << "no guardian woke";

  // Back at the respawn point, where a guardian follows; the player dies within its reach.
  ASSERT_TRUE(standAt(Vector3(respawn.x, 0, respawn.z)));
  ASSERT_TRUE(runUntil([&] { return nearestGuardian() < kReach || !controller->isAlive(); }, 30 * 30))
      << "no guardian came";
  if (controller->isAlive()) killPlayer();
  const int wokenBefore = awake();
  ASSERT_TRUE(runUntil([&] { return respawns == 1; }, 5 * 30));
  frame();

  // The guardians stand at their posts, those woken still awake.
  EXPECT_EQ(awake(), wokenBefore);
  for (const Entity* g : guardians) {
    const BTGuardian* guardian = g->getComponent<BTGuardian>();
    EXPECT_LT(g->getPosition().distanceXZ(guardian->gatePosition), 0.5f) << g->getName();
  }
  // For two seconds none comes within reach, and no blow lands.
  const float life = controller->playerLife;
  float closest = 1e9f;
  for (int i = 0; i < 2 * 30; ++i) {
    frame();
    closest = std::min(closest, nearestGuardian());
  }
  EXPECT_GT(closest, kReach + 1.0f);
  EXPECT_EQ(controller->playerLife, life);
  EXPECT_TRUE(controller->isAlive());

  // Then the fight goes on: a guardian comes for the player again.
  EXPECT_TRUE(runUntil([&] { return nearestGuardian() < kReach; }, 15 * 30));
}

}  // namespace
