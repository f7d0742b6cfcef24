// The menu script's functions and values that take a number, handed NaN, +inf or -inf: each
// is refused with one line naming the script's place, nothing of the menu changes, and the
// script goes on.
#include "tests/game/menu/MenuFixture.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/Config.h"
#include "game/sound/SoundManager.h"

namespace {

// A function-local static, because capture is installed as a plain function pointer and can hold
// no state of its own; it outlives each test, so each case clears it before running.
std::vector<std::string>& lines() {
  static std::vector<std::string> told;
  return told;
}
// Keeps every line the log sink receives, whatever its level, in the order received.
void capture(LogLevel, const char* text) { lines().push_back(text); }

class MenuNonFiniteNumbers : public MenuFixture {
 protected:
  // Loads textures 'a' and 'b' so the resource calls in the cases find them by name, then empties
  // the fixture's log of what that loading wrote before the capturing sink goes in.
  void SetUp() override {
    MenuFixture::SetUp();
    MenuController::get().init();
    lua("menu:loadTextureByName('a') menu:loadTextureByName('b')");
    takeLog();
    // The previous sink is kept so TearDown can put it back; from here on, log lines reach
    // lines().
    previous = Log::setSink(&capture);
  }
  void TearDown() override {
    Log::setSink(previous);
    MenuFixture::TearDown();
  }

  static void fader(std::ostream& out, const Fader& f) { out << " fade " << f.value << "/" << f.duration << "/" << f.fadingOut; }
  static void resource(std::ostream& out, const MenuResource& r) {
    out << " [" << r.position.x << "," << r.position.y << " " << r.offset.x << "," << r.offset.y << " "
        << r.resolution.x << "," << r.resolution.y;
    fader(out, r.fade);
    out << " chain " << r.chainMode << "/" << r.chainDuration << "]";
  }
  /// Everything the menu script's calls reach.
  static std::string state() {
    const MenuController& c = MenuController::get();
    const MenuScriptInterface& msi = MenuScriptInterface::get();
    std::ostringstream out;
    // Nine significant digits tell any two distinct floats apart, so even a small change to a
    // volume, fade or position changes the string.
    out.precision(9);
    out << "keys " << c.keyInterval << " update " << c.updateInterval << " music " << SoundManager::get().getMusicVolume()
        << " fx " << SoundManager::get().getFxVolume() << " quality " << Config::get().graphicQuality << " msi "
        << msi.fxVolume << "/" << msi.soundVolume << "/" << msi.graphicQuality << "/" << msi.stencilNumber;
    // An entry stored by a refused setFloat('k', ...) would show up here as k=...
    for (const auto& [key, value] : msi.floats.values) out << " " << key << "=" << value;
    // Only the count: a refused appendCommand must leave it as it was.
    out << " commands " << CommandManager::get().getCommands().size();
    fader(out, c.menuFade);
    resource(out, c.fadeOverlay);
    // Both textures loaded in SetUp, with their positions, offsets, resolutions, fades and chain
    // settings.
    for (const MenuResource& r : c.loaded) resource(out, r);
    return out.str();
  }

  Log::Sink previous = nullptr;
};

TEST_F(MenuNonFiniteNumbers, EachMenuFunctionRefusesThemWithItsPlaceAndChangesNothing) {
  struct Case {
    const char* code;  // # stands for the number
    const char* told;  // the refusal after the place, %s the number
  };
  const Case cases[] = {
      {"menu:setUpdateFramerate(#)", "MenuScriptController:setUpdateFramerate: argument 1 is %s"},
      {"menu:setMinKeyInterval(#)", "MenuScriptController:setMinKeyInterval: argument 1 is %s"},
      {"menu:setMusicVolume(#)", "MenuScriptController:setMusicVolume: argument 1 is %s"},
      {"menu:setFXVolume(#)", "MenuScriptController:setFXVolume: argument 1 is %s"},
      {"menu:setFloat('k', #)", "MenuScriptController:setFloat: argument 2 is %s"},
      {"menu:setGraphicQuality(#)", "MenuScriptController:setGraphicQuality: argument 1 is %s"},
      {"menu:fadein(#)", "MenuScriptController:fadein: argument 1 is %s"},
      {"menu:fadeout(#)", "MenuScriptController:fadeout: argument 1 is %s"},
      {"menu:fadeinResource('a', #)", "MenuScriptController:fadeinResource: argument 2 is %s"},
      {"menu:fadeoutResource('a', #)", "MenuScriptController:fadeoutResource: argument 2 is %s"},
      {"menu:fadeinoutResource('a', 1, #)", "MenuScriptController:fadeinoutResource: argument 3 is %s"},
      {"menu:fadeinInRange(#, 5, 1)", "MenuScriptController:fadeinInRange: argument 1 is %s"},
      {"menu:fadeoutInRange(0, #, 1)", "MenuScriptController:fadeoutInRange: argument 2 is %s"},
      {"menu:fadeinInRange(0, 5, #)", "MenuScriptController:fadeinInRange: argument 3 is %s"},
      {"menu:setResourcePosition('a', #, 0)", "MenuScriptController:setResourcePosition: argument 2 is %s"},
      {"menu:setResourceOffset('b', 0, #)", "MenuScriptController:setResourceOffset: argument 3 is %s"},
      {"menu:setResourceResolution('a', #, 1)", "MenuScriptController:setResourceResolution: argument 2 is %s"},
      {"menu:postProcessFadein(#)", "MenuScriptController:postProcessFadein: argument 1 is %s"},
      {"menu:postProcessFadeout(#)", "MenuScriptController:postProcessFadeout: argument 1 is %s"},
      {"menu:postProcessFadeinout(1, #)", "MenuScriptController:postProcessFadeinout: argument 2 is %s"},
      {"menu:postProcessFadeoutin(#, 1)", "MenuScriptController:postProcessFadeoutin: argument 1 is %s"},
      {"menu:loadScene(#)", "MenuScriptController:loadScene: argument 1 is %s"},
      {"menu:runCurrentInThreadAndloadScene(#)", "MenuScriptController:runCurrentInThreadAndloadScene: argument 1 is %s"},
      {"menu:loadRenderDevice(#)", "MenuScriptController:loadRenderDevice: argument 1 is %s"},
      {"cm:appendCommand('rec(\"queued\")', #)", "CommandManager:appendCommand: argument 2 is %s"},
      {"menu.fxVolume = #", "MenuScriptController.fxVolume: the value is %s"},
      {"menu.soundVolume = #", "MenuScriptController.soundVolume: the value is %s"},
      {"menu.graphicQuality = #", "MenuScriptController.graphicQuality: the value is %s"},
      {"menu.stencilNumber = #", "MenuScriptController.stencilNumber: the value is %s"},
  };
  // Each Lua expression yields the value, and its text is how the refusal is expected to print it,
  // e.g. 1/0 prints inf.
  const struct {
    const char* lua;
    const char* told;
  } numbers[] = {{"0/0", "nan"}, {"1/0", "inf"}, {"-1/0", "-inf"}};
  for (const Case& c : cases) {
    for (const auto& number : numbers) {
      std::string code = c.code;
      // Each template holds a single #, so replacing the first one fills it: 'menu:setFXVolume(#)'
      // becomes 'menu:setFXVolume(-1/0)'.
      code.replace(code.find('#'), 1, number.lua);
      // Taken before the run so any change the refused call made would show as a difference.
      const std::string before = state();
      lines().clear();
      // The assignment after the call only runs when the call returns normally, so getting 'ran'
      // back shows the refusal did not raise a script error.
      EXPECT_EQ(lua(code + " RESULT = 'ran'"), "ran") << code;  // the script goes on
      EXPECT_EQ(state(), before) << code;
      char told[200];
      // For example setFloat with -1/0 gives 'MenuScriptController:setFloat: argument 2 is -inf';
      // snprintf cuts off rather than overruns the 200 bytes.
      std::snprintf(told, sizeof told, c.told, number.told);
      // Property assignments such as 'menu.fxVolume = 0/0' contain no colon, while every method
      // call does, cm:appendCommand included; this picks the ending of the expected line.
      const bool property = code.find(':') == std::string::npos;
      // ASSERT, not EXPECT, so lines()[0] below is never read from an empty vector.
      ASSERT_EQ(lines().size(), 1u) << code;
      EXPECT_EQ(lines()[0], std::string("menu script: [string \"--[SLB]...\"]:2: ") + told +
                                ", not a finite number; " + (property ? "it is refused" : "the call is refused"))
          << code;
    }
  }
  // No case left an error with the script manager.
  EXPECT_TRUE(MenuScriptManager::get().getLastError().empty()) << MenuScriptManager::get().getLastError();
  EXPECT_EQ(takeLog(), "");  // nothing was queued to run later

  // The same calls with numbers are taken.
  lines().clear();
  // Finite values through the same paths are accepted without a log line.
  lua("menu:setMusicVolume(3) menu:setResourcePosition('a', 4, 5) menu.stencilNumber = 6");
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(SoundManager::get().getMusicVolume(), 3.0f);
  // 'a' is loaded first in SetUp, so it is loaded[0]; z keeps 0.
  EXPECT_EQ(MenuController::get().loaded[0].position, Vector3(4, 5, 0));
  EXPECT_EQ(MenuScriptInterface::get().stencilNumber, 6.0f);
}

}  // namespace
