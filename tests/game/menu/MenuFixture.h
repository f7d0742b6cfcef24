/*
 * Provides a gtest fixture that writes a recording Lua menu script into a per-test temporary
 * folder, resets the menu's singletons, and points MenuController at that script, at a fake
 * millisecond clock and at a test-held set of pressed actions. A test calls frameAt to move the
 * clock and run one update, then reads what the script recorded with takeLog or queries it with
 * lua. Subclasses append Lua through extraScript. fakeMs is the one clock value shared by every
 * GameTimer built on fakeClock.
 */
#pragma once
// The menu over a recording script: every callback the engine runs appends
// its name (and argument) to the Lua table `log`; the clock and the input
// actions are the test's.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "game/core/Log.h"
#include "game/menu/CommandManager.h"
#include "game/menu/MenuController.h"
#include "game/menu/MenuScriptInterface.h"
#include "game/menu/MenuScriptManager.h"

// A function-local static, so every timer built on fakeClock reads the same value, and frameAt and
// SetUp set it.
inline uint32_t& fakeMs() {
  static uint32_t ms = 0;
  return ms;
}
// A plain function with no captures, so its address can be handed to the GameTimer constructor.
inline uint32_t fakeClock() { return fakeMs(); }

// Undefined globals named like word_onWord resolve through __index to a recorder. A number
// argument is logged with two decimals, so 0.5 becomes "0.50", and float timings compare as fixed
// text.
constexpr const char* kRecordingScript = R"lua(
SLB.using(SLB)
menu = MenuScriptController.get()
cm = CommandManager.get()
log = {}
function rec(name, arg)
  if arg ~= nil then log[#log + 1] = name .. "(" .. tostring(arg) .. ")" else log[#log + 1] = name end
end
for _, n in ipairs({ "onDown", "onUp", "onLeft", "onRight", "onSelect", "onPause", "onLeave", "onInit", "onSceneLoaded" }) do
  _G[n] = function(a) rec(n, a) end
end
-- every <screen>_on... and <scene>_on... callback records itself
setmetatable(_G, { __index = function(_, k)
  if type(k) == "string" and k:match("^[%w]+_on%w+$") then
    return function(a)
      if type(a) == "number" then rec(k, string.format("%.2f", a)) else rec(k, a) end
    end
  end
end })
)lua";

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder, so tests do not share script files.
    dir = ::testing::TempDir() + "menu_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    writeFile(dir + "/menu.lua", std::string(kRecordingScript) + extraScript());
    // Assigning freshly built objects clears whatever an earlier test left in these singletons.
    MenuScriptManager::get().reset();
    MenuScriptInterface::get() = MenuScriptInterface();
    CommandManager::get().clearCommands();
    CommandManager::get().setRunner(nullptr);
    CommandManager::get().setReporter(nullptr);
    MenuController& c = MenuController::get();
    c = MenuController();
    c.withSounds = false;
    c.scriptFile = dir + "/menu.lua";
    c.screensFile = dir + "/nerith.xml";
    fakeMs() = 0;
    // Both timers read fakeClock. The controller reads the fixture's globalTimer through a
    // pointer, so the fixture must stay alive while the controller updates.
    c.timer = GameTimer(&fakeClock);
    globalTimer = GameTimer(&fakeClock);
    c.globalTimer = &globalTimer;
    // The lambdas capture this, and they read pressed and bump quits while an update runs.
    c.actionPressed = [this](int action) { return pressed.count(action) != 0; };
    c.quit = [this]() { ++quits; };
  }
  void TearDown() override {
    MenuScriptManager::get().reset();
    CommandManager::get().clearCommands();
    CommandManager::get().setReporter(nullptr);
  }

  virtual std::string extraScript() { return ""; }

  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  /// Advances the clock to `seconds` and runs one menu update with `actions` just pressed.
  void frameAt(float seconds, std::set<int> actions = {}) {
    // The +0.5 rounds to the nearest millisecond. 0.3f * 1000 is 299.99998, which would truncate
    // to 299, but with the +0.5 it becomes 300.
    fakeMs() = static_cast<uint32_t>(seconds * 1000.0f + 0.5f);
    globalTimer.update();
    pressed = std::move(actions);
    MenuController::get().update();
    // Actions count as pressed only during the one update, and the next frame starts with none.
    pressed.clear();
  }

  /// The callbacks recorded since the last call, blank-separated.
  std::string takeLog() {
    lua_State* L = MenuScriptManager::get().getScript()->getState();
    MenuScriptManager::get().doString("LOG_TEXT = table.concat(log, ' ') log = {}");
    lua_getglobal(L, "LOG_TEXT");
    std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    return text;
  }

  /// Runs Lua and returns the global RESULT as text.
  std::string lua(const std::string& code) {
    lua_State* L = MenuScriptManager::get().getScript()->getState();
    // RESULT is cleared first, so a value left by an earlier call is never returned. A value with
    // no text form is returned as "?".
    MenuScriptManager::get().doString("RESULT = nil " + code);
    lua_getglobal(L, "RESULT");
    std::string text = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_pop(L, 1);
    return text;
  }

  std::string dir;
  GameTimer globalTimer;
  std::set<int> pressed;
  int quits = 0;
};
