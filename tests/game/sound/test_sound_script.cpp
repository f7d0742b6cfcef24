// The level script reaches the sound manager: the "SoundManager" class and the
// sound calls of "LogicControl", cascaded like the other level calls.
#include <gtest/gtest.h>

#include "tests/game/logic/LogicFixture.h"
#include "tests/game/sound/SoundTestKit.h"

namespace {

// Boots the test level with the cascade cleared and executeOnCascade off, so level calls run at
// once rather than being recorded. It then creates an entity named "lua" holding the two sounds
// "music" and "music2"; the scripts below reach its sound component as 'lua_sound'.
class SoundScript : public soundtest::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    LogicController::get().resetCascade();
    LogicController::get().executeOnCascade = false;
    LogicManager::get().setDataFolder("tests/game/logic/data/");
    LogicManager::get().boot("testlevel");
    sound = soundEntity("lua", Vector3());
    sound->addSound("music", 4, folder, false);
    sound->addSound("music2", 4, folder, false);
    sound->init();
  }
  // Turns executeOnCascade off before clearing the cascade, since a script may have switched it
  // on; otherwise the next test would start with recording on.
  void TearDown() override {
    LogicController::get().executeOnCascade = false;
    LogicController::get().resetCascade();
    SoundFixture::TearDown();
  }
  // A failing script adds a failure, showing the code and the engine's last error, but does not
  // stop the test.
  void run(const std::string& code) {
    EXPECT_TRUE(LogicManager::get().doString(code)) << code << ": " << LogicManager::get().getLastError();
  }
  SoundComp* sound = nullptr;
};

TEST_F(SoundScript, SoundManagerClassPlaysAndFadesByComponentName) {
  run("SLB.using(SLB) SoundManager.get():playSound('lua_sound', 'music')");
  EXPECT_TRUE(sound->isSoundActive("music"));
  // An unknown component name must still run without a script error (run expects success), and it
  // leaves "music" untouched.
  run("SoundManager.get():playSound('nobody', 'music')");
  run("SoundManager.get():fadeOutAllSound('lua_sound')");
  EXPECT_FALSE(sound->isSoundActive("music"));
  EXPECT_FALSE(LogicManager::get().doString("SoundManager.get():playSound('lua_sound')"))
      << "a wrong argument count is a script error, not a crash";
  EXPECT_FALSE(LogicManager::get().doString("SoundManager()")) << "reached through get only";
}

TEST_F(SoundScript, LevelCallsCascadeAndSwitchTheReverb) {
  run("SLB.using(SLB) lc = LogicControl.get()");
  run("lc:changeBackgroundMusic('lua_sound', 'music')");
  EXPECT_TRUE(sound->isSoundActive("music"));

  // With executeOnCascade on, the three calls are recorded in order (wait at index 0, then
  // playSound, then stopSound) instead of being run, so "music2" stays silent.
  run("lc.executeOnCascade = true; lc:wait(1) lc:playSound('lua_sound', 'music2') lc:stopSound('lua_sound', 'music')");
  const auto& cascade = LogicController::get().getCascade();
  ASSERT_EQ(cascade.size(), 3u);
  EXPECT_EQ(cascade[1].text, "playSound(\"lua_sound\", \"music2\")");
  EXPECT_EQ(cascade[2].text, "stopSound(\"lua_sound\", \"music\")");
  EXPECT_FALSE(sound->isSoundActive("music2")) << "recorded, not played yet";

  // Each reverb call is run, then the ambient reverb is read back from the system. 'underwater'
  // and 'fog' give the same environment, and passing false gives -1 whatever name comes with it.
  const FMOD::System system = SoundManager::get().getSystem();
  FMOD_REVERB_PROPERTIES r;
  struct Case {
    const char* call;
    int environment;
  } cases[] = {{"lc:playSoundEffect('cave', true)", 8},
               {"lc:playSoundEffect('underwater', true)", 22},
               {"lc:playSoundEffect('fog', true)", 22},
               {"lc:playSoundEffect('anything', false)", -1}};
  for (const Case& c : cases) {
    run(c.call);
    FMOD::System(system).getReverbAmbientProperties(&r);
    EXPECT_EQ(r.Environment, c.environment) << c.call;
  }
}

}  // namespace
