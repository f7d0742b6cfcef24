// The compile-error decision: injectable for tests, and fatal without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/effect/CompileErrorPolicy.h"
#include "platform/window/MessageBox.h"

namespace {
int g_boxesShown = 0;
}  // namespace

// Stands in for SDL's message box in this program: a box that a person answered with OK
// at once, so the policy's choice shows without a display or anybody to click.
extern "C" int SDL_ShowSimpleMessageBox(Uint32, const char*, const char*, SDL_Window*) {
  ++g_boxesShown;
  return 0;
}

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

// With a display the box is shown and OK means Retry, unless nobody attends the run: then
// a retry would loop on the same file, and the text goes to stderr and the program ends.
TEST(CompileErrorPolicyDeathTest, RetryOnlyWhenSomebodyCanAnswerTheBox) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  struct Case {
    const char* name;
    bool unattended;
    bool retry;
  } cases[] = {
      {"attended, with a display", false, true},
      {"unattended, with a display", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("DISPLAY", ":93", 1);
    unsetenv("SDL_VIDEODRIVER");
    platform::MessageBox::setUnattended(c.unattended);
    g_boxesShown = 0;
    if (c.retry) {
      EXPECT_EQ(CompileErrorPolicy::defaultHandler("data/shaders/x.fx", "line 3: syntax error"),
                CompileErrorPolicy::Retry);
      EXPECT_EQ(g_boxesShown, 1);
    } else {
      EXPECT_EXIT(CompileErrorPolicy::defaultHandler("data/shaders/x.fx", "line 3: syntax error"),
                  ::testing::ExitedWithCode(1), "Error compiling FX data/shaders/x.fx:\nline 3: syntax error");
    }
  }
  platform::MessageBox::setUnattended(false);
}
