/*
 * Checks the aicontroller base state machine: registering named state functions, changing and
 * requesting states, running the current state, and the default message answer. Changes are stored
 * at once but run only at the next runCurrentState, and the last change wins. Error-level log
 * lines are captured into g_errors by the sink installed in SetUp, so the tests can count reports
 * of unknown and duplicate states. The last test covers the controller's link to the AIManager
 * when it is deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/aicontroller.h"
#include "game/core/Log.h"

namespace {

std::vector<std::string> g_errors;
// Installed as the log sink for each test; keeps only Error-level lines and drops the rest.
void record(LogLevel level, const char* text) {
  if (level == LogLevel::Error) g_errors.emplace_back(text);
}

// Records which state functions ran, in order.
class Walker : public aicontroller {
 public:
  void registerStates() override {
    addState("idle", &Walker::idle);
    addState("walk", &Walker::walk);
    addState("run", &Walker::run);
    changeState("idle");
  }
  void update() override { runCurrentState(); }
  void idle() { ran.push_back("idle"); }
  void walk() {
    ran.push_back("walk");
    // Changes from inside a state take effect next time, and the last one wins.
    changeState("idle");
    changeState("run");
  }
  void run() { ran.push_back("run"); }
  std::vector<std::string> ran;
};

// Keeps the base update: its states never run.
class Idle : public aicontroller {
 public:
  void registerStates() override {
    addState("idle", &Idle::idle);
    changeState("idle");
  }
  void idle() { ++runs; }
  int runs = 0;
};

class AiControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    Log::resetOnce();
    previous_ = Log::setSink(&record);
  }
  void TearDown() override { Log::setSink(previous_); }
  Log::Sink previous_ = nullptr;
};

// changeState returns 0 on success, and getState names the new state before it has run. Walk's two
// changes leave "run", which then runs on the following updates.
TEST_F(AiControllerTest, ChangesTakeEffectAtTheNextRunAndTheLastChangeWins) {
  Walker w;
  w.registerStates();
  EXPECT_EQ(w.changeState("walk"), 0);
  EXPECT_EQ(w.getState(), "walk");  // named before it has run
  EXPECT_TRUE(w.ran.empty());
  w.update();  // walk, which asks for idle then run
  EXPECT_EQ(w.getState(), "run");
  w.update();
  w.update();
  EXPECT_EQ(w.ran, (std::vector<std::string>{"walk", "run", "run"}));
  // Changing to the current state changes nothing.
  EXPECT_EQ(w.changeState("run"), 0);
  w.update();
  EXPECT_EQ(w.ran.back(), "run");
}

// Unknown names return -1 and leave the state at "idle" whether set directly or requested. Each
// distinct bad name is reported once, so six calls give two errors.
TEST_F(AiControllerTest, UnknownStateFromOutsideIsReportedOnceAndIgnored) {
  Walker w;
  w.registerStates();
  w.update();
  for (const char* name : {"", "jupm", "jupm"}) {
    EXPECT_EQ(w.changeState(name), -1) << name;
    w.requestState(name);
    EXPECT_EQ(w.getState(), "idle");
  }
  w.update();
  EXPECT_EQ(w.ran, (std::vector<std::string>{"idle", "idle"}));
  ASSERT_EQ(g_errors.size(), 2u);  // one for "", one for "jupm"
  EXPECT_NE(g_errors[1].find("\"jupm\""), std::string::npos) << g_errors[1];
}

#ifdef NDEBUG
// In a build without assertions, the duplicate is logged and the first binding stays, so "idle"
// still runs idle.
TEST_F(AiControllerTest, DuplicateStateIsReportedAndTheFirstStays) {
  struct Twice : Walker {
    void registerStates() override {
      Walker::registerStates();
      addState("idle", &Walker::run);
    }
  } w;
  w.registerStates();
  w.update();
  EXPECT_EQ(w.ran, std::vector<std::string>{"idle"});
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("\"idle\" registered twice"), std::string::npos) << g_errors[0];
}
#else
// In a debug build, the duplicate registration ends the process with a message containing
// "registered twice".
TEST_F(AiControllerTest, DuplicateStateStopsADebugBuild) {
  struct Twice : Walker {
    void registerStates() override {
      Walker::registerStates();
      addState("idle", &Walker::run);
    }
  };
  EXPECT_DEATH(Twice().registerStates(), "registered twice");
}
#endif

// Idle keeps the base update, so only the explicit runCurrentState call counts a run. The base
// onMessage answers false and leaves the params as they were. A controller that never entered a
// state runs nothing.
TEST_F(AiControllerTest, BaseUpdateRunsNoStateAndBaseTakesNoMessage) {
  Idle c;
  c.registerStates();
  c.update();
  c.runCurrentState();
  EXPECT_EQ(c.runs, 1);
  EventParams params;
  params["damage"] = 3;
  EXPECT_FALSE(c.onMessage("processImpact", &params));
  EXPECT_EQ(params.size(), 1u);
  // Nothing runs before a state is entered.
  Idle fresh;
  fresh.runCurrentState();
  EXPECT_EQ(fresh.runs, 0);
}

// The second registration adds nothing, and deleting the controller removes it from the manager,
// so the update afterwards runs without it.
TEST_F(AiControllerTest, DeletedControllerLeavesTheManager) {
  AIManager& ai = AIManager::get();
  ai.clear();
  auto* w = new Walker;
  w->registerStates();
  ai.registerController(w);
  ai.registerController(w);
  EXPECT_EQ(ai.getControllers().size(), 1u);
  delete w;
  EXPECT_TRUE(ai.getControllers().empty());
  ai.update();
}

}  // namespace
