/*
 * Checks that Log's calls format printf-style text and pass it, with its level, to the current
 * sink: error and warning at their own levels, debugPrint at Debugger, dbg not at all, and
 * errorOnce only the first time a key is seen. The fixture installs a recording sink and clears
 * the once-keys before each test, then puts the earlier sink back. The stderr test expects the
 * default sink to add an "error: " prefix and a newline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Log.h"

namespace {

std::vector<std::pair<LogLevel, std::string>> g_seen;
void record(LogLevel level, const char* text) { g_seen.emplace_back(level, text); }

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    Log::resetOnce();
    // setSink returns the sink it replaces, so TearDown can restore it.
    previous_ = Log::setSink(&record);
  }
  void TearDown() override { Log::setSink(previous_); }
  Log::Sink previous_ = nullptr;
};

TEST_F(LogTest, LevelsReachTheSinkAndDbgIsSilent) {
  Log::error("mesh %s: %d", "rock", 4);
  Log::warning("w%d", 2);
  Log::dbg("never %d", 3);
  Log::debugPrint("dbgout");
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0], std::make_pair(LogLevel::Error, std::string("mesh rock: 4")));
  EXPECT_EQ(g_seen[1], std::make_pair(LogLevel::Warning, std::string("w2")));
  EXPECT_EQ(g_seen[2], std::make_pair(LogLevel::Debugger, std::string("dbgout")));
}

TEST_F(LogTest, ErrorOnceReportsEachKeyOnce) {
  Log::errorOnce("state:run", "unknown state %s", "run");
  Log::errorOnce("state:run", "unknown state %s", "run");
  Log::errorOnce("state:jump", "unknown state %s", "jump");
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].second, "unknown state jump");
}

TEST(LogStderr, DefaultSinkPrefixesAndEndsTheLine) {
  testing::internal::CaptureStderr();
  Log::error("bad file %s", "a.xml");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: bad file a.xml\n");
}

}  // namespace
