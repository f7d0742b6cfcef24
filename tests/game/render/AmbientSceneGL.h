#pragma once
// The render manager with the game's effect on a fresh offscreen Mesa device,
// lit by a white ambient of 1 and no lights, so every object shows its own
// material's colour; drawn into a 64x64 target and read back. Shared by the
// tests that check what the render manager puts on screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/Config.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"
#include "tests/game/render/RenderFixtures.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace fixtures {

/// A position-only cube of half size 1 around the origin.
inline std::unique_ptr<Mesh> cube() {
  std::unique_ptr<Mesh> mesh(new Mesh);
  MeshHeader h;
  h.vertexType = 1000;
  h.vertexSize = 12;
  h.vertexCount = 8;
  h.indexSize = 2;
  h.primitiveType = 4;  // triangle list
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

/// A 1x1 texture of one colour.
inline Texture* solidTexture(Device* dev, D3DCOLOR colour) {
  Texture* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  if (t == nullptr) return nullptr;
  D3DLOCKED_RECT lr{};
  t->LockRect(0, &lr, nullptr, 0);
  std::memcpy(lr.pBits, &colour, 4);
  t->UnlockRect(0);
  return t;
}

class AmbientSceneGL {
 public:
  static constexpr int kSize = 64;

  /// Opens the device, the effect, the backend and the render manager, the camera at eye looking
  /// at the origin; false (with the failure reported) when any of it cannot be made.
  bool open(const Vector3& eye) {
    dev = gfxtest::makeDevice(kSize, kSize);
    if (dev == nullptr) {
      ADD_FAILURE() << "no offscreen device";
      return false;
    }
    d3dDevice = dev;
    Config::get().x_res = kSize;
    Config::get().y_res = kSize;
    Config::get().graphicQuality = 1;
    TextBuffer* errors = nullptr;
    if (EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors) != D3D_OK) {
      ADD_FAILURE() << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "techniques.fx");
      return false;
    }
    mainEffect = fx;
    backend.reset(new EffectRenderBackend(dev, fx));
    RenderBackend::install(backend.get());
    EntityManager::get().clear();
    rm = &RenderManager::resetRenderManager();
    rm->setGraphics(dev, fx);
    rm->init();
    DefferedRenderProperties& props = DeferredRenderer::get().getProperties();
    props.ambient_intensity = 1.0f;
    props.ambient_color[0] = props.ambient_color[1] = props.ambient_color[2] = 1.0f;
    cam = makeCamera(camHolder, eye, Vector3(0, 0, 0));
    rm->setCamera(cam);
    if (dev->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &targetTex) !=
        D3D_OK) {
      ADD_FAILURE() << "no render target";
      return false;
    }
    target = targetTex->surfaceAt(0, 0);
    return true;
  }

  /// Tells the render manager the scene's entities are in place.
  void sceneLoaded() {
    Event loaded(EventNames::SCENE_LOADED);
    rm->onSceneLoaded(loaded);
  }

  /// One frame into the target, over a clear of the given colour.
  void frame(D3DCOLOR clear = 0xFF000000) {
    dev->SetRenderTarget(0, target);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    dev->BeginScene();
    rm->render();
    dev->EndScene();
  }

  uint32_t argbAt(int x, int y) const { return gfxtest::argbAt(target, x, y); }

  ~AmbientSceneGL() {
    RenderBackend::install(nullptr);
    if (rm) RenderManager::resetRenderManager();
    EntityManager::get().clear();
    delete camHolder;
    if (targetTex) targetTex->Release();
    mainEffect = nullptr;
    if (fx) fx->Release();
    d3dDevice = nullptr;
    if (dev) dev->Release();
  }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  std::unique_ptr<EffectRenderBackend> backend;
  RenderManager* rm = nullptr;
  Entity* camHolder = nullptr;
  CameraComp* cam = nullptr;
  Texture* targetTex = nullptr;
  Surface* target = nullptr;
};

}  // namespace fixtures
