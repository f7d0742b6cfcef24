// The compile-error decision: injectable for tests, and fatal without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/effect/CompileErrorPolicy.h"
#include "platform/window/MessageBox.h"

namespace {
int g_boxesShown = 0;
std::string g_pressed;  // the text of the button the person "presses"; none closes the box
}  // namespace

// Stands in for SDL's message box in this program: a box that a person answered at once
// with the button g_pressed names, so the policy's choice shows without a display or
// anybody to click.
extern "C" int SDL_ShowMessageBox(const SDL_MessageBoxData* data, int* buttonid) {
  ++g_boxesShown;
  *buttonid = -1;
  for (int i = 0; i < data->numbuttons; ++i)
    if (g_pressed == data->buttons[i].text) *buttonid = data->buttons[i].buttonid;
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

// With a display the box offers Retry and Quit: only Retry compiles again. Unattended, a
// retry would loop on the same file: no box, the text goes to stderr and the program ends.
TEST(CompileErrorPolicyDeathTest, RetryOnlyWhenSomebodyAnswersTheBoxWithRetry) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  struct Case {
    const char* name;
    bool unattended;
    const char* pressed;  // "Retry", "Quit" or "closed"
    bool retry;
  } cases[] = {
      {"attended, Retry", false, "Retry", true},
      {"attended, Quit", false, "Quit", false},
      {"attended, the box closed", false, "closed", false},
      {"unattended", true, "Retry", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("DISPLAY", ":93", 1);
    unsetenv("SDL_VIDEODRIVER");
    platform::MessageBox::setUnattended(c.unattended);
    g_pressed = c.pressed;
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
