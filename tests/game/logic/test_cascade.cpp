// The command cascade: the recorded texts, and their timing under a stepped clock.
#include "tests/game/logic/LogicFixture.h"

#include <functional>

#include "game/logic/CascadeText.h"

namespace {

TEST(CascadeTextTest, RecordedTexts) {
  using T = CascadeText;
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {T("set").arg("enableVictory").arg(true).str(), R"(set("enableVictory",true))"},
      {T("set").arg("x").arg(false).str(), R"(set("x",false))"},
      {T("setParam").arg("playerSpeed").arg(0.05f).str(), R"(setParam("playerSpeed",0.05))"},
      {T("setParam").arg("s").arg(2.0f).str(), R"(setParam("s",2))"},
      {T("setParam").arg("s").arg(1e-7f).str(), R"(setParam("s",1e-07))"},
      {T("setParam").arg("s").arg(123456789.0f).str(), R"(setParam("s",1.23457e+08))"},
      {T("playerTo").arg("spawn").str(), R"(playerTo("spawn"))"},
      {T("orientatePlayerWith").arg("door").str(), R"(orientatePlayerWith("door"))"},
      {T("play").arg("bridge").str(), R"(play("bridge"))"},
      {T("playAnimation").arg("player").arg("jump").arg(1.5f).str(), R"(playAnimation("player","jump",1.5))"},
      {T("pauseRigidAnimation").arg("bridge").arg(true).str(), R"(pauseRigidAnimation("bridge",true))"},
      {T("playSound", true).arg("hun").arg("step").str(), R"(playSound("hun", "step"))"},
      {T("stopSound", true).arg("hun").arg("step").str(), R"(stopSound("hun", "step"))"},
      {T("changeBackgroundMusic", true).arg("bg").arg("cave").str(), R"(changeBackgroundMusic("bg", "cave"))"},
      {T("playTheOther").arg("po").str(), R"(playTheOther("po"))"},
      {T("activateWhiteFadein").str(), "activateWhiteFadein()"},
      {T("playFadeCinematic").arg(3.0f).str(), "playFadeCinematic(3)"},
      {T("stopParticle").arg("dust").str(), R"(stopParticle("dust"))"},
      {T("playParticle").arg("dust").str(), R"(playParticle("dust"))"},
      {T("playParticleOnPosition", true).arg("dust").arg("rock").str(), R"(playParticleOnPosition("dust", "rock"))"},
      {T("activateDefaultLight").str(), "activateDefaultLight()"},
      {T("playCredits").str(), "playCredits()"},
      {T("repositionID").arg(12).arg(1.5f).arg(-2.0f).arg(0.25f).str(), "repositionID(12,1.5,-2,0.25)"},
      {T("repositionObjectOn").arg(3).arg(-1).str(), "repositionObjectOn(3,-1)"},
      {T("pushStateTo", true).arg("player").arg("idle").str(), R"(pushStateTo("player", "idle"))"},
      {T("changeActualCameraTo").arg("cam1").str(), R"(changeActualCameraTo("cam1"))"},
      {T("activateAccentCamera").arg("c").arg("player").arg(2.0f).str(), R"(activateAccentCamera("c","player",2))"},
      {T("activateFollowCamera").arg("c").arg("po").arg(0.5f).str(), R"(activateFollowCamera("c","po",0.5))"},
      {T("activateSplineCamera").arg("c").arg("sp").arg(4.0f).str(), R"(activateSplineCamera("c","sp",4))"},
      {T("wait").arg(2.0f).str(), "wait(2)"},
      // Strings are Lua literals: odd names read back as themselves and add no code.
      {T("set").arg("a\"b").arg(true).str(), R"(set("a\"b",true))"},
      {T("playerTo").arg("back\\slash\nline").str(), R"(playerTo("back\\slash\nline"))"},
      {T("playerTo").arg(std::string("nul\0" "1", 5)).str(), R"(playerTo("nul\0001"))"},
      {T("playerTo").arg("ñandú").str(), "playerTo(\"ñandú\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

class CascadeTest : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    LogicManager::get().boot("testlevel");
    lc().registerParam("a", &a);
    lc().registerParam("b", &b);
    lc().registerFloatParam("speed", &speed);
  }
  void TearDown() override {
    lc().unregisterParam("a", &a);
    lc().unregisterParam("b", &b);
    lc().unregisterFloatParam("speed", &speed);
    LogicFixture::TearDown();
  }
  static LogicController& lc() { return LogicController::get(); }
  // Steps the cascade n times by dt; returns how many entries are left.
  size_t step(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) lc().stepCascade(dt);
    return lc().getCascade().size();
  }

  bool a = false, b = false;
  float speed = 1.0f;
};

TEST_F(CascadeTest, FirstCommandActsAtOnceTheNextWaitsItsTurn) {
  lc().executeOnCascade = true;
  lc().set("a", true);
  lc().set("b", true);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  ASSERT_EQ(lc().getCascade().size(), 2u);
  EXPECT_TRUE(lc().getCascade()[0].started);
  EXPECT_FALSE(lc().getCascade()[1].started);
  EXPECT_EQ(step(1), 1u);  // removal of the first...
  EXPECT_FALSE(b);
  EXPECT_EQ(step(1), 1u);  // ...and the start of the next fall into two updates
  EXPECT_TRUE(b);          // the deferred text ran the script's set with the cascade off
  EXPECT_EQ(step(1), 0u);
  EXPECT_EQ(step(1), 0u);
  EXPECT_EQ(LogicManager::get().getLastError(), "");
}

TEST_F(CascadeTest, WaitsHoldTheQueue) {
  struct Case {
    const char* what;
    std::function<void()> record;  // records a wait, then set("a",true)
    int updatesBeforeAction;       // updates of 0.25 s until a is set
  };
  const Case cases[] = {
      {"wait 2 s", [] { lc().wait(2.0f); }, 9},  // 8 updates fill 2 s, the 9th runs the text
      {"wait 0", [] { lc().wait(0.0f); }, 2},
      {"negative wait acts as 0", [] { lc().wait(-1.0f); }, 2},
      {"wait recorded with the flag off", [] {
         lc().executeOnCascade = false;
         lc().wait(0.5f);
         lc().executeOnCascade = true;
       }, 3},
      {"camera-like wait of an acting command", [] { lc().recordCommand("playerTo(\"x\")", 1.0f); }, 5},
  };
  for (const Case& c : cases) {
    a = false;
    lc().resetCascade();
    lc().executeOnCascade = true;
    c.record();
    lc().set("a", true);
    lc().executeOnCascade = false;
    int updates = 0;
    while (!a && updates < 100) {
      lc().stepCascade(0.25f);
      ++updates;
    }
    EXPECT_EQ(updates, c.updatesBeforeAction) << c.what;
  }
}

TEST_F(CascadeTest, ObjectToOnAnEmptyCascadeLeavesNoEntry) {
  lc().executeOnCascade = true;
  EXPECT_TRUE(lc().recordObjectTo("repositionObjectOn(1,2)"));
  EXPECT_TRUE(lc().getCascade().empty());
  lc().set("a", true);  // so the next command acts at once too
  EXPECT_TRUE(a);
  EXPECT_FALSE(lc().recordObjectTo("repositionObjectOn(1,2)"));
  EXPECT_EQ(lc().getCascade().back().text, "repositionObjectOn(1,2)");
}

TEST_F(CascadeTest, DeferredTextsRoundTripAndFailuresDoNotStall) {
  bool odd = false;
  const std::string oddName = "x\",true) os.exit(7) --\n\"";
  lc().registerParam(oddName, &odd);
  lc().executeOnCascade = true;
  lc().wait(0.0f);
  lc().set(oddName, true);
  lc().setParam("speed", 0.05f);
  lc().recordCommand("no_such_function()", 0.5f);
  lc().recordCommand("SLB.LogicControl.get():set(\"b\", true)", 0.0f);  // records itself again
  lc().executeOnCascade = false;
  EXPECT_EQ(step(3), 3u);
  EXPECT_TRUE(odd);
  EXPECT_EQ(step(2), 2u);
  EXPECT_FLOAT_EQ(speed, 0.05f);
  EXPECT_EQ(step(1), 2u);  // the failing text starts all the same...
  EXPECT_NE(LogicManager::get().getLastError().find("no_such_function"), std::string::npos);
  EXPECT_EQ(step(2), 1u);  // ...leaves once its wait counted from its start, and the next runs
  EXPECT_TRUE(b);          // the flag is off now, so the method acts
  EXPECT_EQ(step(1), 0u);

  // A text that records itself while the flag is on queues its own call behind the head.
  b = false;
  lc().executeOnCascade = true;
  lc().wait(0.0f);
  lc().recordCommand("SLB.LogicControl.get():set(\"b\", true)", 0.0f);
  EXPECT_EQ(step(2), 2u);
  EXPECT_FALSE(b);
  EXPECT_EQ(lc().getCascade().back().text, "set(\"b\",true)");
  EXPECT_EQ(step(2), 1u);  // the recorded text calls the script's set, which acts
  EXPECT_TRUE(b);
  lc().executeOnCascade = false;
  lc().unregisterParam(oddName, &odd);
}

TEST_F(CascadeTest, ATextThatRecordsMoreStaysBoundedAndIsReportedOnceWithItsPlace) {
  // The script's own set records a thousand more whenever the cascade runs it (the chain of
  // a handler that queues commands that queue commands).
  ASSERT_TRUE(LogicManager::get().doString(
      "function set(name, value)\n"
      "  local lc = SLB.LogicControl.get() lc.executeOnCascade = true\n"
      "  for i = 1, 1000 do lc:set(name .. i % 7, value) end\n"
      "  lc.executeOnCascade = false\n"
      "end"));
  lc().executeOnCascade = true;
  lc().set("a", true);
  lc().set("b", true);  // deferred: its text calls the script's set
  lc().executeOnCascade = false;
  for (int update = 0; update < 200; ++update) {
    lc().stepCascade(0.25f);
    ASSERT_LE(lc().getCascade().size(), LogicController::kMaxCascadeCommands) << update;
  }
  EXPECT_EQ(lc().getCascade().size(), LogicController::kMaxCascadeCommands);
  std::vector<std::string> reports;
  for (const std::string& line : logLines())
    if (line.find("the command cascade is full") != std::string::npos) reports.push_back(line);
  ASSERT_EQ(reports.size(), 1u);
  // The chunk's first line is its "--[SLB]" hint: the loop stands on the fourth.
  EXPECT_NE(reports[0].find("\"]:4: the command cascade is full"), std::string::npos) << reports[0];

  // The bytes of text are bounded too, and once the cascade has emptied the next refusal is
  // reported again.
  lc().resetCascade();
  lc().executeOnCascade = true;
  lc().wait(0.0f);
  const std::string big(LogicController::kMaxCascadeTextBytes / 2, 'x');
  lc().set(big, true);
  EXPECT_EQ(lc().getCascade().size(), 2u);
  lc().set(big + "y", true);
  EXPECT_EQ(lc().getCascade().size(), 2u);
  EXPECT_LE(lc().getCascadeTextBytes(), LogicController::kMaxCascadeTextBytes);
  lc().executeOnCascade = false;
  size_t reported = 0;
  for (const std::string& line : logLines()) reported += line.find("the command cascade is full") != std::string::npos;
  EXPECT_EQ(reported, 2u);
}

}  // namespace
