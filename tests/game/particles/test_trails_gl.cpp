// A trail on real Mesa: the strip is drawn where the moving point has been and
// not ahead of it, in the colour of its texture, and it fades as its fade-out runs.
#include <gtest/gtest.h>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/particles/Tail.h"
#include "game/particles/TailManager.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

constexpr int kSize = 64;

int brightness(D3DCOLOR c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }

// World point (x, y, 0) seen by the test camera: 90 degrees from z = 10, so 10 units to an edge.
int px(float x) { return static_cast<int>((x / 10.0f + 1.0f) * 0.5f * kSize); }
int py(float y) { return static_cast<int>((1.0f - y / 10.0f) * 0.5f * kSize); }

// The game clock stands still: the fade's progress is set by moving its start.
uint32_t stillClock() { return 100000; }

TEST(TrailsGL, StripFollowsTheMovingPointAndFadesOut) {
  Device* dev = gfxtest::makeDevice(kSize, kSize);
  ASSERT_NE(dev, nullptr);
  d3dDevice = dev;
  Effect* fx = nullptr;
  TextBuffer* errors = nullptr;
  ASSERT_EQ(EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors), D3D_OK)
      << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  mainEffect = fx;
  EffectRenderBackend backend(dev, fx);
  RenderBackend::install(&backend);

  Entity cameraHolder;
  auto* camera = new CameraComp;
  cameraHolder.addComponent(camera);
  camera->setPerspective(D3DX_PI / 2, 1.0f, 0.1f, 100.0f);
  camera->lookAt(Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(0, 1, 0));
  RenderManager::get().setCamera(camera);

  GameTimer::get().setClock(&stillClock);
  TailManager& trails = TailManager::get();
  trails.clear();
  trails.init();
  Entity mover;
  auto* tail = new Tail;
  trails.setupTail(tail, "tail_hun_hand");
  tail->tailDuration = 100.0f;  // no ageing while the test runs
  tail->fadeoutDuration = 1.0f;
  tail->alphaFadeIn = 0.0f;
  tail->alphaFadeOut = 0.0f;
  tail->scaleY = 1.0f;
  tail->tail_color = Vector3(1, 1, 1);
  tail->fadeoutAlpha.strengths[0] = {0.0f, 1.0f};
  tail->fadeoutAlpha.strengths[1] = {1.0f, 0.0f};
  tail->fadeoutAlpha.strengths[2] = {1.0f, 0.0f};
  mover.addComponent(tail);
  mover.init();

  auto frame = [&]() {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    trails.render();
    dev->EndScene();
  };
  Surface* back = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, 0, &back), D3D_OK);
  // The point moves from x = -4 to x = 2 along y = 0.
  for (int i = 0; i <= 30; ++i) {
    mover.setPosition(Vector3(-4.0f + 0.2f * i, 0.0f, 0.0f));
    trails.update();
  }
  frame();
  const D3DCOLOR behind = gfxtest::argbAt(back, px(-2.0f), py(0.0f));
  EXPECT_GT(brightness(behind), 300) << std::hex << behind;
  EXPECT_GT(behind & 0xFF, (behind >> 16) & 0xFF) << "the blade texture is blue-white";
  EXPECT_EQ(gfxtest::argbAt(back, px(4.0f), py(0.0f)) & 0xFFFFFF, 0u) << "nothing ahead of the point";
  EXPECT_EQ(gfxtest::argbAt(back, px(-2.0f), py(3.0f)) & 0xFFFFFF, 0u) << "nothing beside the ribbon";

  // Halfway through the fade-out the strip is about half as bright; near its end, nearly gone.
  trails.fadeOutTails("tail_hun_hand");
  tail->startTime = GameTimer::get().getTime() - 0.5f;
  trails.update();
  frame();
  const int half = brightness(gfxtest::argbAt(back, px(-2.0f), py(0.0f)));
  EXPECT_LT(half, brightness(behind) * 0.65);
  EXPECT_GT(half, brightness(behind) * 0.35);
  tail->startTime = GameTimer::get().getTime() - 0.9f;
  trails.update();
  frame();
  EXPECT_LT(brightness(gfxtest::argbAt(back, px(-2.0f), py(0.0f))), brightness(behind) / 5);
  EXPECT_FALSE(tail->isDead());

  back->Release();
  trails.clear();
  GameTimer::get().setClock(nullptr);
  RenderManager::get().setCamera(nullptr);
  RenderBackend::install(nullptr);
  mainEffect = nullptr;
  fx->Release();
  dev->Release();
  d3dDevice = nullptr;
}

}  // namespace
