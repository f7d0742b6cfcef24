// The level script's calls that take the name of a data file (a particle group, a
// sound, a trigger's collision mesh) refuse one that would reach outside its folder:
// one error naming the call and the name, and nothing done or queued.
#include "tests/game/logic/LogicFixture.h"

#include <string>

#include "game/core/EntityManager.h"
#include "tests/game/core/ResourceNameCases.h"

namespace {

class LogicResourceNamesTest : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    EntityManager::get().clear();
    LogicManager::get().boot("testlevel");
    LogicController::get().boot();
    ASSERT_TRUE(LogicManager::get().doString("SLB.using(SLB) lc = LogicControl.get() sm = SoundManager.get()"));
  }
  void TearDown() override {
    LogicController::get().executeOnCascade = false;
    LogicController::get().resetCascade();
    EntityManager::get().clear();
    LogicFixture::TearDown();
  }
  /// Runs code with the global NAME set to name (no quoting between the name and Lua).
  std::string runWith(const std::string& code, const std::string& name) {
    lua_State* L = LogicManager::get().getScript()->getState();
    lua_pushlstring(L, name.data(), name.size());
    lua_setglobal(L, "NAME");
    logLines().clear();
    EXPECT_TRUE(LogicManager::get().doString(code)) << code << ": " << LogicManager::get().getLastError();
    return eval("RESULT");
  }
  static bool refusedOnce(const char* caller) {
    if (logLines().size() != 1) return false;
    const std::string& line = logLines()[0];
    return line.find(std::string("level script: ") + caller + " \"") == 0 &&
           line.find("; refused") != std::string::npos && line.find('\n') == std::string::npos;
  }
};

}  // namespace

TEST_F(LogicResourceNamesTest, NamesThatLeaveTheirFolderAreRefusedWithOneErrorAndNeitherRunNorQueued) {
  // With the cascade on and held by a long wait, a call that is taken queues its text.
  LogicController& lc = LogicController::get();
  lc.executeOnCascade = true;
  ASSERT_TRUE(LogicManager::get().doString("lc:wait(100)"));
  struct Call {
    const char* code;
    const char* caller;
  };
  const Call queued[] = {{"lc:playParticle(NAME)", "playParticle"},
                         {"lc:playParticleOnPosition(NAME, 'player')", "playParticleOnPosition"},
                         {"lc:stopParticle(NAME)", "stopParticle"},
                         {"lc:playSound('playerSounds', NAME)", "playSound"},
                         {"lc:stopSound('playerSounds', NAME)", "stopSound"},
                         {"lc:changeBackgroundMusic('background_music', NAME)", "changeBackgroundMusic"}};
  size_t waiting = lc.getCascade().size();
  for (const Call& call : queued) {
    for (const char* name : kLeavingNames) {
      runWith(call.code, name);
      EXPECT_TRUE(refusedOnce(call.caller)) << call.code << " " << name << ": " << logLines().size() << " lines";
      EXPECT_EQ(lc.getCascade().size(), waiting) << call.code << " " << name;
    }
    for (const char* name : kInsideNames) {
      runWith(call.code, name);
      EXPECT_TRUE(logLines().empty()) << call.code << " " << name << ": " << logLines()[0];
      EXPECT_EQ(lc.getCascade().size(), ++waiting) << call.code << " " << name;
    }
  }
  lc.executeOnCascade = false;

  // Called at once: the sound manager's own binding, and a trigger (its name is its collision mesh's).
  for (const char* name : kLeavingNames) {
    EXPECT_EQ(runWith("RESULT = lc:createBot('trigger', NAME)", name), "-1") << name;
    EXPECT_TRUE(refusedOnce("trigger")) << name;
    EXPECT_EQ(EntityManager::get().getEntityByName(name), nullptr) << name;
    runWith("sm:playSound('playerSounds', NAME)", name);
    EXPECT_TRUE(refusedOnce("SoundManager playSound")) << name;
  }
  for (const char* name : kInsideNames) {
    EXPECT_NE(runWith("RESULT = lc:createBot('trigger', NAME)", name), "-1") << name;
    EXPECT_NE(EntityManager::get().getEntityByName(name), nullptr) << name;
    runWith("sm:playSound('playerSounds', NAME)", name);
    EXPECT_TRUE(logLines().empty()) << name;
  }
  runWith("lc:playParticle(NAME)", "/tmp/probe");
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0], "level script: playParticle \"/tmp/probe\" is an absolute path; refused");
}
