// The generated guardian drawn by the render manager on real Mesa with its own
// skinned technique, built as the enemy builder builds its looks: stone
// (blue here) while dormant, turning to its living colour (red here) over the
// fade-in, back to stone over the fade-out, and crumbling away grain by grain
// in its death mode until the mesh is no longer drawn.
#include <gtest/gtest.h>

#include <cal3d/loader.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/core/Config.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/effects/EnemyRenderController.h"
#include "game/gameplay/EnemyBuilders.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "tests/game/render/GameEffectGL.h"
#include "tests/game/render/RenderFixtures.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

constexpr int kSize = 64;
uint32_t g_nowMs = 0;
uint32_t steppedClock() { return g_nowMs; }

Texture* g_stone = nullptr;
Texture* g_living = nullptr;
Texture* g_black = nullptr;
Texture* g_white = nullptr;

// Plain colours for the guardian's maps, so the read-back tells stone from life.
BaseTexture* lookup(const char* name) {
  const std::string n(name);
  if (n == "gordi_d") return g_stone;
  if (n == "gordi_vivo_d") return g_living;
  if (n == "white") return g_white;
  return g_black;  // no glow, no specular, flat normals read as absent
}

Texture* solid(Device* dev, D3DCOLOR colour) {
  Texture* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  t->LockRect(0, &lr, nullptr, 0);
  std::memcpy(lr.pBits, &colour, 4);
  t->UnlockRect(0);
  return t;
}

}  // namespace

TEST(EnemyLooksGL, FadesBetweenStoneAndLifeAndCrumblesAtDeath) {
  if (!std::ifstream("data/animation/enemy/enemy.csf").good())
    GTEST_SKIP() << "data/animation/enemy not generated (build the chargen_data target)";
  Device* dev = nullptr;
  Effect* fx = nullptr;
  ASSERT_NO_FATAL_FAILURE(fixtures::openGameEffect(kSize, kSize, dev, fx));
  Config::get().graphicQuality = 1;
  ASSERT_NE(fx->GetTechniqueByName("tech_deferred_gbuffer_skin_enemy"), nullptr);
  EffectRenderBackend backend(dev, fx);
  RenderBackend::install(&backend);
  g_stone = solid(dev, 0xFF0000C0);
  g_living = solid(dev, 0xFFC00000);
  g_black = solid(dev, 0xFF000000);
  g_white = solid(dev, 0xFFFFFFFF);
  EffectRenderBackend::setTextureLookup(&lookup);
  GameTimer::get().setClock(&steppedClock);
  g_nowMs = 50000;
  CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
  EntityManager::get().clear();
  EventDispatcher::get().clear();
  GameplayManager::get().clear();
  RenderManager& rm = RenderManager::resetRenderManager();
  rm.setGraphics(dev, fx);
  rm.init();
  DefferedRenderProperties& props = DeferredRenderer::get().getProperties();
  props.ambient_intensity = 1.0f;
  props.ambient_color[0] = props.ambient_color[1] = props.ambient_color[2] = 1.0f;
  props.specular_itensity = 0.0f;
  Entity* camHolder = nullptr;
  CameraComp* cam = fixtures::makeCamera(camHolder, Vector3(0, 1.2f, 5.0f), Vector3(0, 1.2f, 0));
  cam->setPerspective(D3DX_PI / 5, 1.0f, 0.1f, 100.0f);
  cam->lookAt(Vector3(0, 1.2f, 5.0f), Vector3(0, 1.2f, 0), Vector3(0, 1, 0));
  rm.setCamera(cam);

  // The guardian's drawn body and its looks, as the "enemy" builder gives them.
  Entity* guardian = new Entity;
  guardian->setName("guardian_a");
  attachGuardianBody(guardian);
  attachEnemyLook(guardian);
  EnemyRenderController* look = guardian->getComponent<EnemyRenderController>();
  MeshRenderComp* render = guardian->getComponent<MeshRenderComp>();
  ASSERT_NE(render, nullptr);
  ASSERT_STREQ(render->getTechnique(), "tech_deferred_gbuffer_skin_enemy");
  EntityManager::get().addEntity(guardian);
  guardian->init();
  guardian->getComponent<AnimationComp>()->update();
  Event loaded(EventNames::SCENE_LOADED);
  rm.onSceneLoaded(loaded);

  Texture* targetTex = nullptr;
  ASSERT_EQ(dev->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &targetTex),
            D3D_OK);
  Surface* target = targetTex->surfaceAt(0, 0);
  auto draw = [&] {
    dev->SetRenderTarget(0, target);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    rm.render();
    dev->EndScene();
  };
  // The guardian's pixels: how many are drawn, and their mean red and blue.
  struct Look {
    int drawn = 0;
    double red = 0, blue = 0;
  };
  auto lookAt = [&](uint32_t ms) {
    g_nowMs = ms;
    GameTimer::get().delta = 0.0f;
    GameplayManager::get().update();
    draw();
    Look l;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const D3DCOLOR c = gfxtest::argbAt(target, x, y);
        const int r = (c >> 16) & 0xFF, b = c & 0xFF;
        if (r + b == 0) continue;
        ++l.drawn;
        l.red += r;
        l.blue += b;
      }
    if (l.drawn > 0) l.red /= l.drawn, l.blue /= l.drawn;
    return l;
  };

  // Dormant: stone.
  const Look stone = lookAt(60000);
  ASSERT_GT(stone.drawn, 40);
  EXPECT_GT(stone.blue, 60.0);
  EXPECT_LT(stone.red, 5.0);

  // Waking over 1.5 s: half-way it is half life, half stone; then alive.
  look->fadeIn(1.5f);
  const Look half = lookAt(60750);
  EXPECT_NEAR(half.red / (half.red + half.blue), 0.5, 0.1);
  const Look alive = lookAt(61600);
  EXPECT_EQ(alive.drawn, stone.drawn);
  EXPECT_NEAR(alive.red, stone.blue, stone.blue * 0.1);
  EXPECT_LT(alive.blue, 5.0);

  // Thrown into the ragdoll: back to stone over 0.8 s.
  look->fadeOut(0.8f);
  const Look fading = lookAt(62000);
  EXPECT_NEAR(fading.red / (fading.red + fading.blue), 0.5, 0.1);
  const Look stoneAgain = lookAt(62900);
  EXPECT_NEAR(stoneAgain.blue, stone.blue, 3.0);
  EXPECT_LT(stoneAgain.red, 5.0);

  // Its death: the body crumbles grain by grain, glowing at the edges, and then is gone.
  look->enterMode();  // at 62.9 s
  const Look early = lookAt(63300);
  const Look middle = lookAt(63800);
  const Look late = lookAt(64600);
  EXPECT_LT(early.drawn, stone.drawn);
  EXPECT_GT(early.drawn, middle.drawn);
  EXPECT_GT(middle.drawn, late.drawn);
  // Half-way through, half of each surface is gone (more of the frame stays covered: the far
  // side shows through the gaps); near the end little is left.
  EXPECT_LT(middle.drawn, stone.drawn * 0.85);
  EXPECT_GT(middle.red, 30.0);  // the burning edges
  EXPECT_LT(late.drawn, stone.drawn * 0.25);
  const Look gone = lookAt(64900);  // more than 1.9 s: no longer drawn
  EXPECT_FALSE(render->isActive());
  EXPECT_EQ(gone.drawn, 0);
  // Leaving the mode (a scene reset) draws it whole again.
  look->leaveMode();
  EXPECT_EQ(lookAt(66000).drawn, stone.drawn);

  EffectRenderBackend::setTextureLookup(nullptr);
  RenderBackend::install(nullptr);
  RenderManager::resetRenderManager();
  GameplayManager::get().clear();
  EntityManager::get().clear();
  EventDispatcher::get().clear();
  AnimationManager::get().clear();
  CalLoader::setLoadingMode(0);
  GameTimer::get().setClock(nullptr);
  delete camHolder;
  for (Texture* t : {g_stone, g_living, g_black, g_white}) t->Release();
  targetTex->Release();
  mainEffect = nullptr;
  fx->Release();
  d3dDevice = nullptr;
  dev->Release();
}
