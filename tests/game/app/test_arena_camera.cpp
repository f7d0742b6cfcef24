// The camera that circles the arena once its fight is won, played in-process on a stepped clock
// of four frames a second (a slow machine, where the camera moves a unit a frame): the sky is
// drawn wherever it looks, and the player's camera it hands back to stands behind the player at
// its usual elevation and answers the mouse at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/core/CameraComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/InputManager.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/logic/LogicController.h"
#include "platform/window/InputInjector.h"
#include "tests/game/app/LevelSuite.h"

namespace {

class ArenaCamera : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startPlayedLevel());
  }
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::COMBAT_ENDED, listenerKey(this));
    endLevel();
  }
  // The frame drawn as the loop draws it, into the back buffer.
  void draw() {
    lockRenderMutex();
    adapter.clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    ASSERT_TRUE(adapter.beginScene());
    hooks.levelRender();
    adapter.endScene();
    unlockRenderMutex();
  }
  // Pixels of the picture's top quarter (the sky over the arena) that are black.
  int blackInTheSky() {
    Surface* back = nullptr;
    if (FAILED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) || back == nullptr) return -1;
    int n = 0;
    for (int y = 0; y < kHeight / 4; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t c = gfxtest::argbAt(back, x, y);
        if (((c >> 16) & 0xFF) < 8 && ((c >> 8) & 0xFF) < 8 && (c & 0xFF) < 8) ++n;
      }
    back->Release();
    return n;
  }
};

TEST_F(ArenaCamera, TheClosingCameraShowsTheSkyAndHandsBackTheUsualView) {
  frameDt = 0.25f;
  Entity* holder = EntityManager::get().getEntityByName("mainCamera");
  ASSERT_NE(holder, nullptr);
  CameraComp* mainLens = holder->getComponent<CameraComp>();
  ThirdPCameraController* controller = holder->getComponent<ThirdPCameraController>();
  Entity* arena = EntityManager::get().getEntityByName("arena_camera");
  ASSERT_NE(arena, nullptr);
  CameraComp* arenaLens = arena->getComponent<CameraComp>();

  // Po on the arena, a guardian right in front of her; both guardians woken and felled.
  std::vector<std::string> ended;
  EventDispatcher::get().subscribe(EventNames::COMBAT_ENDED, [&](Event& e) { ended.push_back(e.params.get("type", "")); },
                                   listenerKey(this));
  ASSERT_TRUE(standAt(Vector3(-1.8f, 0.05f, -29.0f)));
  ASSERT_EQ(fellGuardians(3).size(), 2u);
  ASSERT_TRUE(runUntil([&] { return !ended.empty(); }, 150)) << "the fight did not end";

  // The arena's camera circles for six seconds; every frame of it shows the sky over the arena.
  ASSERT_TRUE(runUntil([&] { return hooks.getActiveCamera() == arenaLens; }, 8));
  int shots = 0;
  while (hooks.getActiveCamera() == arenaLens && shots < 40) {
    ASSERT_NO_FATAL_FAILURE(draw());
    EXPECT_EQ(blackInTheSky(), 0) << "at " << now << " s";
    frame();
    ++shots;
  }
  EXPECT_GE(shots, 20);
  ASSERT_EQ(hooks.getActiveCamera(), mainLens) << "the view came back";

  // Back to the player's camera: behind her, at its usual elevation, not straight down.
  frame();
  const float e = controller->elevation();
  EXPECT_GT(e, 0.05f);
  EXPECT_LT(e, 0.9f);
  EXPECT_GT(mainLens->front.y, -0.8f) << "looking straight down";
  EXPECT_GT(mainLens->getPosition().y, player->getPosition().y + 0.1f);
  // The mouse pitches it at once (a frame's move a frame), down and up.
  InputManager::get().onFocusGained();
  for (int i = 0; i < 3; ++i) {
    platform::InputInjector::mouseMove(0, -60);
    frame();
  }
  const float lowered = controller->elevation();
  EXPECT_LT(lowered, e - 0.02f);
  for (int i = 0; i < 3; ++i) {
    platform::InputInjector::mouseMove(0, 60);
    frame();
  }
  EXPECT_GT(controller->elevation(), lowered + 0.02f);
}

}  // namespace
