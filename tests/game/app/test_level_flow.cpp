// The flow of the sample level played in-process on a scripted clock: the
// player starts in "trigger_check", whose level-script handler sets the
// respawn point and lights the checkpoint and its candles; a lethal blow kills
// the character, and 2.2 s later it is back at that checkpoint, alive and standing; the
// first touch of "p_basic034" shows the change prompt; the check trigger
// before the arena, entered by the respawned player, lights that checkpoint and
// freezes the game on the combat prompt until Enter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/GameSceneHooks.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerCharacter.h"
#include "game/ai/DemoSceneVictoryCondComp.h"
#include "game/ai/GameAssistenceComp.h"
#include "game/core/Application.h"
#include "game/core/Config.h"
#include "game/core/ControlSettings.h"
#include "game/core/DemoGame.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/gameplay/CandleComp.h"
#include "game/gameplay/CheckpointComp.h"
#include "game/gameplay/HDRControllers.h"
#include "game/logic/LogicController.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/postprocess/HDRProperties.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/LightComp.h"
#include "game/render/RenderUtils.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/SdlSession.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

class LevelFlow : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
    // The character the player starts as (po, or hun while po has no controller).
    Entity* active = EntityManager::get().getEntityByTag(player->getComponent<AIPlayer>()->getState());
    ASSERT_NE(active, nullptr);
    character = active->findComponent<AIPlayerCharacter>();
    ASSERT_NE(character, nullptr);
    EventDispatcher::get().subscribe(EventNames::PLAYER_DEAD, [this](Event&) { heard.push_back({"dead", now}); },
                                     listenerKey(this));
    EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT,
                                     [this](Event&) { heard.push_back({"respawn", now}); }, listenerKey(this));
  }
  void TearDown() override { endLevel(); }
  void frame() { step(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  bool runUntil(const std::function<bool()>& done, int max) {
    for (int i = 0; i < max; ++i) {
      frame();
      if (character != nullptr) seen.push_back(character->getState());
      if (done()) return true;
    }
    return false;
  }
  // Puts the player's body down at the point (it drops from half a unit above). The entity is
  // moved along at once, as the step's sync would: a trigger entered in that very step asks
  // where the player is.
  void placePlayer(const Vector3& at) {
    body->setTransform(at + Vector3(0, 0.5f, 0), D3DXQUATERNION(0, 0, 0, 1));
    player->getTransform()->setPosition(at);
  }
  template <class T>
  T* componentOf(const char* name) {
    Entity* e = EntityManager::get().getEntityByName(name);
    return e != nullptr ? e->getComponent<T>() : nullptr;
  }

  struct Heard {
    std::string what;
    float at;
  };
  AIPlayerCharacter* character = nullptr;
  std::vector<Heard> heard;
  std::vector<std::string> seen;  // the character's state after each frame
};

TEST_F(LevelFlow, CheckpointByTriggerThenDeathAndRespawnThereThenThePrompts) {
  CheckpointComp* first = componentOf<CheckpointComp>("checkpoint_start");
  CheckpointComp* arena = componentOf<CheckpointComp>("checkpoint_arena");
  CandleComp* candle = componentOf<CandleComp>("candle_1");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(arena, nullptr);
  ASSERT_NE(candle, nullptr);
  ASSERT_NE(candle->light, nullptr);  // found on the light above it
  EXPECT_GT(candle->baseIntensity, 0.0f);
  // The player starts in the check trigger: the script's handler moved the respawn point there
  // and lit the checkpoint beside the start, whose candles burn on after their first delay.
  ASSERT_TRUE(runUntil([&] { return first->isOn; }, 30));
  EXPECT_FALSE(arena->isOn);  // too far from the player
  EXPECT_EQ(watch->checkpointPosition, Vector3(0, 1, 0));
  frames(60);
  EXPECT_EQ(candle->flameState, 1);
  EXPECT_TRUE(candle->light->isActive());

  // Walk away, then a lethal blow.
  placePlayer(Vector3(2, 0, 2));
  ASSERT_TRUE(runUntil([&] { return character->getState() == "idle"; }, 90));
  killPlayer();
  ASSERT_TRUE(runUntil([&] { return !heard.empty(); }, 10));
  EXPECT_EQ(heard[0].what, "dead");
  EXPECT_TRUE(LogicController::get().getValue("pauseEnemy"));  // the level script heard it
  // The script darkens the picture to black until the respawn, when it is back as it was.
  HDREffectsController* fades = componentOf<HDREffectsController>("skybox");
  ASSERT_NE(fades, nullptr);
  HDRProperties& hdr = PostProcessManager::get().getHdrChain().getHdrProperties();
  EXPECT_EQ(fades->getState(), "updateBlackFadeinState");
  frames(30);
  EXPECT_LT(hdr.scaleLum, fades->baseScaleLum - 0.3f);
  ASSERT_TRUE(runUntil([&] { return heard.size() == 2; }, 90));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "dying"), seen.end());
  EXPECT_EQ(heard[1].what, "respawn");
  EXPECT_GE(heard[1].at - heard[0].at, 2.2f - 1e-3f);
  EXPECT_LT(heard[1].at - heard[0].at, 2.2f + 2 * kDt);
  EXPECT_FALSE(LogicController::get().getValue("pauseEnemy"));
  frames(2);
  EXPECT_EQ(fades->getState(), "idleState");
  EXPECT_FLOAT_EQ(hdr.scaleLum, fades->baseScaleLum);
  ASSERT_TRUE(runUntil([&] { return character->getState() == "idle"; }, 90));
  const Vector3 back = player->getPosition();
  EXPECT_LT(std::fabs(back.x) + std::fabs(back.z), 0.5f);
  EXPECT_EQ(character->getState(), "idle");
  EXPECT_TRUE(player->getComponent<AIPlayer>()->isAlive());

  // The first touch of "p_basic034" shows how to switch character, for this device and language.
  const std::string change = GameAssistenceComp::promptName(
      GameAssistenceComp::kChangeCharacter, ControlSettings::get().isPadConnected(),
      GameAssistenceComp::suffixFor(Config::get().language));
  // Touched as the physics step reports a touch (the block is pushed around by whoever walks into it).
  Entity* block = EntityManager::get().getEntityByName("p_basic034");
  ASSERT_NE(block, nullptr);
  Event touch(EventNames::COLLISION_FIRST_ENTER);
  touch.params["type"] = std::string("p_basic034");
  touch.params["target"] = player;
  touch.params["other"] = block;
  EventDispatcher::get().sendEvent(touch);
  ASSERT_TRUE(runUntil([&] { return ParticleSystemManager::get().isGroupActive(change); }, 5)) << change;

  // Set down in the check trigger before the arena: its handler lights that checkpoint and
  // the game stands still on the combat prompt until Enter.
  placePlayer(Vector3(0, 0, -21.0f));
  ASSERT_TRUE(runUntil([&] { return GameTimer::get().timeScale == 0.0f; }, 60));
  EXPECT_TRUE(arena->isOn);
  // The combat prompt takes the screen from the change prompt at once, not over it.
  const ParticleGroupComp* changeShown = ParticleSystemManager::get().findGroup(change);
  EXPECT_TRUE(changeShown == nullptr || !changeShown->isDrawable());
  frames(10);
  EXPECT_EQ(GameTimer::get().timeScale, 0.0f);
  platform::InputInjector::key(platform::VK_RETURN, true);
  ASSERT_TRUE(runUntil([&] { return GameTimer::get().timeScale == 1.0f; }, 5));
  platform::InputInjector::key(platform::VK_RETURN, false);
}

// The level's lighting on the way over the bridge: down in the gorge below it the script moves
// the lighting to the dark zone and back out of it; the plateau's lookout strengthens the god rays.
TEST_F(LevelFlow, TheGorgeIsDarkAndThePlateauLooksOut) {
  HDRSceneController* zones = player->getComponent<HDRSceneController>();
  ASSERT_NE(zones, nullptr);
  HDRProperties& hdr = PostProcessManager::get().getHdrChain().getHdrProperties();
  const float sunlit = DeferredRenderer::get().getProperties().maxSunLight;
  ASSERT_GT(sunlit, zones->dark.maxSunLightIntensity);
  frames(10);
  EXPECT_EQ(zones->getState(), "idleState");

  placePlayer(Vector3(5.5f, 0.0f, 18.0f));
  ASSERT_TRUE(runUntil([&] { return zones->getState() == "darkZonaState"; }, 30));
  frames(90);  // the move takes 1.5 s
  EXPECT_NEAR(DeferredRenderer::get().getProperties().maxSunLight, zones->dark.maxSunLightIntensity, 1e-3f);
  placePlayer(Vector3(5.5f, 0.0f, 12.5f));  // out of the gorge's south end (its north end is the ground's rim)
  ASSERT_TRUE(runUntil([&] { return zones->getState() == "defaultZoneState"; }, 30));
  frames(90);
  EXPECT_NEAR(DeferredRenderer::get().getProperties().maxSunLight, sunlit, 1e-3f);

  EXPECT_FLOAT_EQ(hdr.godrays_pow, 1.0f);
  placePlayer(Vector3(11.0f, 8.0f, 18.0f));
  ASSERT_TRUE(runUntil([&] { return hdr.godrays_pow == 1.95f; }, 30));
}

}  // namespace
