// The end of the sample level, played in-process on the stepped clock: the arena's gate holds
// the player back until the fight is won; once both guardians have fallen it sinks, the last
// stretch behind it carries the player to the end's trigger, and the level's command cascade
// starts the white fade-in and then the credits. When they have run their time the title comes
// back and takes the keys: Enter on "Start" plays the level again from its beginning, with
// nothing left of the first run, and its end comes again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/BTGuardian.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/SceneManager.h"
#include "game/effects/DemoRenderManager.h"
#include "game/gameplay/HDRControllers.h"
#include "game/logic/LogicController.h"
#include "game/menu/CommandManager.h"
#include "game/menu/MenuController.h"
#include "game/menu/MenuScriptInterface.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/postprocess/BlackFadein.h"
#include "game/postprocess/ScreenFade.h"
#include "game/render/GUIVideoComp.h"
#include "game/render/GuiManager.h"
#include "platform/window/InputInjector.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"

namespace {

constexpr float kRunSpeed = 4.5f;      // about the player's run, units per second
constexpr float kGateZ = -36.6f;       // the gate's middle; its faces are 0.25 either side
constexpr float kEndTriggerZ = -40.0f;  // where the end's trigger begins

class LevelEnding : public SteppedLevel {
 protected:
  void SetUp() override {
    // As the program does at its start: the level script's "commandOn" is the player's switch.
    ControlSettings::get().registerSwitches(
        [](const std::string& name, bool* value) { LogicController::get().registerPersistentParam(name, value); });
    ASSERT_NO_FATAL_FAILURE(startLevel());
    // The menu's own timer (its key interval) on the stepped clock too.
    MenuController::get().timer = GameTimer::get();
    frames(19);
    ASSERT_NO_FATAL_FAILURE(findPlayer());
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::COMBAT_ENDED, listenerKey(this));
    platform::InputInjector::key(platform::VK_RETURN, false);
    endLevel();
    MenuController::get().timer = GameTimer();
  }
  static Entity* named(const char* name) { return EntityManager::get().getEntityByName(name); }

  // The level as it stands when it begins: the gate up, the guardians statues, no end under way.
  void expectTheLevelsBeginning() {
    EXPECT_EQ(SceneManager::get().getCurrentSceneName(), "scene0");
    const Vector3 at = player->getPosition();
    EXPECT_LT(std::fabs(at.x) + std::fabs(at.z), 1.0f) << "at the start";
    Entity* gate = named("puerta2");
    ASSERT_NE(gate, nullptr);
    EXPECT_NEAR(gate->getPosition().y, 0.0f, 1e-3f);
    for (const char* name : {"guardian_a", "guardian_b"}) {
      Entity* g = named(name);
      ASSERT_NE(g, nullptr) << name;
      EXPECT_TRUE(g->isEnabled()) << name;
      EXPECT_FALSE(g->getComponent<BTGuardian>()->isActive()) << name;
      EXPECT_GT(g->getComponent<BTGuardian>()->getLife(), 0.0f) << name;
    }
    EXPECT_FALSE(DemoRenderManager::get().isCreditsPlaying());
    Entity* credits = named(DemoRenderManager::kCreditsEntity);
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->getComponent<GUIVideoComp>()->getVideo(), nullptr);
    EXPECT_FALSE(credits->getComponent<GUIVideoComp>()->isActive());
    BlackFadein* black = player->findComponent<BlackFadein>();
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->fader.value, 1.0f) << "no fade to black over the new level";
    EXPECT_TRUE(ControlSettings::get().commandOn);
    EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  }

  // The gate stops the player; the fight is won by the player's blows; the gate sinks and the
  // player runs through it along the last stretch into the end's trigger, whose cascade stops
  // the player's commands and starts the white fade-in, then the credits.
  void winTheFightAndRunToTheEnd() {
    ended.clear();
    EventDispatcher::get().subscribe(EventNames::COMBAT_ENDED,
                                     [this](Event& e) { ended.push_back(e.params.get("type", "")); },
                                     listenerKey(this));
    // Before the fight the gate is a wall: two seconds of running at it end short of it.
    ASSERT_TRUE(standAt(Vector3(0, 0.05f, -34.0f)));
    frames(60);  // the firefly flies into a guardian and wakes it
    runUntil([] { return false; }, 60, Vector3(0, 0, -kRunSpeed));
    EXPECT_GT(player->getPosition().z, kGateZ + 0.25f) << "through the standing gate";
    EXPECT_FALSE(DemoRenderManager::get().isCreditsPlaying());

    // Both guardians woken and felled by the player's blows (100 each, so the second kills).
    const std::vector<Entity*> guardians = fellGuardians(20);
    ASSERT_EQ(guardians.size(), 2u);
    ASSERT_TRUE(runUntil([&] { return !ended.empty(); }, 600)) << "the fight did not end";
    EXPECT_EQ(ended, std::vector<std::string>{"arena"});
    for (Entity* g : guardians) EXPECT_EQ(g->getComponent<BTGuardian>()->getLife(), 0.0f) << g->getName();

    // The gate sinks into the ground over three seconds.
    Entity* gate = named("puerta2");
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(runUntil([&] { return gate->getPosition().y < -3.0f; }, 150));

    // Through it and along the last stretch, on drawn ground (no fall), into the end's trigger.
    ASSERT_TRUE(standAt(Vector3(0, 0.05f, -34.0f)));
    ASSERT_TRUE(runUntil([&] { return !ControlSettings::get().commandOn; }, 150, Vector3(0, 0, -kRunSpeed)))
        << "the end's trigger did not fire; the player stands at z " << player->getPosition().z;
    EXPECT_LT(player->getPosition().z, kEndTriggerZ + 0.5f);
    EXPECT_NEAR(player->getPosition().y, 0.05f, 0.3f) << "stands on the last stretch";
    EXPECT_TRUE(player->getComponent<AIPlayer>()->isAlive());

    // The player stands still where the trigger stopped it, on the stretch.
    frames(30);
    EXPECT_GT(player->getPosition().z, -46.0f + 0.5f) << "past the stretch's end";
    EXPECT_NEAR(player->getPosition().y, 0.05f, 0.3f);

    // The cascade: the white fade-in (the sky's and the screen's), then the credits. The
    // arena's camera, six seconds from the fight's end, may still hold the cascade.
    Entity* sky = named("skybox");
    ASSERT_NE(sky, nullptr);
    HDREffectsController* hdr = sky->getComponent<HDREffectsController>();
    ASSERT_NE(hdr, nullptr);
    ASSERT_TRUE(runUntil([&] { return hdr->getState() == "updateWhiteFadeinState"; }, 180));
    Entity* white = named("FinalWhiteFadein");
    ASSERT_NE(white, nullptr);
    ScreenFade* whiteFade = white->findComponent<ScreenFade>();
    ASSERT_NE(whiteFade, nullptr);
    EXPECT_LT(whiteFade->fader.value, 1.0f) << "the screen's white fade-in started";
    EXPECT_FALSE(DemoRenderManager::get().isCreditsPlaying());
    const float whiteAt = now;
    ASSERT_TRUE(runUntil([] { return DemoRenderManager::get().isCreditsPlaying(); }, 90));
    EXPECT_GE(now - whiteAt, 1.5f - kDt) << "the credits wait for the white fade-in";
    Entity* credits = named(DemoRenderManager::kCreditsEntity);
    ASSERT_NE(credits, nullptr);
    EXPECT_NE(credits->getComponent<GUIVideoComp>()->getVideo(), nullptr) << "the credits' video plays";
    EXPECT_LT(player->findComponent<BlackFadein>()->fader.value, 1.0f) << "the fade to black started";
    creditsAt = now;
  }

  std::vector<std::string> ended;
  float creditsAt = 0.0f;
};

TEST_F(LevelEnding, TheWonFightOpensTheWayToTheCreditsThenTheTitlePlaysTheLevelAgain) {
  // The end waits for the fight: the player set down on the last stretch before it is won stays
  // there, on drawn ground, and nothing ends.
  ASSERT_TRUE(standAt(Vector3(0, 0.05f, -43.0f)));
  frames(60);
  EXPECT_NEAR(player->getPosition().y, 0.05f, 0.3f);
  EXPECT_TRUE(ControlSettings::get().commandOn);
  EXPECT_FALSE(DemoRenderManager::get().isCreditsPlaying());

  ASSERT_NO_FATAL_FAILURE(winTheFightAndRunToTheEnd());

  // The credits run their time, then the title comes back. Until the title takes the screen every
  // frame of the level draws the credits' video over it: none shows the level itself.
  SceneManager& scenes = SceneManager::get();
  GUIVideoComp* video = named(DemoRenderManager::kCreditsEntity)->getComponent<GUIVideoComp>();
  int levelShown = 0;
  ASSERT_TRUE(runUntil(
      [&] {
        if (scenes.getCurrentIndex() == 0) return true;
        const GuiManager::PoolList& drawn = GuiManager::get().getActive();
        if (video->getVideo() == nullptr || drawn.find(video) == drawn.count) ++levelShown;
        return false;
      },
      720));
  EXPECT_EQ(levelShown, 0) << "frames of the level without the credits over it";
  EXPECT_GT(now - creditsAt, DemoRenderManager::kCreditsLength);
  EXPECT_LT(now - creditsAt, DemoRenderManager::kCreditsLength + 3 * kDt);
  frames(45);  // the menu's queued wait of a second, then its screen
  const MenuController& menu = MenuController::get();
  EXPECT_EQ(menu.screenName, "title");
  EXPECT_TRUE(MenuScriptInterface::get().menuEventsEnabled);
  EXPECT_TRUE(CommandManager::get().getCommands().empty());
  EXPECT_TRUE(ControlSettings::get().commandOn);

  // The title takes Enter on "Start": the level plays again from its beginning.
  platform::InputInjector::key(platform::VK_RETURN, true);
  frames(2);
  platform::InputInjector::key(platform::VK_RETURN, false);
  ASSERT_TRUE(runUntil([&] { return scenes.getCurrentIndex() == 1; }, 60)) << "the title did not take the key";
  ASSERT_TRUE(runUntil([] { return MenuController::get().screenName == "ingame"; }, 60));
  frames(20);
  ASSERT_NO_FATAL_FAILURE(findPlayer());
  ASSERT_NO_FATAL_FAILURE(expectTheLevelsBeginning());

  // And its end comes again.
  ASSERT_NO_FATAL_FAILURE(winTheFightAndRunToTheEnd());
}

}  // namespace
