// The menu's command queue: when each queued text runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/menu/CommandManager.h"
#include "tests/game/menu/MenuFixture.h"

namespace {

struct Queued {
  const char* text;
  float wait;
};
struct Tick {
  float now;
  const char* ran;  // texts run in this update, blank-separated
};
struct Case {
  const char* name;
  std::vector<Queued> queued;
  std::vector<Tick> ticks;
};

TEST(CommandQueue, RunsEachTextWhenItsTurnComes) {
  const Case cases[] = {
      {"a wait holds what follows from the moment it started",
       {{"a", 0}, {"b", 2.0f}, {"c", 0}},
       {{10.0f, "a b"}, {11.0f, ""}, {11.99f, ""}, {12.0f, "c"}, {13.0f, ""}}},
      {"a wait marker holds but never runs",
       {{"cm:wait()", 1.0f}, {"x", 0}, {"cm:wait( )", 0}},
       {{1.0f, ""}, {1.5f, ""}, {2.0f, "x"}}},
      {"the same text twice in a row is queued once, whatever the waits",
       {{"t", 0}, {"t", 5.0f}, {"u", 0}, {"t", 0}},
       {{0.0f, "t u t"}}},
      {"a negative wait runs its text and releases the queue in the next update",
       {{"n", -1.0f}, {"after", 0}},
       {{3.0f, "n"}, {3.0f, "after"}}},
  };
  for (const Case& c : cases) {
    CommandManager queue;
    std::string ran;
    queue.setRunner([&ran](const std::string& text) { ran += (ran.empty() ? "" : " ") + text; });
    for (const Queued& q : c.queued) queue.appendCommand(q.text, q.wait);
    for (const Tick& t : c.ticks) {
      ran.clear();
      queue.update(t.now);
      EXPECT_EQ(ran, t.ran) << c.name << " at " << t.now;
    }
  }
}

TEST(CommandQueue, TextsMayQueueAndClearWhileTheQueueRuns) {
  CommandManager queue;
  std::vector<std::string> ran;
  queue.setRunner([&](const std::string& text) {
    ran.push_back(text);
    if (text == "more") queue.appendCommand("later", 0);
    if (text == "stop") queue.clearCommands();
  });
  queue.appendCommand("more", 0);
  queue.update(1.0f);
  EXPECT_EQ(ran, std::vector<std::string>({"more"}));  // new entries wait for the next update
  queue.update(1.1f);
  EXPECT_EQ(ran.back(), "later");

  // Clearing while an entry holds the queue drops it and everything behind it.
  ran.clear();
  queue.appendCommand("held", 10.0f);
  queue.appendCommand("behind", 0);
  queue.update(2.0f);
  queue.clearCommands();
  queue.update(20.0f);
  EXPECT_EQ(ran, std::vector<std::string>({"held"}));
  EXPECT_TRUE(queue.getCommands().empty());
}

TEST(CommandQueue, HoldsABoundedNumberOfCommandsAndBytesAndRunsABoundedShareAnUpdate) {
  const size_t kMax = CommandManager::kMaxCommands;
  const size_t kShare = CommandManager::kMaxRunsPerUpdate;
  CommandManager queue;
  std::vector<std::string> reports;
  queue.setReporter([&reports](const std::string& text) { reports.push_back(text); });
  size_t ran = 0;
  queue.setRunner([&ran](const std::string&) { ++ran; });
  for (size_t i = 0; i < kMax; ++i) ASSERT_TRUE(queue.appendCommand("t" + std::to_string(i), 0.0f));
  EXPECT_FALSE(queue.appendCommand("one too many", 0.0f));
  EXPECT_FALSE(queue.appendCommand("and another", 5.0f));
  ASSERT_EQ(reports.size(), 1u);  // once while it stays full
  EXPECT_NE(reports[0].find("\"one too many\" is refused"), std::string::npos) << reports[0];
  EXPECT_EQ(queue.getCommands().size(), kMax);
  // Each update runs its share in order; a wait behind them is reached in its turn.
  queue.update(1.0f);
  EXPECT_EQ(ran, kShare);
  EXPECT_EQ(queue.getCommands().front().text, "t" + std::to_string(kShare));
  EXPECT_TRUE(queue.appendCommand("held", 1.0f));  // room again: not reported
  float now = 1.0f;
  while (!queue.getCommands().empty()) queue.update(now += 1.0f);
  EXPECT_EQ(ran, kMax + 1);
  EXPECT_TRUE(queue.getCommands().empty());
  EXPECT_EQ(queue.getTextBytes(), 0u);

  // The bytes of text are bounded too; a queue that emptied reports its next refusal again.
  const std::string big(CommandManager::kMaxTextBytes / 4 - 1, 'x');  // and a digit: a quarter
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.appendCommand(big + std::to_string(i % 2), 0.0f)) << i;
  EXPECT_FALSE(queue.appendCommand("x", 0.0f));
  EXPECT_EQ(reports.size(), 2u);
  queue.clearCommands();
  EXPECT_TRUE(queue.appendCommand(big, 0.0f));
}

class CommandChainTest : public MenuFixture {
 protected:
  std::string extraScript() override {
    return "function BOMB() for i = 1, 250 do cm:appendCommand(\"BOMB() --\" .. i, 0) end end\n";
  }
};

TEST_F(CommandChainTest, ATextThatQueuesItselfStaysBoundedAndIsReportedOnceWithItsPlace) {
  std::vector<std::string> reports;
  CommandManager::get().setReporter([&reports](const std::string& text) { reports.push_back(text); });
  MenuController::get().init();
  lua("BOMB()");
  for (int frame = 1; frame <= 100; ++frame) {
    frameAt(frame / 60.0f);
    ASSERT_LE(CommandManager::get().getCommands().size(), CommandManager::kMaxCommands) << frame;
  }
  // Every update ran its share (each a call of BOMB that queued what still fitted).
  EXPECT_EQ(CommandManager::get().getCommands().size(), CommandManager::kMaxCommands);
  EXPECT_EQ(MenuScriptManager::get().getLastError(), "");
  ASSERT_EQ(reports.size(), 1u);
  const int line = 1 + static_cast<int>(std::count(kRecordingScript, kRecordingScript + std::strlen(kRecordingScript), '\n'));
  EXPECT_NE(reports[0].find("menu.lua:" + std::to_string(line) + ": the command queue is full"), std::string::npos)
      << reports[0];
}

}  // namespace
