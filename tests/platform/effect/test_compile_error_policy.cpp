// The compile-error decision: injectable for tests, and fatal without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/effect/CompileErrorPolicy.h"

TEST(CompileErrorPolicy, InstalledHandlerDecidesAndDefaultComesBack) {
  std::string seenPath, seenText;
  CompileErrorPolicy::setHandler([&](const std::string& p, const std::string& t) {
    seenPath = p;
    seenText = t;
    return CompileErrorPolicy::GiveUp;
  });
  EXPECT_EQ(CompileErrorPolicy::report("data/shaders/x.fx", "0:3(1): error"), CompileErrorPolicy::GiveUp);
  EXPECT_EQ(seenPath, "data/shaders/x.fx");
  EXPECT_EQ(seenText, "0:3(1): error");
  CompileErrorPolicy::setHandler(nullptr);
}

TEST(CompileErrorPolicyDeathTest, WithoutDisplayTheTextGoesToStderrAndTheProgramEnds) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_FALSE(CompileErrorPolicy::hasDisplay());
  EXPECT_EXIT(CompileErrorPolicy::report("data/shaders/x.fx", "line 3: syntax error"), ::testing::ExitedWithCode(1),
              "Error compiling FX data/shaders/x.fx:\nline 3: syntax error");
}
