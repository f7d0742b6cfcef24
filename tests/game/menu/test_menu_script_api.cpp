// The menu script's classes through the binder: each call reaches its target.
#include "tests/game/menu/MenuFixture.h"

#include <string>
#include <vector>

#include "game/core/Config.h"
#include "game/core/EventDispatcher.h"
#include "game/sound/SoundManager.h"
#include "tests/game/core/ResourceNameCases.h"

namespace {

// Each test starts from an initialized menu script with the init log already taken, so later
// takeLog calls see only what the test's own code logs.
class MenuScriptApiTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    MenuController::get().init();
    takeLog();
  }
};

// The cases run in order against one controller and one script, so each case can rely on what the
// earlier ones left behind.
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
  // Because state carries over, the two loads of the sixth case make getNumLoadedResources answer
  // 2, and the following pop and clear bring it back to 0.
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
  // The tick enabled by an earlier case is switched off so that onUpdate adds nothing to this
  // frame's log and only the queued text shows.
  c.updateScriptEnabled = false;
  frameAt(1.0f);  // the queued text runs in the next update
  EXPECT_EQ(takeLog(), "queued");
}

TEST_F(MenuScriptApiTest, SwitchesGameEventsAndCloseSaves) {
  // Disabling the dispatcher first means the later true check can only pass through the script's
  // call.
  EventDispatcher::get().disable();
  lua("menu:setEnabledGameEvents(false)");
  EXPECT_FALSE(EventDispatcher::get().isEnabled());
  lua("menu:setEnabledGameEvents(true)");
  EXPECT_TRUE(EventDispatcher::get().isEnabled());
  lua("menu:setEnabledMenuEvents(false)");
  EXPECT_FALSE(MenuScriptInterface::get().menuEventsEnabled);
  // closeGame quits at once, unlike the controller's delayed close, and the screens file is
  // written on the way out.
  lua("menu:closeGame()");
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(readFile(MenuController::get().screensFile).empty());
}

TEST_F(MenuScriptApiTest, WrongArgumentsAndUnknownNamesAreScriptErrorsThatAreKept) {
  const char* bad[] = {"menu:setResourcePosition('x')", "menu:changeScreen()", "menu.noSuchMethod()",
                       "MenuScriptController()", "TStringContainer.get('x')"};
  for (const char* code : bad) {
    // Clearing the error before each call ties the error checked below to that call alone.
    MenuScriptManager::get().getScript()->clearLastError();
    // The error stops the chunk before RESULT = 1 runs, so RESULT reads as nil.
    EXPECT_EQ(lua(code + std::string(" RESULT = 1")), "nil") << code;
    EXPECT_FALSE(MenuScriptManager::get().getLastError().empty()) << code;
  }
  // After every failed call the same script state still runs code.
  EXPECT_EQ(lua("RESULT = 'alive'"), "alive");
}

// A function-local static lets the capture-free sink function below reach the lines it collects.
std::vector<std::string>& menuLogLines() {
  static std::vector<std::string> lines;
  return lines;
}
// The level is ignored: the test checks only the text and the number of lines.
void captureMenuLog(LogLevel, const char* text) { menuLogLines().push_back(text); }

TEST_F(MenuScriptApiTest, ResourceNamesThatLeaveTheirFolderAreRefusedWithOneErrorNamingThem) {
  lua("menu:setLanguage('en')");
  lua_State* L = MenuScriptManager::get().getScript()->getState();
  // The name goes in as a global, the captured lines are cleared, and the result is the loaded
  // count joined to the language, so "0en" means nothing was loaded and the language was kept.
  auto callWith = [&](const char* call, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());  // a global: no quoting between the name and Lua
    lua_setglobal(L, "NAME");
    menuLogLines().clear();
    return lua(std::string(call) + " RESULT = menu:getNumLoadedResources() .. menu:getLanguage()");
  };
  const char* const calls[] = {"menu:loadTextureByName(NAME)", "menu:loadVideoByName(NAME)",
                               "menu:loadParticleByName(NAME)", "menu:loadResourceByName(NAME)",
                               "menu:preloadPath(NAME)",       "menu:playSound(NAME)",
                               "menu:stopSound(NAME)",         "menu:setLanguage(NAME)"};
  // The destructor puts the previous sink back even when an ASSERT leaves the test early.
  struct Capture {
    Capture() : previous(Log::setSink(&captureMenuLog)) {}
    ~Capture() { Log::setSink(previous); }
    Log::Sink previous;
  } capture;
  for (const char* call : calls) {
    // The name starts after the five characters of "menu:" and ends before the parenthesis: for
    // "menu:playSound(NAME)" the parenthesis is at 14, giving substr(5, 9), which is "playSound".
    const std::string function = std::string(call).substr(5, std::string(call).find('(') - 5);
    for (const char* name : kLeavingNames) {
      // Nothing loaded, nothing looked for on disk (a video would say "no video"), the language kept.
      EXPECT_EQ(callWith(call, name), "0en") << call << " " << name;
      ASSERT_EQ(menuLogLines().size(), 1u) << call << " " << name;
      const std::string& line = menuLogLines()[0];
      EXPECT_NE(line.find("menu: " + function + " \""), std::string::npos) << line;
      EXPECT_NE(line.find("; refused"), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
  }
  // RESULT2 keeps the load's return value for the check two lines down, which shows the refused
  // load answered false.
  EXPECT_EQ(callWith("RESULT2 = menu:loadTextureByName(NAME)", "/tmp/probe"), "0en");
  EXPECT_EQ(menuLogLines()[0], "menu: loadTextureByName \"/tmp/probe\" is an absolute path; refused");
  EXPECT_EQ(lua("RESULT = tostring(RESULT2)"), "false");
  // A newline in the name is written as \x0a, so a refused name cannot add a second line to the
  // log.
  callWith("menu:loadVideoByName(NAME)", "../x\nerror: a second line");
  EXPECT_EQ(menuLogLines()[0],
            "menu: loadVideoByName \"../x\\x0aerror: a second line\" climbs out of its folder; refused");

  // Nothing is cleared between these loads, so the count grows by one with each accepted call:
  // after both calls for the first name the expected text is "2en".
  int count = 0;
  for (const char* name : kInsideNames) {
    for (const char* call : {"menu:loadTextureByName(NAME)", "menu:loadResourceByName(NAME)"}) {
      ++count;
      EXPECT_EQ(callWith(call, name), std::to_string(count) + "en") << call << " " << name;
      EXPECT_TRUE(menuLogLines().empty()) << call << " " << name << ": " << menuLogLines()[0];
    }
  }
  // A name that stays inside its folder gets as far as the disk lookup, which reports the missing
  // file under data/videos.
  callWith("menu:loadVideoByName(NAME)", "scene0/rock");  // looked for where it should be
  ASSERT_EQ(menuLogLines().size(), 1u);
  EXPECT_NE(menuLogLines()[0].find("no video data/videos/scene0/rock"), std::string::npos) << menuLogLines()[0];
}

}  // namespace
