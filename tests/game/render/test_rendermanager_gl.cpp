// A two-object scene drawn by the render manager on real Mesa: each object's
// pixels land where the camera puts them, in its own material's colour (a white
// ambient of 1 and no lights), the shadow caster reaches the atlas and not the
// frame, and an object excluded from the frame leaves the background, which
// the lit frame paints black over whatever the target held.
#include <gtest/gtest.h>



#include "game/core/Config.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/IShadowSplitSource.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"
#include "tests/game/render/RenderFixtures.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

using namespace fixtures;

namespace {


// A position-only cube of half size 1 around the origin.
std::unique_ptr<Mesh> cube() {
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

Texture* solid(Device* dev, D3DCOLOR colour) {
  Texture* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  t->LockRect(0, &lr, nullptr, 0);
  std::memcpy(lr.pBits, &colour, 4);
  t->UnlockRect(0);
  return t;
}

class OneSplit : public IShadowSplitSource {
 public:
  int getShadowSplitCount() const override { return 1; }
  CameraComp* getShadowSplitCamera(int) const override { return camera; }
  CameraComp* camera = nullptr;
};

}  // namespace

TEST(RenderManagerGL, TwoObjectsLandWhereTheCameraSees) {
  Device* dev = gfxtest::makeDevice(64, 64);
  ASSERT_NE(dev, nullptr);
  d3dDevice = dev;
  Config::get().x_res = 64;
  Config::get().y_res = 64;
  Config::get().graphicQuality = 1;
  // The game's effect: the shared techniques, which include the lighting half and the render lists'.
  Effect* fx = nullptr;
  TextBuffer* errors = nullptr;
  ASSERT_EQ(EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors), D3D_OK)
      << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");

  mainEffect = fx;
  EffectRenderBackend backend(dev, fx);
  RenderBackend::install(&backend);
  EntityManager::get().clear();
  RenderManager& rm = RenderManager::resetRenderManager();
  rm.setGraphics(dev, fx);
  rm.init();
  DefferedRenderProperties& props = DeferredRenderer::get().getProperties();
  props.ambient_intensity = 1.0f;
  props.ambient_color[0] = props.ambient_color[1] = props.ambient_color[2] = 1.0f;
  Entity* camHolder = nullptr;
  CameraComp* cam = makeCamera(camHolder, Vector3(0, 0, 10), Vector3(0, 0, 0));
  rm.setCamera(cam);

  auto mesh = cube();
  Texture* red = solid(dev, 0xFFFF0000);
  Texture* green = solid(dev, 0xFF00FF00);
  Entity* left = makeEntity(mesh.get(), -3, 0, 0);
  Entity* right = makeEntity(mesh.get(), 3, 0, 0);
  left->addComponent("RigidAnimationComp", new Component);  // makes the left cube a shadow caster
  left->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(red, "gl_red");
  right->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(green, "gl_green");
  for (Entity* e : {left, right}) {
    EntityManager::get().addEntity(e);
    e->init();
  }
  Event loaded(EventNames::SCENE_LOADED);
  rm.onSceneLoaded(loaded);

  Texture* targetTex = nullptr;
  ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &targetTex),
            D3D_OK);
  Surface* target = targetTex->surfaceAt(0, 0);
  auto frame = [&]() {
    dev->SetRenderTarget(0, target);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    dev->BeginScene();
    rm.render();
    dev->EndScene();
  };
  OneSplit split;
  split.camera = cam;
  rm.setShadowSource(&split);
  frame();

  // The shadow pass drew the caster into the atlas, not into the frame: one split spans the
  // whole 4096 x 1024 atlas, so the left cube (ndc x -0.3) lands near x = 1434.
  ASSERT_NE(backend.getShadowAtlas(), nullptr);
  Surface* atlas = backend.getShadowAtlas()->surfaceAt(0, 0);
  EXPECT_NE(gfxtest::argbAt(atlas, 1434, 512), 0xFFFFFFFFu);
  EXPECT_EQ(gfxtest::argbAt(atlas, 2458, 512), 0xFFFFFFFFu);  // the right cube casts no shadow
  EXPECT_EQ(gfxtest::argbAt(atlas, 2048, 100), 0xFFFFFFFFu);

  // 90 degrees, square: x = +-3 at distance 10 lands at ndc +-0.3, pixels 22.4 and 41.6; the cubes span +-0.1.
  struct Probe { int x, y; D3DCOLOR expected; const char* what; } probes[] = {
      {22, 32, 0xFFFF0000, "left cube"},  {42, 32, 0xFF00FF00, "right cube"}, {32, 32, 0xFF000000, "between"},
      {22, 20, 0xFF000000, "above left"}, {5, 32, 0xFF000000, "far left"},    {60, 32, 0xFF000000, "far right"}};
  // Colour only: the G-buffer's alpha carries the specular mask (none here).
  const auto rgb = [&](int x, int y) { return gfxtest::argbAt(target, x, y) & 0x00FFFFFFu; };
  for (const Probe& p : probes) EXPECT_EQ(rgb(p.x, p.y), p.expected & 0x00FFFFFFu) << p.what;

  // Moving the camera to the left puts the red cube in the middle.
  cam->lookAt(Vector3(-3, 0, 10), Vector3(-3, 0, 0), Vector3(0, 1, 0));
  rm.excludeEntity(static_cast<int>(right->getId()));
  frame();
  EXPECT_EQ(rgb(32, 32), 0x00FF0000u);
  EXPECT_EQ(rgb(51, 32), 0x00000000u);  // where the green one would be, if not excluded

  rm.setShadowSource(nullptr);
  RenderBackend::install(nullptr);
  RenderManager::resetRenderManager();
  EntityManager::get().clear();
  delete camHolder;
  red->Release();
  green->Release();
  targetTex->Release();
  mainEffect = nullptr;
  fx->Release();
  d3dDevice = nullptr;
  dev->Release();
}
