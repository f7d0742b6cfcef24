// The menu controller's calls into its script: init, screen changes, the
// input gate and repeat rules, the onUpdate tick and scene announcements.
#include <vector>

#include "tests/game/menu/MenuFixture.h"

namespace {

constexpr int kUp = 13, kDown = 14, kLeft = 15, kRight = 16, kSelect = 17, kPause = 18;

class MenuControllerTest : public MenuFixture {
 protected:
  /// A frame at a time with the actions pressed in it, and what the script logs then.
  struct Step {
    float at;
    std::set<int> actions;
    const char* expected;
  };
  void play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      frameAt(s.at, s.actions);
      EXPECT_EQ(takeLog(), s.expected) << "at " << s.at;
    }
  }
};

TEST_F(MenuControllerTest, InitRunsTheScriptOnceAndScreenChangesCallLeaveThenInit) {
  MenuController& c = MenuController::get();
  c.init();
  c.init();
  EXPECT_EQ(takeLog(), "menu_onInit");
  EXPECT_TRUE(c.initialized);
  // No screens file: no definitions and the default authored resolution.
  EXPECT_TRUE(c.definitions.empty());
  EXPECT_FLOAT_EQ(c.targetResolution.x, 1280.0f);

  c.changeScreen("title");
  EXPECT_EQ(takeLog(), "onLeave() onLeave onInit(title) title_onInit");
  c.changeScreen("options");
  EXPECT_EQ(takeLog(), "onLeave(title) title_onLeave onInit(options) options_onInit");
  EXPECT_EQ(c.prevScreenName, "title");
  c.changeScreen("");
  EXPECT_EQ(takeLog(), "onLeave(options) options_onLeave onInit() onInit");
}

TEST_F(MenuControllerTest, ActionsRunThePlainCallbackThenTheScreensAndTheGateDropsQuickPresses) {
  MenuController& c = MenuController::get();
  c.init();
  takeLog();
  // With no screen the prefix is empty: the plain callback runs twice.
  frameAt(1.0f, {kDown});
  EXPECT_EQ(takeLog(), "onDown onDown");
  c.changeScreen("title");
  takeLog();

  play({
      {2.00f, {kDown}, "onDown title_onDown"},
      {2.03f, {kUp}, ""},                              // closer than 0.0625 s: dropped, not queued
      {2.05f, {}, ""},                                  // nothing waits for later
      {2.10f, {kUp}, "onUp title_onUp"},
      {2.20f, {kLeft, kRight}, "onLeft title_onLeft"},  // one action per update, down-left-up-right-select
      {2.30f, {kSelect, kRight}, "onRight title_onRight"},
      {2.40f, {kSelect}, "onSelect title_onSelect"},
      // The first pause is taken at once, the next only after more than a second.
      {2.50f, {kPause, kDown}, "title_onPause onPause"},
      {3.00f, {kPause}, ""},
      {3.60f, {kPause}, "title_onPause onPause"},
  });
}

// A slow frame (a second on the software renderer) can take in an arrow and Enter together:
// the arrow runs, the rest wait for the next updates past the gate; the pause and disabled
// menu events drop what waits.
TEST_F(MenuControllerTest, ActionsPressedTogetherRunOneAnUpdateInTheirOrder) {
  MenuController& c = MenuController::get();
  c.init();
  c.changeScreen("title");
  takeLog();
  play({
      {1.00f, {kSelect, kUp, kRight}, "onUp title_onUp"},
      {1.03f, {}, ""},  // inside the gate they wait
      {1.10f, {}, "onRight title_onRight"},
      {1.20f, {kSelect}, "onSelect title_onSelect"},  // pressed again: still one select
      {1.30f, {}, ""},
      {2.00f, {kDown, kSelect}, "onDown title_onDown"},
      {2.10f, {kPause}, "title_onPause onPause"},
      {2.20f, {}, ""},
      {3.00f, {kLeft, kRight}, "onLeft title_onLeft"},
  });
  MenuScriptInterface::get().menuEventsEnabled = false;
  frameAt(3.10f);
  MenuScriptInterface::get().menuEventsEnabled = true;
  frameAt(3.20f);
  EXPECT_EQ(takeLog(), "");
}

TEST_F(MenuControllerTest, DisabledMenuEventsStillTakePauseButHoldTheRestUntilEnabled) {
  MenuController& c = MenuController::get();
  c.init();
  c.changeScreen("ingame");
  c.onSceneLoaded("scene0");
  takeLog();
  MenuScriptInterface::get().menuEventsEnabled = false;
  frameAt(1.0f, {kPause});
  EXPECT_EQ(takeLog(), "ingame_onPause onPause");
  frameAt(1.5f, {kSelect});
  frameAt(2.0f);
  EXPECT_EQ(takeLog(), "");
  EXPECT_TRUE(c.sceneLoadedPending);
  MenuScriptInterface::get().menuEventsEnabled = true;
  // A handled press keeps the announcement for a later update.
  frameAt(2.5f, {kDown});
  EXPECT_EQ(takeLog(), "onDown ingame_onDown");
  frameAt(3.0f);
  EXPECT_EQ(takeLog(), "scene0_onSceneLoaded onSceneLoaded(scene0)");
  EXPECT_FALSE(c.sceneLoadedPending);
  EXPECT_TRUE(c.sceneName.empty());
}

TEST_F(MenuControllerTest, OnUpdateTicksAfterTheIntervalWithTheTimeSinceTheLastTick) {
  MenuController& c = MenuController::get();
  c.init();
  c.changeScreen("title");
  takeLog();
  frameAt(2.0f);
  EXPECT_EQ(takeLog(), "");  // the tick is off until the script enables it
  c.updateScriptEnabled = true;
  // The first tick gets the whole menu-timer time (the timer counts from 1 s).
  frameAt(3.0f);
  EXPECT_EQ(takeLog(), "title_onUpdate(4.00)");
  frameAt(3.4f);
  EXPECT_EQ(takeLog(), "");
  frameAt(3.75f);
  EXPECT_EQ(takeLog(), "title_onUpdate(0.75)");
  frameAt(5.0f, {kDown});  // a handled press takes the frame
  EXPECT_EQ(takeLog(), "onDown title_onDown");
}

TEST_F(MenuControllerTest, ScriptErrorsAreKeptAndTheMenuGoesOn) {
  MenuController& c = MenuController::get();
  c.init();
  MenuScriptManager::get().doString("function title_onDown() error('broken screen') end");
  c.changeScreen("title");
  takeLog();
  frameAt(1.0f, {kDown});
  EXPECT_NE(MenuScriptManager::get().getLastError().find("broken screen"), std::string::npos);
  EXPECT_EQ(takeLog(), "onDown");
  frameAt(2.0f, {kUp});
  EXPECT_EQ(takeLog(), "onUp title_onUp");
}

TEST_F(MenuControllerTest, TextsBeforeInitRunNothingAndAMissingScriptLeavesAQuietMenu) {
  MenuScriptManager::get().doString("error('must not run')");
  EXPECT_EQ(MenuScriptManager::get().getScript(), nullptr);
  MenuController& c = MenuController::get();
  c.scriptFile = dir + "/absent.lua";
  c.init();
  EXPECT_FALSE(MenuScriptManager::get().getLastError().empty());
  frameAt(1.0f, {kDown});
  c.changeScreen("title");
  EXPECT_EQ(c.screenName, "title");
}

TEST_F(MenuControllerTest, DelayedCloseSavesAndQuitsAfterFiveSecondsOnce) {
  MenuController& c = MenuController::get();
  c.init();
  frameAt(1.0f);
  c.delayedCloseGame();
  frameAt(5.5f);
  EXPECT_EQ(quits, 0);
  frameAt(6.1f);
  EXPECT_EQ(quits, 1);
  frameAt(20.0f);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(readFile(c.screensFile).empty());
}

}  // namespace
