// The menu's command queue: when each queued text runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menu/CommandManager.h"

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

}  // namespace
