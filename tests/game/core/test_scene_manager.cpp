// Scene switching: plain and threaded, with recording hooks standing in for the
// managers and a fake device that checks the context follows the render mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/core/GUIScene.h"
#include "game/core/IScene.h"
#include "game/core/Log.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/Scene.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"

namespace {

// FakeDevice counts a violation whenever a drawing call comes from a thread that is not the
// context owner, or when the context is acquired while another thread still holds it. Clears
// record their colour and thread; beginOk lets a test make beginScene fail.
class FakeDevice : public IRenderDevice {
 public:
  void clear(uint32_t, uint32_t argb, float, uint32_t) override {
    checkCurrent();
    std::lock_guard<std::mutex> l(m);
    clears.push_back({argb, std::this_thread::get_id()});
  }
  bool beginScene() override {
    checkCurrent();
    return beginOk;
  }
  void endScene() override { checkCurrent(); }
  void present() override {
    checkCurrent();
    ++presents;
  }
  void acquireContext() override {
    // A default-constructed id means nobody holds the context.
    if (owner.load() != std::thread::id()) ++violations;  // made current while another thread has it
    owner = std::this_thread::get_id();
  }
  void releaseContext() override { owner = std::thread::id(); }
  void threadEnding() override {
    std::lock_guard<std::mutex> l(m);
    endings.push_back(std::this_thread::get_id());
  }
  void checkCurrent() {
    if (owner.load() != std::this_thread::get_id()) ++violations;
  }

  struct Clear {
    uint32_t colour;
    std::thread::id thread;
  };
  // The loading thread and the main thread both append, so clears and endings are guarded by m,
  // and the counters are atomic.
  std::mutex m;
  std::vector<Clear> clears;
  std::vector<std::thread::id> endings;
  std::atomic<std::thread::id> owner{};
  std::atomic<int> violations{0};
  std::atomic<int> presents{0};
  bool beginOk = true;
};

// RecordingHooks stands in for the managers and logs hook calls as strings, which the tests
// compare as whole sequences.
class RecordingHooks : public SceneHooks {
 public:
  void levelBoot() override { log.push_back("levelBoot"); }
  void levelLoad(const std::string& name, const std::vector<std::string>& files) override {
    // The entry names the scene and its file count, for example "levelLoad scene0 2" for the level
    // set up in SetUp.
    log.push_back("levelLoad " + name + " " + std::to_string(files.size()));
    // A parser takes the render mutex around each element; the elements are slow here
    // so the loading thread gets to draw the previous scene in between.
    for (int i = 0; i < elements; ++i) {
      lockRenderMutex();
      // The clear colour differs from both scenes' colours, so the menu-frame count later ignores
      // these clears.
      if (device) device->clear(CLEAR_TARGET, 0xFFABCDEF, 1.0f, 0);
      unlockRenderMutex();
      std::this_thread::sleep_for(std::chrono::milliseconds(elementMs));
    }
  }
  void levelOnLoaded(IScene&) override { log.push_back("levelOnLoaded"); }
  void levelUpdate() override { log.push_back("levelUpdate"); }
  void levelUnload() override { log.push_back("levelUnload"); }
  void guiBoot() override { log.push_back("guiBoot"); }
  // guiUpdate is only counted, not logged, since it also runs on the loading thread and log is
  // written from the main thread only.
  void guiUpdate() override { ++guiUpdates; }
  void guiUnload() override { log.push_back("guiUnload"); }
  void sceneLoaded(int index, bool sendEvent) override {
    log.push_back("sceneLoaded " + std::to_string(index) + (sendEvent ? " event" : " menu-only"));
  }

  std::vector<std::string> log;  // main-thread calls only
  std::atomic<int> guiUpdates{0};
  // Both default to 0, so a load takes no time unless a test sets them.
  int elements = 0;
  int elementMs = 0;
  FakeDevice* device = nullptr;
};

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneHooks::set(&hooks);
    // The hooks and the device are installed globally, so SceneManager and the scenes reach them
    // without being passed them.
    RenderDevice::set(&device);
    hooks.device = &device;
    // Index 0 is the menu descriptor and index 1 a level with two files; the tests rely on this
    // order.
    scenes.addScene(SceneDescriptor("GuiScene", false));
    SceneDescriptor level("scene0", true);
    level.files = {"scene0", "scene0_logic"};
    scenes.addScene(level);
  }
  void TearDown() override {
    // Shutdown runs while the hooks are still installed, since it calls their unload hooks.
    scenes.shutdown();
    SceneHooks::set(nullptr);
    RenderDevice::set(nullptr);
  }
  // One frame as the application runs it: update and render under the render mutex.
  void frame() {
    lockRenderMutex();
    scenes.update();
    scenes.render();
    unlockRenderMutex();
  }
  void switchTo(int index) {
    // changeScene only records the request; the switch happens during the update of the following
    // frame.
    scenes.changeScene(index);
    frame();
  }

  RecordingHooks hooks;
  FakeDevice device;
  SceneManager scenes;
};

TEST_F(SceneManagerTest, FirstUpdateOnlyRequestsTheFirstScene) {
  scenes.setFirstScene(1);
  // The first update with no current scene only records a request for the first scene; the second
  // update loads it.
  frame();
  EXPECT_EQ(scenes.getCurrentScene(), nullptr);
  EXPECT_TRUE(hooks.log.empty());
  frame();
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"levelBoot", "levelLoad scene0 2", "levelOnLoaded",
                                                 "sceneLoaded 1 event"}));
  EXPECT_EQ(scenes.getCurrentSceneName(), "scene0");
  EXPECT_TRUE(scenes.getCurrentScene()->isLoaded());
}

TEST_F(SceneManagerTest, PlainSwitchUnloadsDeletesAndReloadsTheSameIndex) {
  switchTo(0);
  EXPECT_EQ(scenes.getCurrentSceneName(), "GUIScene") << "the menu names itself, whatever its descriptor says";
  switchTo(1);
  switchTo(1);
  switchTo(0);
  // A plain switch unloads the old scene before booting the new one. Switching to the index
  // already current also unloads and reloads it.
  EXPECT_EQ(hooks.log, (std::vector<std::string>{
                           "guiBoot", "sceneLoaded 0 menu-only",                                          //
                           "guiUnload", "levelBoot", "levelLoad scene0 2", "levelOnLoaded", "sceneLoaded 1 event",  //
                           "levelUnload", "levelBoot", "levelLoad scene0 2", "levelOnLoaded", "sceneLoaded 1 event",  //
                           "levelUnload", "guiBoot", "sceneLoaded 0 menu-only"}));
  EXPECT_EQ(scenes.getScene(1), nullptr) << "a plain switch away deletes the scene";
  EXPECT_EQ(device.violations.load(), 0);
}

TEST_F(SceneManagerTest, ThreadedSwitchKeepsThePreviousSceneDrawingWhileLoading) {
  switchTo(0);
  IScene* menu = scenes.getCurrentScene();
  hooks.log.clear();
  device.clears.clear();
  device.endings.clear();
  hooks.elements = 20;
  hooks.elementMs = 25;  // 500 ms of loading: the menu gets drawn three or four times meanwhile, and
                         // at least twice on a machine too busy to keep the 128 ms beat
  const int updatesBefore = hooks.guiUpdates.load();

  scenes.changeSceneThreaded(1);
  const auto start = std::chrono::steady_clock::now();
  // The single frame returns only after the load has finished (the thread is gone and scene0 is
  // current), so loadMs covers the whole load.
  frame();
  const long loadMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  EXPECT_FALSE(scenes.isLoadingThreadAlive());
  EXPECT_EQ(scenes.getCurrentSceneName(), "scene0");
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"levelBoot", "levelLoad scene0 2", "levelOnLoaded",
                                                 "sceneLoaded 1 event"}));
  int menuFramesElsewhere = 0;
  // Only menu clears from a thread other than this one count, which means clears made by the
  // loading thread.
  for (const FakeDevice::Clear& c : device.clears)
    if (c.colour == GUIScene::kClearColour && c.thread != std::this_thread::get_id()) ++menuFramesElsewhere;
  EXPECT_GE(menuFramesElsewhere, 2) << "the loading thread draws the menu every 128 ms";
  // With a 500 ms load and 128 ms frames, 500 / 128 = 3, so at most 4 menu frames fit.
  EXPECT_LE(menuFramesElsewhere, loadMs / static_cast<long>(SceneManager::kLoadingFrameMs) + 1)
      << "one frame per 128 ms at most (load took " << loadMs << " ms)";
  EXPECT_GE(hooks.guiUpdates.load() - updatesBefore, 2) << "and updates it";
  EXPECT_EQ(device.violations.load(), 0) << "only the thread holding the render mutex draws";
  ASSERT_EQ(device.endings.size(), 1u) << "the loading thread frees its per-thread storage once";
  EXPECT_NE(device.endings[0], std::this_thread::get_id());

  // The menu was neither unloaded nor deleted: switching back finds it booted.
  ASSERT_EQ(scenes.getScene(0), menu);
  EXPECT_TRUE(menu->isLoaded());
  hooks.log.clear();
  hooks.elements = 0;
  switchTo(0);
  EXPECT_EQ(scenes.getCurrentScene(), menu);
  // Coming back runs no guiBoot because the menu stayed booted through the threaded switch.
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"levelUnload", "sceneLoaded 0 menu-only"}));
}

// Changing with no scene current, which leaves nothing to draw, or to the index already current
// runs the plain sequence and starts no thread.
TEST_F(SceneManagerTest, ThreadedSwitchWithNothingToDrawOrToItselfIsPlain) {
  scenes.changeSceneThreaded(0);
  frame();
  EXPECT_EQ(scenes.getCurrentIndex(), 0);
  scenes.changeSceneThreaded(1);
  frame();
  hooks.log.clear();
  scenes.changeSceneThreaded(1);
  frame();
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"levelUnload", "levelBoot", "levelLoad scene0 2",
                                                 "levelOnLoaded", "sceneLoaded 1 event"}));
  EXPECT_FALSE(scenes.isLoadingThreadAlive());
}

TEST_F(SceneManagerTest, UnknownIndexIsReportedAndIgnored) {
  // errors is static so that the lambda needs no capture and can convert to a Sink function
  // pointer; resetOnce keeps earlier reports from hiding these.
  static std::vector<std::string> errors;
  errors.clear();
  Log::resetOnce();
  Log::Sink old = Log::setSink([](LogLevel level, const char* text) {
    if (level == LogLevel::Error) errors.emplace_back(text);
  });
  switchTo(1);
  for (int bad : {7, -3}) {
    scenes.changeScene(bad);
    frame();
    scenes.changeSceneThreaded(bad);
    frame();
  }
  Log::setSink(old);
  EXPECT_EQ(scenes.getCurrentIndex(), 1);
  // Four bad requests for two indices produce two errors.
  EXPECT_EQ(errors.size(), 2u) << "once per bad index";
}

TEST_F(SceneManagerTest, ShutdownDeletesEverySceneAndTheGameCanStartAgain) {
  switchTo(0);
  scenes.changeSceneThreaded(1);
  frame();
  ASSERT_NE(scenes.getScene(0), nullptr);
  hooks.log.clear();
  scenes.shutdown();
  // Scene 0 survived the threaded switch, so shutdown unloads both scenes in index order.
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"guiUnload", "levelUnload"}));
  EXPECT_EQ(scenes.getScene(0), nullptr);
  EXPECT_EQ(scenes.getScene(1), nullptr);
  hooks.log.clear();
  scenes.shutdown();
  EXPECT_TRUE(hooks.log.empty()) << "a second shutdown finds nothing";
  frame();  // no scene current: requests the first one
  // With no first scene set, the request made by the first frame loads index 0.
  frame();
  EXPECT_EQ(scenes.getCurrentIndex(), 0);
}

TEST_F(SceneManagerTest, ScenesClearPresentAndSurviveAFailedBegin) {
  struct Case {
    int index;
    bool beginOk;
    uint32_t colour;
  };
  for (const Case& c : {Case{0, true, 0xFF010100u}, Case{1, true, 0xFF000000u}, Case{1, false, 0xFF000000u},
                        Case{0, false, 0xFF010100u}}) {
    switchTo(c.index);
    device.clears.clear();
    device.beginOk = c.beginOk;
    const int presents = device.presents.load();
    frame();
    ASSERT_EQ(device.clears.size(), 1u);
    EXPECT_EQ(device.clears[0].colour, c.colour);
    EXPECT_EQ(device.presents.load(), presents + 1) << "presents even when begin fails";
    device.beginOk = true;
  }
}

TEST(SceneDescriptorTest, CreatesTheKindOfSceneItDescribes) {
  SceneDescriptor level("scene0", true);
  level.files = {"a", "b"};
  IScene* s = level.createScene();
  EXPECT_NE(dynamic_cast<Scene*>(s), nullptr);
  EXPECT_EQ(s->getName(), "scene0");
  EXPECT_EQ(s->getFiles(), (std::vector<std::string>{"a", "b"}));
  delete s;
  // A false flag makes a GUIScene, which names itself "GUIScene" whatever the descriptor says.
  IScene* g = SceneDescriptor("GuiScene", false).createScene();
  EXPECT_NE(dynamic_cast<GUIScene*>(g), nullptr);
  EXPECT_EQ(g->getName(), "GUIScene");
  delete g;
}

}  // namespace
