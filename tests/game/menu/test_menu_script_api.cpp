// The menu script's classes through the binder: each call reaches its target.
#include "tests/game/menu/MenuFixture.h"

#include "game/core/Config.h"
#include "game/core/EventDispatcher.h"
#include "game/sound/SoundManager.h"

namespace {

class MenuScriptApiTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    MenuController::get().init();
    takeLog();
  }
};

TEST_F(MenuScriptApiTest, CallsReachTheControllerTheInterfaceAndTheSoundManager) {
  MenuController& c = MenuController::get();
  MenuScriptInterface& msi = MenuScriptInterface::get();
  struct Case {
    const char* code;
    const char* result;  // RESULT after the code, as text
  };
  const Case cases[] = {
      {"menu:setMinKeyInterval(0.5) RESULT = 1", "1"},
      {"menu:setUpdateFramerate(0.25) menu:setEnableUpdateScript(true) RESULT = 1", "1"},
      {"RESULT = menu:getString('absent') .. '|' .. menu:getFloat('absent')", "|0"},
      {"menu:setString('k', 'v') menu:setFloat('f', 2.5) RESULT = menu:getString('k') .. menu:getFloat('f')", "v2.5"},
      {"menu:setMusicVolume(-3) menu:setFXVolume(7) RESULT = menu:getMusicVolume() .. ',' .. menu:getFXVolume()",
       "-3,7"},
      {"RESULT = tostring(menu:loadTextureByName('nothing')) .. tostring(menu:loadVideoByName('nothing'))",
       "truetrue"},
      {"RESULT = menu:getNumLoadedResources()", "2"},
      {"menu:popResource() menu:clearLoadedResources() RESULT = menu:getNumLoadedResources()", "0"},
      {"menu.clearOnScreenChange = true menu.stencilNumber = 4 RESULT = menu.stencilNumber", "4"},
      {"menu:setLanguage('en') RESULT = menu:getLanguage()", "en"},
      {"menu:setInvMouse(true) menu:setGraphicQuality(3) RESULT = tostring(menu:getInvMouse()) .. "
       "menu:getGraphicQuality()", "true3"},
      {"menu:fadeout(0) RESULT = 1", "1"},
      {"menu:changeScreen('options') RESULT = 1", "1"},
      {"CommandManager.get():appendCommand('rec(\"queued\")', 0) RESULT = 1", "1"},
  };
  for (const Case& k : cases) EXPECT_EQ(lua(k.code), k.result) << k.code;
  EXPECT_FLOAT_EQ(c.keyInterval, 0.5f);
  EXPECT_FLOAT_EQ(c.updateInterval, 0.25f);
  EXPECT_TRUE(c.updateScriptEnabled);
  EXPECT_FLOAT_EQ(SoundManager::get().getMusicVolume(), -3.0f);
  EXPECT_TRUE(msi.clearOnScreenChange);
  EXPECT_EQ(msi.strings.values.count("absent"), 1u);  // get added the key
  EXPECT_EQ(Config::get().language, "en");
  EXPECT_TRUE(Config::get().inverted);
  EXPECT_FLOAT_EQ(c.menuFade.value, 0.0f);
  EXPECT_EQ(c.screenName, "options");
  takeLog();
  c.updateScriptEnabled = false;
  frameAt(1.0f);  // the queued text runs in the next update
  EXPECT_EQ(takeLog(), "queued");
}

TEST_F(MenuScriptApiTest, SwitchesGameEventsAndCloseSaves) {
  EventDispatcher::get().disable();
  lua("menu:setEnabledGameEvents(false)");
  EXPECT_FALSE(EventDispatcher::get().isEnabled());
  lua("menu:setEnabledGameEvents(true)");
  EXPECT_TRUE(EventDispatcher::get().isEnabled());
  lua("menu:setEnabledMenuEvents(false)");
  EXPECT_FALSE(MenuScriptInterface::get().menuEventsEnabled);
  lua("menu:closeGame()");
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(readFile(MenuController::get().screensFile).empty());
}

TEST_F(MenuScriptApiTest, WrongArgumentsAndUnknownNamesAreScriptErrorsThatAreKept) {
  const char* bad[] = {"menu:setResourcePosition('x')", "menu:changeScreen()", "menu.noSuchMethod()",
                       "MenuScriptController()", "TStringContainer.get('x')"};
  for (const char* code : bad) {
    MenuScriptManager::get().getScript()->clearLastError();
    EXPECT_EQ(lua(code + std::string(" RESULT = 1")), "nil") << code;
    EXPECT_FALSE(MenuScriptManager::get().getLastError().empty()) << code;
  }
  EXPECT_EQ(lua("RESULT = 'alive'"), "alive");
}

}  // namespace
