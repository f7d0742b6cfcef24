// The sky as the "skybox" builder makes it, drawn by the render manager on real
// Mesa: a red first sky and a blue second one ("skybox_blue") cross-fade when
// the player turns to po and back, the level's fogs follow towards "fog_po",
// and the settings file's angle turns it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/CubeTextureCache.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/effects/SkyboxController.h"
#include "game/gameplay/builders/VisualBuilders.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/CubeMapManager.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/CubeTexture.h"
#include "tests/game/render/GameEffectGL.h"
#include "tests/game/render/RenderFixtures.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

constexpr int kSize = 32;
CubeTexture* g_blue = nullptr;

CubeTexture* solidCube(D3DCOLOR colour) {
  CubeTexture* t = CubeTexture::create(4, 1, 0, D3DFMT_A8R8G8B8);
  std::vector<D3DCOLOR> texels(16, colour);
  for (int f = 0; f < 6; ++f) {
    D3DLOCKED_RECT lr{};
    t->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &lr, nullptr, 0);
    for (int y = 0; y < 4; ++y) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * 4], 16);
    t->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
  }
  return t;
}

// A closed box of twelve triangles, positions only.
std::unique_ptr<Mesh> boxMesh() {
  std::unique_ptr<Mesh> mesh(new Mesh);
  const float v[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const uint16_t idx[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                            3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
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
  std::vector<uint8_t> vb(sizeof v), ib(sizeof idx);
  std::memcpy(vb.data(), v, sizeof v);
  std::memcpy(ib.data(), idx, sizeof idx);
  std::vector<MeshGroup> groups(1);
  groups[0].indexCount = 36;
  mesh->setData(h, groups, vb, ib);
  return mesh;
}

}  // namespace

TEST(SkyGL, CrossFadesTheTwoSkiesAndTheFogsWhenTheCharacterChanges) {
  Device* dev = nullptr;
  Effect* fx = nullptr;
  ASSERT_NO_FATAL_FAILURE(fixtures::openGameEffect(kSize, kSize, dev, fx));
  EffectRenderBackend backend(dev, fx);
  RenderBackend::install(&backend);
  EntityManager::get().clear();
  EventDispatcher::get().clear();
  GameplayManager::get().clear();
  RenderManager& rm = RenderManager::resetRenderManager();
  rm.setGraphics(dev, fx);
  rm.init();
  g_blue = solidCube(0xFF0000FF);
  CubeTextureCache::get().clear();
  CubeTextureCache::get().setLoader([](const std::string& path, std::string*) -> BaseTexture* {
    return path.find("skybox_blue") != std::string::npos ? g_blue : nullptr;
  });
  Entity* camHolder = nullptr;
  CameraComp* cam = fixtures::makeCamera(camHolder, Vector3(3, 2, 5), Vector3(3, 2, 0));
  rm.setCamera(cam);

  std::unique_ptr<Mesh> mesh = boxMesh();
  Entity* sky = fixtures::makeEntity(mesh.get(), 40, 0, 0, 1, "skybox");  // far off: the sky follows the eye
  sky->setName("skybox");
  sky->getComponent<MeshRenderComp>()->getMaterial(0)->diffuseCube = solidCube(0xFFFF0000);
  SkyboxBuilder().endEntity(sky);
  SkyboxController* controller = sky->getComponent<SkyboxController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_STREQ(sky->getComponent<MeshRenderComp>()->getTechnique(), "tech_skybox_cube_gbuffer");
  EntityManager::get().addEntity(sky);
  sky->init();
  Event loaded(EventNames::SCENE_LOADED);
  rm.onSceneLoaded(loaded);
  controller->onSceneLoaded();
  Fog& sceneFog = PostProcessManager::get().getHdrChain().getFog();
  const float capturedFog = sceneFog.fog_color[0];

  Texture* targetTex = nullptr;
  ASSERT_EQ(dev->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &targetTex),
            D3D_OK);
  Surface* target = targetTex->surfaceAt(0, 0);
  // The mean red and blue over the frame after a step of delta seconds.
  auto frame = [&](float delta, double* red, double* blue) {
    GameTimer::get().delta = delta;
    GameplayManager::get().update();
    dev->SetRenderTarget(0, target);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    rm.render();
    dev->EndScene();
    *red = *blue = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const D3DCOLOR c = gfxtest::argbAt(target, x, y);
        *red += (c >> 16) & 0xFF;
        *blue += c & 0xFF;
      }
    *red /= kSize * kSize;
    *blue /= kSize * kSize;
  };
  double r = 0, b = 0;
  // Until a change the first sky fills the frame and the fog keeps its colours.
  frame(0.016f, &r, &b);
  EXPECT_GT(r, 200.0);
  EXPECT_LT(b, 10.0);
  EXPECT_FLOAT_EQ(sceneFog.fog_color[0], capturedFog);

  controller->fadeToPo();
  frame(1.0f, &r, &b);  // half-way
  EXPECT_NEAR(r, 128.0, 12.0);
  EXPECT_NEAR(b, 128.0, 12.0);
  EXPECT_NEAR(sceneFog.fog_color[0], (capturedFog + controller->poFog.fog_color[0]) / 2, 1e-4);
  frame(1.0f, &r, &b);
  EXPECT_LT(r, 10.0);
  EXPECT_GT(b, 200.0);
  EXPECT_FLOAT_EQ(sceneFog.fog_color[0], controller->poFog.fog_color[0]);

  // Back to hun half-way through: it reverses from where it stands.
  controller->fadeToHun();
  frame(0.5f, &r, &b);
  EXPECT_NEAR(controller->getSkyBlend(), 0.25f, 1e-4);
  EXPECT_NEAR(r, 64.0, 12.0);

  // A quarter turn about the vertical axis, the same every frame.
  controller->rotationAngle = 1.5707964f;
  frame(0.0f, &r, &b);
  frame(0.0f, &r, &b);
  const D3DXQUATERNION q = sky->getTransform()->getRotation();
  EXPECT_NEAR(q.y, std::sin(0.7853982f), 1e-4);
  EXPECT_NEAR(q.w, std::cos(0.7853982f), 1e-4);

  EntityManager::get().clear();
  CubeTextureCache::get().clear();
  CubeTextureCache::get().setLoader(nullptr);
  RenderBackend::install(nullptr);
}

TEST(Sky, AControllerWithoutAMeshStillHandsOutThePoSky) {
  CubeTextureCache::get().clear();
  CubeTextureCache::get().setLoader(nullptr);
  Entity* sky = new Entity;
  sky->setTag("skybox");
  SkyboxBuilder().endEntity(sky);  // no mesh: nothing to give a technique
  EntityManager::get().addEntity(sky);
  sky->init();
  EXPECT_EQ(CubeMapManager::get().getSkyboxTexture(), nullptr);
  EXPECT_FLOAT_EQ(CubeMapManager::get().getSkyboxFade(), 1.0f);
  SkyboxController* controller = sky->getComponent<SkyboxController>();
  GameTimer::get().delta = 0.1f;
  controller->update();  // no fogs captured yet: the blend is skipped
  controller->setShaderParams();
  EntityManager::get().clear();
}
