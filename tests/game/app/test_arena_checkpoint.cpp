// The checkpoint before the arena, played in-process on the stepped clock: its check trigger
// spans the causeway, so a run up either side of it, or up its middle, passes through and moves
// the respawn point there; the combat prompt stops the game on the way to the fight, but not
// once the fight has begun.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ai/AIManager.h"
#include "game/ai/BTGuardian.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/logic/LogicController.h"
#include "platform/window/InputInjector.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"

namespace {

constexpr float kRunSpeed = 4.5f;      // about the player's run, units per second
constexpr float kCausewayEnd = -26.0f;  // the causeway runs from the ground's rim (z -20) to here
const Vector3 kArenaRespawn(0, 1, -16.5f);  // the marker beside the checkpoint before the arena

class ArenaCheckpoint : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startPlayedLevel());
    EventDispatcher::get().subscribe(EventNames::TRIGGER_ENTER,
                                     [this](Event& e) {
                                       if (e.params.get("type", "") == "trigger_check001") ++entered;
                                     },
                                     listenerKey(this));
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::TRIGGER_ENTER, listenerKey(this));
    platform::InputInjector::key(platform::VK_RETURN, false);
    GameTimer::get().timeScale = 1.0f;
    AIManager::get().pauseEnemy = false;
    endLevel();
  }

  // From the ground before the causeway at x, a run up it to its far end (the run stops while
  // the game stands still for the prompt). Whether the game stood still on the way.
  bool runUpTheCauseway(float x, bool confirmThePrompt) {
    // From the start first: far enough from the trigger for a run before to have left it.
    EXPECT_TRUE(standAt(Vector3(0, 0, 0)));
    frames(5);
    EXPECT_TRUE(standAt(Vector3(x, 0, -17.0f))) << "x " << x;
    bool stopped = false;
    for (int i = 0; i < 150 && player->getPosition().z > kCausewayEnd + 1.5f; ++i) {
      if (GameTimer::get().timeScale == 0.0f) {
        stopped = true;
        if (!confirmThePrompt) break;
        platform::InputInjector::key(platform::VK_RETURN, true);
        frame();
        platform::InputInjector::key(platform::VK_RETURN, false);
        frame();
        continue;
      }
      frame(Vector3(0, 0, -kRunSpeed));
    }
    EXPECT_LT(player->getPosition().z, kCausewayEnd + 1.5f) << "x " << x << ": the run did not reach the arena";
    EXPECT_LT(std::fabs(player->getPosition().x - x), 0.5f) << "x " << x << ": the run left its side";
    return stopped;
  }

  int entered = 0;  // entries into the check trigger before the arena
};

TEST_F(ArenaCheckpoint, TheRunUpEitherSideOfTheCausewayPassesTheCheckpoint) {
  EXPECT_NE(watch->checkpointPosition, kArenaRespawn);
  // The causeway is 8 units wide (x -4 to 4); the player's body keeps a little from its edges.
  const struct Case {
    float x;
    const char* side;
  } cases[] = {{-3.3f, "left"}, {3.3f, "right"}, {0.0f, "middle"}};
  for (const Case& c : cases) {
    const int before = entered;
    const bool stopped = runUpTheCauseway(c.x, true);
    EXPECT_GT(entered, before) << c.side << ": the run passed beside the check trigger";
    // The first run through it: the respawn point moves to the checkpoint and the game stands
    // still on the combat prompt (confirmed); later runs only pass through.
    EXPECT_EQ(stopped, &c == &cases[0]) << c.side;
    EXPECT_EQ(watch->checkpointPosition, kArenaRespawn) << c.side;
    EXPECT_EQ(GameTimer::get().timeScale, 1.0f) << c.side;
  }
}

TEST_F(ArenaCheckpoint, OnceTheFightHasBegunTheCheckpointIsPassedWithoutTheCombatPrompt) {
  // A guardian woken (as the arena's firefly wakes it): the fight is on.
  Entity* guardian = EntityManager::get().getEntityByName("guardian_a");
  ASSERT_NE(guardian, nullptr);
  guardian->enable();
  frames(5);
  ASSERT_TRUE(guardian->getComponent<BTGuardian>()->isActive());
  AIManager::get().pauseEnemy = true;  // awake, but held where it stands: the run is not the fight's
  // Knocked back or run back over the check trigger in the middle of the fight: the respawn
  // point moves there, and the game goes on.
  EXPECT_FALSE(runUpTheCauseway(-3.3f, false));
  EXPECT_GT(entered, 0);
  EXPECT_EQ(watch->checkpointPosition, kArenaRespawn);
  frames(10);
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
}

}  // namespace
