// The sample level's drawn edges, played in-process on a stepped clock: the level is a slab of
// ground with ledges, a plateau and an arena floating over nothing, so walking off any open edge
// (the ground's rim, the gorge's north end, a ledge's far side, the arena's side, the last
// stretch behind the arena's gate) must drop the character below the level into "player_dead"
// and the respawn at the checkpoint, unless a wall stops it at the edge. Standing on air past a drawn edge is the fault. The way from the ground
// to the arena stays walkable.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerCharacter.h"
#include "game/ai/DemoSceneVictoryCondComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"

namespace {

constexpr float kRunSpeed = 4.5f;  // about the player's run, units per second

class LevelEdges : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
    controller = player->getComponent<AIPlayer>();
    ASSERT_NE(controller, nullptr);
    EventDispatcher::get().subscribe(EventNames::PLAYER_DEAD,
                                     [this](Event&) { heard.push_back({"dead", player->getPosition()}); },
                                     listenerKey(this));
    EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT,
                                     [this](Event&) { heard.push_back({"respawn", player->getPosition()}); },
                                     listenerKey(this));
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::PLAYER_DEAD, listenerKey(this));
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    endLevel();
  }

  struct Heard {
    std::string what;
    Vector3 at;
  };
  AIPlayer* controller = nullptr;
  std::vector<Heard> heard;
};

TEST_F(LevelEdges, WalkingOffEveryOpenEdgeFallsToTheRespawnOrMeetsAWall) {
  // As hun, whom a player walked off the gorge's north end and stood on air.
  controller->requestSwitch();
  ASSERT_TRUE(runUntil([&] { return controller->getState() == "hun"; }, 10));
  // The start's check trigger set the respawn point at the first checkpoint.
  ASSERT_TRUE(runUntil([&] { return watch->checkpointPosition == Vector3(0, 1, 0); }, 30));

  // The way from the ground to the arena is drawn and walkable: from the ground over the gap,
  // through the arena's check trigger (its combat prompt confirmed as it stops the game), to the
  // arena's rim (not onto it, which wakes its guardians).
  ASSERT_TRUE(standAt(Vector3(-2.5f, 0, -19.5f)));
  for (int i = 0; i < 90 && player->getPosition().z >= -25.5f; ++i) {
    const bool prompted = GameTimer::get().timeScale == 0.0f;
    platform::InputInjector::key(platform::VK_RETURN, prompted);
    frame(prompted ? Vector3() : Vector3(0, 0, -kRunSpeed));
  }
  platform::InputInjector::key(platform::VK_RETURN, false);
  ASSERT_LT(player->getPosition().z, -25.5f);
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  // The check trigger moved the respawn point to the arena's checkpoint: every fall below ends there.
  const Vector3 checkpoint = watch->checkpointPosition;
  EXPECT_EQ(checkpoint, Vector3(0, 1, -16.5f));
  EXPECT_NEAR(player->getPosition().y, 0.0f, 0.2f);
  EXPECT_TRUE(heard.empty());

  struct Edge {
    const char* name;
    Vector3 from;     // on drawn ground, a little inside the edge
    Vector3 toward;   // the way out over the edge
    float edge;       // where the drawn ground ends along that way
  } edges[] = {
      {"the gorge's north end", {5.5f, 0, 18.5f}, {0, 0, 1}, 20.0f},
      {"the air jet ledge's far side", {0, 8, 19.5f}, {0, 0, 1}, 21.0f},
      {"the plateau's far side", {11, 8, 19.5f}, {0, 0, 1}, 21.0f},
      {"the ground's north rim", {-10, 0, 18.5f}, {0, 0, 1}, 20.0f},
      {"the ground's west rim", {-18.5f, 0, 0}, {-1, 0, 0}, 20.0f},
      {"the ground's east rim", {18.5f, 0, -8}, {1, 0, 0}, 20.0f},
      {"the ground's south rim beside the way to the arena", {-12, 0, -18.5f}, {0, 0, -1}, 20.0f},
      {"the side of the way to the arena", {2.5f, 0, -23}, {1, 0, 0}, 4.0f},
      {"the arena's side", {-3.5f, 0.05f, -31}, {-1, 0, 0}, 5.0f},
      {"the side of the last stretch behind the arena's gate", {2.0f, 0.05f, -38.5f}, {1, 0, 0}, 3.0f},
      {"the far end of the last stretch", {0, 0.05f, -44.5f}, {0, 0, -1}, 46.0f},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    heard.clear();
    ASSERT_TRUE(standAt(e.from));
    const Vector3 walk = e.toward * kRunSpeed;
    // Four seconds of running: over the edge in well under one, then the fall.
    const bool died = runUntil([&] { return !heard.empty(); }, 120, walk);
    if (!died) {
      // Then a wall held the character at the edge, still up on the level.
      const Vector3 at = player->getPosition();
      EXPECT_LT(at.x * e.toward.x + at.z * e.toward.z, e.edge + 0.5f) << "stands on air past the edge";
      EXPECT_NEAR(at.y, e.from.y, 0.3f);
      continue;
    }
    ASSERT_EQ(heard[0].what, "dead");
    EXPECT_LT(heard[0].at.y, DemoSceneVictoryCondComp::kFallHeight + 0.5f) << "a fall below the level";
    ASSERT_TRUE(runUntil([&] { return heard.size() == 2; }, 90));
    EXPECT_EQ(heard[1].what, "respawn");
    ASSERT_TRUE(runUntil([&] { return body->isOnGround(); }, 60));
    const Vector3 back = player->getPosition();
    EXPECT_LT(std::fabs(back.x - checkpoint.x) + std::fabs(back.z - checkpoint.z), 0.5f);
    EXPECT_TRUE(controller->isAlive());
  }
}

}  // namespace
