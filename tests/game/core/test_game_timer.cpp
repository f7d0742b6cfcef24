#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "game/core/GameTimer.h"
#include "game/core/Profiler.h"

namespace {

uint32_t g_now = 0;
uint32_t fakeClock() { return g_now; }

// A timer already past its first (clamped) tick, with the clock at start.
GameTimer startedTimer(uint32_t start) {
  g_now = start;
  GameTimer t(&fakeClock);
  t.update();
  return t;
}

// Frames of the same length (milliseconds) on the clock.
void step(GameTimer& t, int frames, uint32_t ms) {
  for (int i = 0; i < frames; ++i) {
    g_now += ms;
    t.update();
  }
}

TEST(GameTimer, FirstTickClampsAndSmoothsFromOneSixtieth) {
  g_now = 5000;
  GameTimer t(&fakeClock);
  EXPECT_FLOAT_EQ(t.delta, 1.0f / 60.0f);
  t.update();  // last tick starts at 0xFFFFFFFF: a huge gap, clamped to 0.2 s
  EXPECT_FLOAT_EQ(t.smoothedDelta, (1.0f / 60.0f) * 0.99f + 0.2f * 0.01f);
  EXPECT_EQ(t.frameCount, 1);
}

TEST(GameTimer, ConvergesOnePercentPerFrame) {
  GameTimer t = startedTimer(1000);
  float expected = t.smoothedDelta;
  for (int i = 0; i < 500; ++i) {
    g_now += 10;
    t.update();
    expected = expected * 0.99f + 0.01f * 0.01f;
    ASSERT_NEAR(t.smoothedDelta, expected, 1e-6f) << i;
  }
  EXPECT_NEAR(t.delta, 0.01f, 0.0002f);
}

TEST(GameTimer, StallCountsAtMostTwoTenths) {
  GameTimer t = startedTimer(1000);
  step(t, 2000, 10);
  const float before = t.smoothedDelta;
  g_now += 500;
  t.update();
  EXPECT_NEAR(t.smoothedDelta - before * 0.99f, 0.002f, 1e-6f);
}

TEST(GameTimer, FrameTimeIsTheWholeFrameScaledWhileTheDeltaIsHeld) {
  g_now = 1000;
  GameTimer t(&fakeClock);
  t.update();
  EXPECT_FLOAT_EQ(t.frameTime, 0.2f) << "the first tick has nothing to measure";
  for (const float scale : {1.0f, 0.5f}) {
    t.timeScale = scale;
    g_now += 1300;  // a frame of the software renderer under load
    t.update();
    EXPECT_FLOAT_EQ(t.frameTime, 1.3f * scale);
    EXPECT_LT(t.delta, 0.2f * scale);
  }
}

TEST(GameTimer, DifferenceSurvivesTheClockWrap) {
  GameTimer t = startedTimer(0xFFFFFFF0u);
  const float before = t.smoothedDelta;
  g_now = 0x00000010u;  // 32 ms later, across the wrap
  t.update();
  EXPECT_NEAR(t.smoothedDelta, before * 0.99f + 0.032f * 0.01f, 1e-7f);
}

TEST(GameTimer, TimeScaleScalesDeltaAndFps) {
  struct Case {
    float scale;
    int expectedFps;  // after ~3 s of 10 ms frames, with the delta settled near 0.01
  } const cases[] = {{1.0f, 100}, {0.5f, 200}};
  for (const Case& c : cases) {
    GameTimer t = startedTimer(0);
    step(t, 3000, 10);  // settle the smoothing first
    t.timeScale = c.scale;
    step(t, 700, 10);
    EXPECT_NEAR(t.delta, 0.01f * c.scale, 1e-5f);
    EXPECT_NEAR(t.fps, c.expectedFps, 1) << c.scale;
  }
}

TEST(GameTimer, ZeroScaleFreezesDeltaAndFps) {
  GameTimer t = startedTimer(0);
  step(t, 300, 10);
  t.timeScale = 0.0f;
  g_now += 10;
  t.update();
  const int fps = t.fps;
  for (int i = 0; i < 1000; ++i) {
    g_now += 10;
    t.update();
    ASSERT_EQ(t.delta, 0.0f);
  }
  EXPECT_EQ(t.fps, fps);
}

TEST(GameTimer, TimeIsUptimeSecondsPlusOne) {
  g_now = 123456;
  GameTimer t(&fakeClock);
  EXPECT_FLOAT_EQ(t.getTime(), 124.456f);
}

// Ten seconds paused on a 60 Hz clock: the level's stamp and deltas stand, the clock's go on,
// and after the resume the stamp goes on from where it stood by one frame at a time.
TEST(GameTimer, PauseStandsTheLevelsTimeAndTheResumeGoesOnByOneFrame) {
  GameTimer t = startedTimer(1000);
  step(t, 600, 16);
  const float settled = t.delta;
  const float stamp = t.getTime();
  const float clockBefore = t.getClockTime();
  t.setPaused(true);
  t.setPaused(true);  // a second pause changes nothing
  EXPECT_TRUE(t.isPaused());
  for (int i = 0; i < 625; ++i) {
    g_now += 16;
    t.update();
    ASSERT_EQ(t.delta, 0.0f) << i;
    ASSERT_EQ(t.frameTime, 0.0f) << i;
    ASSERT_NEAR(t.clockDelta, settled, 1e-4f) << i;
    ASSERT_EQ(t.getTime(), stamp) << i;
  }
  EXPECT_NEAR(t.getClockTime() - clockBefore, 10.0f, 1e-3f);
  t.setPaused(false);
  EXPECT_NEAR(t.getTime(), stamp, 1e-3f);
  t.setPaused(false);  // nor does a second resume
  g_now += 16;
  t.update();
  EXPECT_NEAR(t.delta, settled, 1e-4f) << "the first frame after the pause";
  EXPECT_NEAR(t.frameTime, 0.016f, 1e-6f);
  EXPECT_NEAR(t.getTime(), stamp + 0.016f, 1e-3f);
  EXPECT_GT(t.fps, 55);  // the count went on with the clock
}

TEST(Profile, AverageUsesUnsignedArithmeticAcrossTheWrap) {
  Profile p("wrap", 0xFF00FF00u);
  for (int i = 0; i < Profile::kSamples; ++i) {
    p.begin(0xFFFFFFFFu - 2);
    p.end(3);  // 6 ms across the wrap
  }
  EXPECT_FLOAT_EQ(p.getAverage(), 6.0f);
  p.active = false;
  p.updateAverage();
  EXPECT_EQ(p.average, 0.0f);
  p.active = true;
  p.updateAverage();
  EXPECT_FLOAT_EQ(p.average, 6.0f);
}

std::vector<std::string> g_lines;
void recordText(int x, int y, uint32_t, const char* text) {
  g_lines.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
}

TEST(Profiler, ReportIsSortedSlowestFirstStableAndDrawnOnlyWhenEnabled) {
  Profiler profiler;
  struct Entry {
    const char* name;
    uint32_t ms;
  } const entries[] = {{"b_render", 5}, {"a_update", 5}, {"c_physics", 9}, {"d_ai", 1}};
  for (const Entry& e : entries) {
    Profile* p = profiler.getEntry(e.name);
    for (int i = 0; i < Profile::kSamples; ++i) {
      p->begin(100);
      p->end(100 + e.ms);
    }
  }
  EXPECT_EQ(profiler.getEntry("a_update"), profiler.getEntry("a_update"));
  profiler.endFrame();
  std::vector<std::string> order;
  for (const Profile* p : profiler.getReport()) order.push_back(p->name);
  // Equal averages keep name order (a_update before b_render).
  EXPECT_EQ(order, (std::vector<std::string>{"c_physics", "a_update", "b_render", "d_ai"}));

  g_lines.clear();
  Profile::setTextOutput(&recordText);
  profiler.drawReport(10, 10);
  EXPECT_TRUE(g_lines.empty());
  profiler.enabled = true;
  profiler.drawReport(10, 10);
  Profile::setTextOutput(nullptr);
  ASSERT_EQ(g_lines.size(), 4u);
  EXPECT_EQ(g_lines[0], "10,10 c_physics, ms: 9.000000");
  EXPECT_EQ(g_lines[3], "10,70 d_ai, ms: 1.000000");
}

TEST(ProfileScope, TimesItsBlockOnTheSteadyClockOnlyWhileTheProfilerIsEnabled) {
  Profiler profiler;
  Profile* p = profiler.getEntry("sleep");
  {
    const ProfileScope off(p, profiler);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  EXPECT_EQ(p->getAverage(), 0.0f);
  profiler.enabled = true;
  for (int i = 0; i < Profile::kSamples; ++i) {
    const ProfileScope on(p, profiler);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  // Whole milliseconds of real time, whatever the game's clock does (fakeClock stands still).
  EXPECT_GE(p->getAverage(), 3.0f);
  EXPECT_LT(p->getAverage(), 500.0f);
}

}  // namespace
