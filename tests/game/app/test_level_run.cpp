// The sample level runs through the game's own scene steps in-process: the
// menu-first game is switched to "scene0" on an offscreen device, runs a few
// frames, draws its scenery, and unloads to nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/GameSceneHooks.h"
#include "game/animation/AnimationManager.h"
#include "game/core/Application.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/DemoGame.h"
#include "game/core/Entity.h"
#include "game/core/IScene.h"
#include "game/core/EntityManager.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class LevelRun : public ::testing::Test {
 protected:
  // One device for the program, as in the game: meshes keep their buffers for the life of the process.
  static void SetUpTestSuite() {
    d3dDevice = gfxtest::makeDevice(kWidth, kHeight);
    if (d3dDevice == nullptr) return;
    RenderDevice::set(&adapter);
    // Held for the whole run so the GL context stays current between frames.
    lockRenderMutex();
    Application::width = kWidth;
    Application::height = kHeight;
    // What the program reads from data/config.xml: the frame's targets take this size.
    Config::get().x_res = kWidth;
    Config::get().y_res = kHeight;
    GameSceneHooks::installGlobals();
    if (loadEffectFile("ingame/techniques", false)) GameSceneHooks::installEffectBackend();
  }
  static void TearDownTestSuite() {
    GameSceneHooks::releaseGraphics();
    releaseEffects();
    if (d3dDevice) d3dDevice->Release();
    d3dDevice = nullptr;
    unlockRenderMutex();
    RenderDevice::set(nullptr);
  }
  void SetUp() override {
    ASSERT_NE(d3dDevice, nullptr);
    ASSERT_NE(mainEffect, nullptr);
    SceneHooks::set(&hooks);
    game.setScreenSize(kWidth, kHeight);
    game.boot();
  }
  void TearDown() override {
    game.end();
    SceneHooks::set(nullptr);
  }
  // One frame as the loop runs it, the drawing kept in the back buffer (no present).
  void frame() {
    lockRenderMutex();
    game.update();
    if (SceneManager::get().getCurrentIndex() == kLevel) {
      adapter.clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kClear, 1.0f, 0);
      ASSERT_TRUE(adapter.beginScene());
      hooks.levelRender();
      adapter.endScene();
    }
    unlockRenderMutex();
  }
  int pixelsOtherThan(uint32_t colour) {
    Surface* back = nullptr;
    if (FAILED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) || back == nullptr) return -1;
    int n = 0;
    for (int y = 0; y < kHeight; y += 2)
      for (int x = 0; x < kWidth; x += 2)
        if ((gfxtest::argbAt(back, x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) ++n;
    back->Release();
    return n;
  }

  static constexpr int kLevel = 1;
  static constexpr uint32_t kClear = 0xFF000000;
  static GraphicsDevice adapter;
  GameSceneHooks hooks;
  DemoGame game;
};

GraphicsDevice LevelRun::adapter;

TEST_F(LevelRun, SampleLevelLoadsRunsDrawsAndUnloads) {
  SceneManager& scenes = SceneManager::get();
  frame();  // the menu, as data/demo.xml asks
  EXPECT_EQ(scenes.getCurrentIndex(), 0);
  scenes.changeScene(kLevel);
  for (int i = 0; i < 30; ++i) frame();
  ASSERT_EQ(scenes.getCurrentSceneName(), "scene0");

  // Every scene file that exists was read; scenery from three of them is here.
  EntityManager& entities = EntityManager::get();
  for (const char* name : {"ground", "pillar_left", "pillar_right", "rock_01", "rock_02", "vasija_01", "main_camera"})
    EXPECT_NE(entities.getEntityByName(name), nullptr) << name;
  Entity* ground = entities.getEntityByName("ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_NE(ground->getComponent<MeshRenderComp>(), nullptr);
  EXPECT_NE(entities.getEntityByName("debug_camera"), nullptr);
  EXPECT_NE(entities.getEntityByName("game_assist"), nullptr);

  // The managers were started: a world to step, a camera to draw from.
  BulletPhysicsManager& physics = BulletPhysicsManager::get();
  ASSERT_NE(physics.getWorld(), nullptr);
  EXPECT_GT(physics.getTotalTime(), 0.0f);
  ASSERT_NE(hooks.getActiveCamera(), nullptr);
  EXPECT_EQ(RenderManager::get().getCamera(), hooks.getActiveCamera());

  // The frame shows the level, not just the clear colour.
  EXPECT_GT(pixelsOtherThan(kClear), kWidth * kHeight / 4 / 50);

  // Back to the menu: the level unloads to nothing.
  scenes.changeScene(0);
  frame();
  EXPECT_EQ(scenes.getCurrentIndex(), 0);
  EXPECT_TRUE(entities.getEntities().empty());
  EXPECT_EQ(physics.getWorld(), nullptr);
  EXPECT_EQ(hooks.getActiveCamera(), nullptr);
}

TEST_F(LevelRun, LevelReloadsCleanly) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  for (int i = 0; i < 3; ++i) frame();
  const size_t first = EntityManager::get().getEntities().size();
  ASSERT_GT(first, 0u);
  scenes.changeScene(kLevel);  // the same scene again: unloaded and loaded afresh
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(EntityManager::get().getEntities().size(), first);
  EXPECT_NE(BulletPhysicsManager::get().getWorld(), nullptr);
  EXPECT_GT(pixelsOtherThan(kClear), 0);
}

TEST_F(LevelRun, ScriptsSwitchTheActiveCameraByEntityName) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  frame();
  IScene* level = scenes.getCurrentScene();
  ASSERT_NE(level, nullptr);
  CameraComp* before = hooks.getActiveCamera();
  ASSERT_NE(before, nullptr);

  Entity* holder = new Entity;
  holder->setName("cinematic_camera");
  CameraComp* cinematic = new CameraComp;
  holder->addComponent(cinematic);
  EntityManager::get().addEntity(holder);
  holder->init();

  level->setCamera("no_such_entity");  // a name from a script: reported, nothing changes
  EXPECT_EQ(hooks.getActiveCamera(), before);
  level->setCamera("cinematic_camera");
  EXPECT_EQ(hooks.getActiveCamera(), cinematic);
  EXPECT_EQ(RenderManager::get().getCamera(), cinematic);
  EXPECT_EQ(AnimationManager::get().getCamera(), holder);
  frame();  // draws from the new camera without trouble
}

}  // namespace
