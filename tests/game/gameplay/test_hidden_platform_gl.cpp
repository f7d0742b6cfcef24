// A hidden platform drawn by the render manager on real Mesa, with its own
// technique and fade parameters: fully seen while revealed, half seen a
// quarter second into its fade out of sight, almost gone just before the half
// second, and not drawn at all after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/Config.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/RevealTheHiddenComp.h"
#include "game/physics/ColliderComp.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"
#include "tests/game/render/RenderFixtures.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

uint32_t g_nowMs = 0;
uint32_t steppedClock() { return g_nowMs; }

// A position-only cube of half size 1 around the origin.
std::unique_ptr<Mesh> cube() {
  std::unique_ptr<Mesh> mesh(new Mesh);
  MeshHeader h;
  h.vertexType = 1000;
  h.vertexSize = 12;
  h.vertexCount = 8;
  h.indexSize = 2;
  h.primitiveType = 4;
  h.indexCount = 36;
  h.primitiveCount = 12;
  h.groupCount = 1;
  for (int i = 0; i < 3; ++i) h.boxMin[i] = -1, h.boxMax[i] = 1;
  std::vector<float> v;
  for (int i = 0; i < 8; ++i)
    for (int a = 0; a < 3; ++a) v.push_back((i >> a) & 1 ? 1.0f : -1.0f);
  const uint16_t idx[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                            2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  std::vector<uint8_t> vb(v.size() * 4), ib(sizeof idx);
  std::memcpy(vb.data(), v.data(), vb.size());
  std::memcpy(ib.data(), idx, ib.size());
  mesh->setData(h, {MeshGroup{0, 36, {}}}, vb, ib);
  return mesh;
}

}  // namespace

TEST(HiddenPlatformGL, FadesOutOfSightOverHalfASecond) {
  Device* dev = gfxtest::makeDevice(64, 64);
  ASSERT_NE(dev, nullptr);
  d3dDevice = dev;
  Config::get().x_res = 64;
  Config::get().y_res = 64;
  Config::get().graphicQuality = 1;
  Effect* fx = nullptr;
  TextBuffer* errors = nullptr;
  ASSERT_EQ(EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors), D3D_OK)
      << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  mainEffect = fx;
  EffectRenderBackend backend(dev, fx);
  RenderBackend::install(&backend);
  GameTimer::get().setClock(&steppedClock);
  g_nowMs = 50000;
  EntityManager::get().clear();
  EventDispatcher::get().clear();
  GameplayManager::get().clear();
  RenderManager& rm = RenderManager::resetRenderManager();
  rm.setGraphics(dev, fx);
  rm.init();
  DefferedRenderProperties& props = DeferredRenderer::get().getProperties();
  props.ambient_intensity = 1.0f;
  props.ambient_color[0] = props.ambient_color[1] = props.ambient_color[2] = 1.0f;
  Entity* camHolder = nullptr;
  CameraComp* cam = fixtures::makeCamera(camHolder, Vector3(0, 0, 10), Vector3(0, 0, 0));
  rm.setCamera(cam);

  auto mesh = cube();
  Texture* red = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &red), D3D_OK);
  D3DLOCKED_RECT lr{};
  red->LockRect(0, &lr, nullptr, 0);
  const D3DCOLOR redColour = 0xFFFF0000;
  std::memcpy(lr.pBits, &redColour, 4);
  red->UnlockRect(0);

  // Built as the "p invisible" builder builds it: collider, the hidden-platform component, then the mesh.
  Entity* platform = new Entity;
  platform->addComponent(new ColliderComp);
  platform->addComponent(new RevealTheHiddenComp);
  platform->addComponent(new MeshRenderComp);
  MeshRenderComp* render = platform->getComponent<MeshRenderComp>();
  render->setMesh(mesh.get());
  Material* material = new Material;
  material->setDiffuseTexture(red, "gl_red");
  render->addMaterial(material);
  EntityManager::get().addEntity(platform);
  platform->init();
  Event loaded(EventNames::SCENE_LOADED);
  rm.onSceneLoaded(loaded);

  Texture* targetTex = nullptr;
  ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &targetTex),
            D3D_OK);
  Surface* target = targetTex->surfaceAt(0, 0);
  // The red channel at the middle of the frame, where the cube is.
  auto redAt = [&](uint32_t ms) {
    g_nowMs = ms;
    dev->SetRenderTarget(0, target);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    rm.render();
    dev->EndScene();
    return static_cast<int>((gfxtest::argbAt(target, 32, 32) >> 16) & 0xFF);
  };
  auto step = [&](uint32_t ms) {
    g_nowMs = ms;
    GameTimer::get().delta = 0.125f;
    GameplayManager::get().update();
  };

  Event reveal(EventNames::REVEAL_THE_HIDDEN);
  reveal.params["time"] = 0.25f;
  EventDispatcher::get().sendEvent(reveal);
  step(51000);
  step(51125);
  ASSERT_TRUE(render->isActive());
  const int seen = redAt(51125);
  EXPECT_GT(seen, 60);  // the platform's own colour, iced over

  step(51250);  // the reveal has run out: the fade out of sight starts now
  ASSERT_TRUE(render->isActive());
  const int half = redAt(51375);   // 0.125 s in
  const int later = redAt(51500);  // 0.25 s in
  const int almost = redAt(51700); // 0.45 s in
  EXPECT_NEAR(half, seen * 0.75, seen * 0.1);
  EXPECT_NEAR(later, seen * 0.5, seen * 0.1);
  EXPECT_LT(almost, seen * 0.2);

  step(51751);  // more than half a second: no longer drawn
  EXPECT_FALSE(render->isActive());
  EXPECT_EQ(redAt(51751), 0);

  // A new reveal brings it back at once.
  EventDispatcher::get().sendEvent(reveal);
  step(52000);
  EXPECT_NEAR(redAt(52000), seen, 2);

  RenderBackend::install(nullptr);
  RenderManager::resetRenderManager();
  GameplayManager::get().clear();
  EntityManager::get().clear();
  EventDispatcher::get().clear();
  GameTimer::get().setClock(nullptr);
  delete camHolder;
  red->Release();
  targetTex->Release();
  mainEffect = nullptr;
  fx->Release();
  d3dDevice = nullptr;
  dev->Release();
}
