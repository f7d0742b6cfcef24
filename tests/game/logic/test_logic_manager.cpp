// The level host: boots, the event hook, errors that never stop the game.
#include "tests/game/logic/LogicFixture.h"

#include <algorithm>

#include "game/core/Config.h"

namespace {

// eval and logLines come from LogicFixture.
class LogicManagerTest : public LogicFixture {};

TEST_F(LogicManagerTest, NothingRunsBeforeTheFirstBoot) {
  // This is a stack-built manager, not the one from get, and it has never booted. doString fails,
  // onEvent has no visible effect, and there is no script and no error text.
  LogicManager fresh;
  EXPECT_FALSE(fresh.doString("x = 1"));
  fresh.onEvent("smash", "", "");
  EXPECT_EQ(fresh.getScript(), nullptr);
  EXPECT_EQ(fresh.getLastError(), "");
}

TEST_F(LogicManagerTest, EveryBootMakesAFreshState) {
  LogicManager& host = LogicManager::get();
  host.boot("testlevel");
  ASSERT_EQ(host.getLastError(), "");
  EXPECT_TRUE(host.doString("extra = 1"));
  EXPECT_EQ(eval("runs"), "1");
  EXPECT_EQ(eval("type(playSound)"), "function");  // both files ran, in order
  EXPECT_TRUE(host.isScriptLoaded());
  // A level file reaches no files, processes or modules.
  EXPECT_EQ(eval("type(os) .. type(io) .. type(require) .. type(dofile)"), "nilnilnilnil");
  // A second boot drops globals made after the first one, so extra reads nil. It reruns the level
  // file from the top, so runs is 1 again, not 2.
  host.boot("testlevel");
  EXPECT_EQ(eval("extra"), "nil");
  EXPECT_EQ(eval("runs"), "1");  // the level file ran again from the top
}

TEST_F(LogicManagerTest, EventHookNamesTheFunction) {
  struct Case {
    const char* name;
    const char* type;
    const char* targetTag;
    const char* called;  // the handlers reached, in order
  };
  // A type extends the handler name, so smash with type a reaches smash_a. The target tag enemy
  // blocks the handler, while Enemy and player do not. An unknown event reaches nothing.
  const Case cases[] = {
      {"smash", "", "", "smash"},
      {"smash", "a", "", "smash_a"},
      {"smash", "a", "enemy", ""},
      {"smash", "", "enemy", ""},
      {"trigger_enter", "door", "player", "trigger_enter_door"},
      {"pause_game", "", "Enemy", "pause_game"},
      {"trigger_enter", "door() os.exit(3) --", "", ""},  // a type is a name, never code
      {"no_such_event", "", "", ""},
  };
  LogicManager& host = LogicManager::get();
  host.boot("testlevel");
  for (const Case& c : cases) {
    // calls is reset before each case, so called() reports only this event's handlers.
    ASSERT_TRUE(host.doString("calls = {}"));
    host.onEvent(c.name, c.type, c.targetTag);
    EXPECT_EQ(eval("called()"), c.called) << c.name << " / " << c.type << " / " << c.targetTag;
  }
}

TEST_F(LogicManagerTest, ScriptErrorsAreStoredReportedAndTheGameGoesOn) {
  LogicManager& host = LogicManager::get();
  host.boot("missing_level");  // no level file: the controller file still runs
  // The controller file still defined playSound even though the level file was missing.
  lua_State* L = host.getScript()->getState();
  lua_getglobal(L, "playSound");
  EXPECT_TRUE(lua_isfunction(L, -1));
  // Each direct read is popped, which keeps the Lua stack empty between checks.
  lua_settop(L, 0);
  EXPECT_FALSE(host.isScriptLoaded());  // and the level is not played: nothing of its script runs
  EXPECT_FALSE(host.doString("ran = true"));
  lua_getglobal(L, "ran");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
  EXPECT_TRUE(std::any_of(logLines().begin(), logLines().end(), [](const std::string& line) {
    return line.find("missing_level.lua") != std::string::npos;
  }));

  host.boot("testlevel");
  // The log is cleared after the second boot, so the count of three at the end is one line for
  // each failing doString.
  logLines().clear();
  EXPECT_FALSE(host.doString("broken()"));
  EXPECT_NE(host.getLastError().find("handler failed"), std::string::npos);
  EXPECT_NE(host.getLastError().find("stack traceback"), std::string::npos);
  EXPECT_NE(host.getLastError().find("[string \"--[SLB]...\"]"), std::string::npos);
  EXPECT_FALSE(host.doString("this is not lua"));
  EXPECT_FALSE(host.doString("SLB.LogicControl.get():set('x')"));  // wrong argument count
  EXPECT_NE(host.getLastError().find("LogicControl:set: expects 2 arguments, got 1"), std::string::npos);
  EXPECT_EQ(logLines().size(), 3u);

  // A handler the level does not define is no error: nothing is reported.
  logLines().clear();
  // The three respawn events have no handler, and later calls still succeed.
  for (int i = 0; i < 3; ++i) host.onEvent("respawn", "", "");
  EXPECT_TRUE(logLines().empty());
  EXPECT_TRUE(host.doString("ok = 1"));
}

TEST_F(LogicManagerTest, LevelClassesReachTheController) {
  LogicController& lc = LogicController::get();
  bool flag = false;
  float speed = 1.0f;
  LogicManager& host = LogicManager::get();
  host.boot("testlevel");
  // flag and speed are locals that the script writes through by pointer. They are unregistered at
  // the end so the controller keeps no pointers into this finished test's frame.
  lc.registerParam("flag", &flag);
  lc.registerFloatParam("speed", &speed);
  Config::get().language = "es";
  ASSERT_TRUE(host.doString(
      "local lc = SLB.LogicControl.get()\n"
      "lc:set('flag', 1)\n"  // any value is a bool by Lua truth
      "lc:setParam('speed', 2.5)\n"
      "r_flag = lc:getValue('flag')\n"
      "local a = lc:getLocation('a') r_a = a.x .. ' ' .. a.y .. ' ' .. a.z\n"
      "local u = lc:getLocation('unknown') r_u = u.x + u.y + u.z\n"
      "local l = SLB.Location() l:create(1, 2, 3) l.y = 7 r_l = l.x + l.y + l.z\n"
      "r_es = lc:isSpanish()\n"
      "lc.executeOnCascade = true"))
      << host.getLastError();
  EXPECT_TRUE(flag);
  EXPECT_FLOAT_EQ(speed, 2.5f);
  EXPECT_EQ(eval("r_flag"), "true");
  EXPECT_EQ(eval("r_a"), "4 5 6");
  // An unknown location reads as zero in each coordinate, and it is not added to the map.
  EXPECT_EQ(eval("r_u"), "0");
  EXPECT_EQ(lc.getLocations().count("unknown"), 0u);
  // create(1, 2, 3) and then y = 7 gives 1 + 7 + 3 = 11.
  EXPECT_EQ(eval("r_l"), "11");
  EXPECT_EQ(eval("r_es"), "true");
  EXPECT_TRUE(lc.executeOnCascade);
  // isSpanish was true for "es" and is false for "es_ES".
  Config::get().language = "es_ES";
  EXPECT_EQ(eval("SLB.LogicControl.get():isSpanish()"), "false");
  // eval yields "<error>" when the chunk fails, and calling LogicControl directly fails here.
  EXPECT_EQ(eval("SLB.LogicControl()"), "<error>");  // reached only through get
  lc.unregisterParam("flag", &flag);
  lc.unregisterFloatParam("speed", &speed);
}

TEST_F(LogicManagerTest, ShippedLevelScriptsRunCleanly) {
  LogicManager& host = LogicManager::get();
  // These checks run on the shipped scene0 level, not the test level.
  host.setDataFolder("data/LUA/");
  host.boot("scene0");
  EXPECT_EQ(host.getLastError(), "");
  EXPECT_EQ(LogicController::get().getLocation("bridge_entry"), Vector3(12.5f, 2, -4));
  EXPECT_EQ(LogicController::get().getShortCuts().size(), 7u);
  EXPECT_TRUE(host.doString("load_player()")) << host.getLastError();
  const char* events[][2] = {{"scene_loaded", ""}, {"trigger_first_enter", "trigger_intro"},
                             {"trigger_first_enter", "trigger_cave"}, {"trigger_enter", "trigger_bridge"},
                             {"pause_game", ""}, {"resume_game", ""}, {"smash", ""}};
  // Every event is sent with the target tag player.
  for (const auto& e : events) host.onEvent(e[0], e[1], "player");
  EXPECT_EQ(host.getLastError(), "");
  EXPECT_EQ(LogicController::get().getCascade().size(), 3u);  // the intro sequence is queued
  // The queued intro cascade is cleared so later tests start with none.
  LogicController::get().resetCascade();
}

}  // namespace
