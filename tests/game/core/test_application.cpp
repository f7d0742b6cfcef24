// The application loop run for real on SDL's offscreen driver, with hooks that
// record what the frame, the window procedure and the device steps do.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/Application.h"
#include "game/core/Game.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/Window.h"

namespace {

std::vector<std::string> g_log;
uint32_t g_fakeMs = 0;
uint32_t fakeClock() { return g_fakeMs += 16; }

class TestGame : public Game {
 public:
  void boot() override {
    SceneManager& scenes = SceneManager::get();
    if (scenes.getSceneCount() == 0) scenes.addScene(SceneDescriptor("GuiScene", false));
    scenes.setFirstScene(0);
    scenes.changeScene(0);
  }
};

// The menu scene's steps, reporting what the frame had already sampled when they ran.
class FrameHooks : public SceneHooks {
 public:
  void guiUpdate() override {
    ++updates;
    const InputManager& in = InputManager::get();
    g_log.push_back("update tick=" + std::to_string(timer->frameCount) + " W=" +
                    (in.isDown(IB_KEY_W) ? "1" : "0") + " wheelDown=" + (in.isDown(IB_WHEEL_DOWN) ? "1" : "0"));
    if (onUpdate) onUpdate(updates);
  }
  void guiRender() override { g_log.push_back("render"); if (onRender) onRender(updates); }
  void guiUnload() override { unloadHeldRenderMutex = RenderMutex::levelsHeldByThisThread() > 0; }
  bool unloadHeldRenderMutex = false;
  GameTimer* timer = nullptr;
  int updates = 0;
  void (*onUpdate)(int) = nullptr;
  void (*onRender)(int) = nullptr;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    g_log.clear();
    g_fakeMs = 0;
    hooks.timer = &timer;
    SceneHooks::set(&hooks);
    Application::timer = &timer;
    Application::hooks = ApplicationHooks{};
    Application::hooks.releaseEffects = [] { g_log.push_back("release"); };
    Application::hooks.onChar = [](char c) { g_log.push_back(std::string("char ") + c); };
    Application::maxFrames = 0;
    platform::Keyboard::releaseAll();
  }
  void TearDown() override {
    SceneHooks::set(nullptr);
    Application::timer = nullptr;
    Application::hooks = ApplicationHooks{};
    Application::maxFrames = 0;
    platform::Keyboard::releaseAll();
  }
  GameTimer timer{&fakeClock};
  FrameHooks hooks;
  TestGame game;
};

TEST_F(ApplicationTest, EachFrameTicksTheTimerAndSamplesInputBeforeTheGame) {
  Application::maxFrames = 3;
  hooks.onUpdate = [](int n) {
    if (n == 1) {  // both seen from the next frame on
      platform::InputInjector::key('W', true);
      platform::InputInjector::wheel(-1);  // towards the user
    }
  };
  EXPECT_EQ(Application::run(game), 0);
  // Frame 1 only switches to the menu (its first update loads it); the menu runs from frame 2.
  EXPECT_EQ(g_log, (std::vector<std::string>{"render",                                  //
                                             "update tick=2 W=0 wheelDown=0", "render",  //
                                             "update tick=3 W=1 wheelDown=1", "render",  //
                                             "release"}));
  EXPECT_EQ(Application::framesRun, 3);
  EXPECT_EQ(Application::hWnd, nullptr) << "the window is taken down after a quit";
  // The unload releases device objects, so it runs with the graphics context: under the render mutex.
  EXPECT_TRUE(hooks.unloadHeldRenderMutex);
  EXPECT_EQ(RenderMutex::levelsHeldByThisThread(), 0);
}

TEST_F(ApplicationTest, ClosingTheWindowReleasesBeforeQuitWithNoFrameBetween) {
  hooks.onRender = [](int n) {
    if (n == 2) platform::InputInjector::closeWindow();
  };
  EXPECT_EQ(Application::run(game), 0);
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log.back(), "release");
  EXPECT_EQ(g_log[g_log.size() - 2], "render") << "no frame between the close and the end";
  EXPECT_EQ(hooks.updates, 2);
}

TEST_F(ApplicationTest, QuitFlagEndsTheLoopEvenWithMessagesWaiting) {
  hooks.onUpdate = [](int n) {
    if (n == 1) {
      platform::InputInjector::text("x");
      Application::quit = true;
    }
  };
  EXPECT_EQ(Application::run(game), 0);
  for (const std::string& line : g_log) EXPECT_NE(line, "char x") << "the waiting message is never handled";
  EXPECT_EQ(hooks.updates, 1);
}

TEST_F(ApplicationTest, HoldingThreeRecompilesTheEffectOnEveryPass) {
  static int fromSource = 0, compiled = 0;
  fromSource = compiled = 0;
  Application::hooks.loadEffects = [](bool allowCompiled) { ++(allowCompiled ? compiled : fromSource); };
  Application::maxFrames = 3;
  hooks.onUpdate = [](int n) {
    if (n != 1) return;
    platform::InputInjector::key('3', true);
    platform::InputInjector::text("ab");  // message-only passes count too
  };
  EXPECT_EQ(Application::run(game), 0);
  EXPECT_EQ(compiled, 1) << "the cached form once at start";
  // After the press: the key message, two characters and the last frame, each a pass of its own.
  EXPECT_EQ(fromSource, 4);
}

TEST_F(ApplicationTest, DeviceFailureEndsWithAnErrorStatusAndNoFrame) {
  Application::hooks.createDevice = [](platform::Window&, int, int, bool, std::string* error) -> IRenderDevice* {
    *error = "no GL 4.5 context";
    return nullptr;
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(Application::run(game), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no GL 4.5 context"), std::string::npos) << err;
  EXPECT_EQ(Application::framesRun, 0);
  EXPECT_EQ(platform::Window::mainWindow(), nullptr);
}

TEST(DisplaySizeTest, ExactModeKeptOtherwiseTheLastOne) {
  const platform::DisplayMode modes[] = {{800, 600, 60}, {1280, 768, 60}, {1920, 1080, 60}};
  struct Case {
    int w, h, count;
    bool fullscreen;
    int wantW, wantH;
  };
  const Case cases[] = {
      {1280, 768, 3, true, 1280, 768},  // listed: kept
      {1280, 720, 3, true, 1920, 1080},  // not listed, full screen: the last (largest) mode
      {1280, 720, 3, false, 1280, 720},  // not listed, in a window that fits: kept
      {1280, 768, 1, false, 800, 600},  // a display with one smaller mode: too big for it
      {2560, 720, 3, false, 1920, 1080},  // wider than the display: the largest mode
      {0, 0, 3, false, 1920, 1080},  // no screen element in the configuration
      {1024, 600, 0, true, 1024, 600},  // no mode readable: the configured size
      {0, 0, 0, false, 1280, 768},  // neither: the fallback
  };
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    Application::pickDisplaySize(modes, c.count, c.fullscreen, w, h);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " with " << c.count << " modes";
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " with " << c.count << " modes";
  }
}

TEST(GameSettingsTest, FirstSceneFromAnyPropertiesElement) {
  struct Case {
    const char* xml;
    int want;
  };
  const Case cases[] = {
      {"<game><properties firstScene=\"1\"/></game>", 1},
      {"<a><b><properties firstScene=\"1.9\"/></b></a>", 1},
      {"<game><other firstScene=\"1\"/></game>", 0},
      {"<game><properties/></game>", 0},
      {"<game><properties firstScene=\"1e30\"/></game>", 0},
      {"<game><properties firstScene=\"nan\"/></game>", 0},
  };
  for (const Case& c : cases) {
    TestGame g;
    std::istringstream in(c.xml);
    g.xmlParseStream(in, "demo.xml");
    EXPECT_EQ(g.firstScene, c.want) << c.xml;
  }
}

TEST(GameSettingsTest, SaveReadsBack) {
  const std::string path = testing::TempDir() + "nerith_demo_roundtrip.xml";
  TestGame out;
  out.firstScene = 1;
  out.setFileName(path);
  out.save("demo");
  TestGame in;
  EXPECT_TRUE(in.load(path));
  EXPECT_EQ(in.firstScene, 1);
  std::remove(path.c_str());
}

}  // namespace
