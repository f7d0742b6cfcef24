// Mouse look from the device to the player's camera: the same movement turns the camera the
// same in every window, wherever the window stands on the screen, and no burst of movement
// takes the camera past its elevation limits or out of a picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/InputManager.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Window.h"

using platform::InputInjector;

namespace {

constexpr float kDt = 1.0f / 60.0f;

intptr_t plainProc(platform::Window& w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return w.defWindowProc(msg, wParam, lParam);
}

struct Look {
  float yaw = 0.0f;
  float pitch = 0.0f;
};

class MouseLook : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GameTimer::get().delta = kDt;
    ASSERT_TRUE(platform::Window::registerClass("MouseLook", plainProc));
  }
  void TearDown() override {
    closeLevel();
    if (window != nullptr) window->destroy();
    window = nullptr;
    platform::Window::unregisterClass("MouseLook");
  }
  // The game's window at a size and a place on the screen, with the focus (the pointer held).
  void openWindow(int x, int y, int width, int height) {
    window = platform::Window::create(platform::WindowDesc{"MouseLook", "Nerith", width, height, false});
    ASSERT_NE(window, nullptr);
    SDL_SetWindowPosition(window->sdlWindow(), x, y);
    InputManager::get().onFocusGained();
    InputManager::get().update(kDt);
  }
  // The player facing +z at the origin, the camera following it.
  void openLevel() {
    EntityManager& em = EntityManager::get();
    player = new Entity;
    player->setName("player");
    player->setTag("player");
    em.addEntity(player);
    Entity* cameraEntity = new Entity;
    controller = new ThirdPCameraController;
    cameraEntity->addComponent(controller);
    camera = new CameraComp;
    cameraEntity->addComponent(camera);
    camera->setPerspective(1.2f, 1.33f, 0.1f, 180.0f);
    em.addEntity(cameraEntity);
    player->init();
    cameraEntity->init();
    controller->follow("player");
  }
  void closeLevel() {
    GameplayManager::get().clear();
    EntityManager::get().clear();
    controller = nullptr;
    camera = nullptr;
    player = nullptr;
  }
  // A frame of the game's order: the input's sample, then the camera.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      InputManager::get().update(kDt);
      controller->update();
    }
  }
  Look look() const {
    const Vector3& f = camera->front;
    return Look{std::atan2(f.x, f.z), std::asin(f.y)};
  }
  ::testing::AssertionResult viewIsFinite() const {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (!std::isfinite(camera->view.m[r][c])) return ::testing::AssertionFailure() << "view[" << r << "][" << c << "]";
    return ::testing::AssertionSuccess();
  }
  platform::Window* window = nullptr;
  Entity* player = nullptr;
  ThirdPCameraController* controller = nullptr;
  CameraComp* camera = nullptr;
};

TEST_F(MouseLook, TheSameMouseMovementTurnsTheCameraTheSameInEveryWindow) {
  const struct Case {
    const char* what;
    int x, y, width, height;
  } cases[] = {
      {"1280x768 at the screen's corner", 0, 0, 1280, 768},
      {"640x384 at the corner, short of the point (640, 480)", 0, 0, 640, 384},
      {"1280x768 centred on a 3840x2160 screen", 1280, 696, 1280, 768},
      {"960x576 placed at (200, 100)", 200, 100, 960, 576},
  };
  bool first = true;
  Look reference;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openWindow(c.x, c.y, c.width, c.height);
    openLevel();
    frames(60);
    // The camera's first pitch carries its start value's step; the movement measured comes after.
    InputInjector::mouseMove(0, 1);
    frames(40);
    const Look before = look();
    // A small move right and up, then the camera's own easing runs out.
    InputInjector::mouseMove(12, -8);
    frames(1);
    InputInjector::mouseMove(6, -4);
    frames(40);
    const Look after = look();
    const Look turned{after.yaw - before.yaw, after.pitch - before.pitch};
    if (first) {
      reference = turned;
      // Eighteen pixels across turn the camera by a little, not by a jump.
      EXPECT_GT(std::fabs(turned.yaw), 0.002f);
      EXPECT_LT(std::fabs(turned.yaw), 0.05f);
      EXPECT_GT(std::fabs(turned.pitch), 0.002f);
      EXPECT_LT(std::fabs(turned.pitch), 0.05f);
      first = false;
    } else {
      EXPECT_NEAR(turned.yaw, reference.yaw, 1e-4f);
      EXPECT_NEAR(turned.pitch, reference.pitch, 1e-4f);
    }
    closeLevel();
    window->destroy();
    window = nullptr;
  }
}

TEST_F(MouseLook, ABurstOfLargeMovementsKeepsTheElevationWithinItsLimits) {
  openWindow(0, 0, 640, 384);
  openLevel();
  frames(60);
  const float low = controller->minElevation - 1e-3f;
  const float high = controller->maxElevation + 1e-3f;
  // Throws of the mouse up and down, hundreds of pixels a frame, while the character runs
  // toward the camera, away from it and sideways.
  const struct Phase {
    int dx, dy;
    Vector3 run;  // units a frame
  } phases[] = {
      {0, -900, {0.0f, 0.0f, -0.075f}}, {40, 700, {0.0f, 0.0f, 0.075f}}, {-900, -900, {0.075f, 0.0f, 0.0f}},
      {0, -3000, {0.0f, 0.0f, -0.3f}},  {0, 3000, {0.0f, 0.0f, 0.0f}},    {500, -2000, {0.0f, 0.0f, 0.0f}},
  };
  int frame = 0;
  for (const Phase& p : phases) {
    for (int i = 0; i < 40; ++i, ++frame) {
      InputInjector::mouseMove(i % 8 < 6 ? p.dx : -p.dx / 2, i % 8 < 6 ? p.dy : -p.dy / 2);
      player->getTransform()->setPosition(player->getPosition() + p.run);
      frames(1);
      const float e = controller->elevation();
      ASSERT_GE(e, low) << "frame " << frame;
      ASSERT_LE(e, high) << "frame " << frame;
      ASSERT_GT(camera->front.y, -0.99f) << "looking straight down at frame " << frame;
      ASSERT_TRUE(viewIsFinite()) << "frame " << frame;
    }
  }
  // Afterwards the mouse still raises and lowers the camera.
  auto moveFor = [&](int dy) {
    for (int i = 0; i < 20; ++i) {
      InputInjector::mouseMove(0, dy);
      frames(1);
    }
    return controller->elevation();
  };
  const float raised = moveFor(30);
  const float lowered = moveFor(-30);
  EXPECT_LT(lowered, raised - 0.1f);
  EXPECT_GT(moveFor(30), lowered + 0.1f);
}

TEST(CameraLookAt, AlongItsUpHintTheCameraKeepsAPicture) {
  CameraComp camera;
  camera.lookAt(Vector3(0, 2, -4), Vector3(0, 1, 0), Vector3(0, 1, 0));
  const Vector3 leftBefore = camera.left;
  // Straight down at the target: the up hint is along the view.
  camera.lookAt(Vector3(0, 5, 0), Vector3(0, 1, 0), Vector3(0, 1, 0));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(camera.view.m[r][c])) << r << "," << c;
  EXPECT_NEAR(camera.front.y, -1.0f, 1e-6f);
  EXPECT_NEAR(camera.left.dot(leftBefore), 1.0f, 1e-4f) << "the picture keeps its turn";
  EXPECT_NEAR(camera.up.z, 1.0f, 1e-4f) << "the top of the picture is where the camera looked before";
  // A point that is not finite changes nothing.
  const D3DXMATRIX view = camera.view;
  camera.lookAt(Vector3(NAN, 1, 1), Vector3(0, 0, 0), Vector3(0, 1, 0));
  EXPECT_EQ(std::memcmp(&view, &camera.view, sizeof view), 0);
}

}  // namespace
