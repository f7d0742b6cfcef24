// Particle drawing on real Mesa: instanced billboards through the game's
// effect, read back from the target.
#include <gtest/gtest.h>

#include <memory>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/particles/ParticleDevice.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleRenderBatch.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/Mesh.h"
#include "game/render/ParticleTextureManager.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"
#include "tests/game/particles/ParticleFixtures.h"
#include "tests/game/particles/ParticleTestClock.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

constexpr int kSize = 64;

int luma(D3DCOLOR c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

class ParticleDrawingGL : public ::testing::Test {
 protected:
  void SetUp() override {
    openDevice();
    ASSERT_NE(dev, nullptr);
    ASSERT_NE(fx, nullptr);
    camEntity = new Entity;
    camera = new CameraComp;
    camEntity->addComponent(camera);
    camera->setPerspective(D3DX_PI / 2, 1.0f, 0.1f, 100.0f);
    camera->lookAt(Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 1, 0));
    RenderManager::get().setCamera(camera);
    ptest::install();
  }
  void TearDown() override {
    RenderManager::get().setCamera(nullptr);
    delete camEntity;
    closeDevice();
  }

  // A device with the game's effect, cleared to black.
  void openDevice() {
    dev = gfxtest::makeDevice(kSize, kSize);
    if (dev == nullptr) return;
    d3dDevice = dev;
    TextBuffer* errors = nullptr;
    const HRESULT hr = EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors);
    EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (FAILED(hr)) return;
    mainEffect = fx;
    backend.reset(new EffectRenderBackend(dev, fx));
    RenderBackend::install(backend.get());
    ParticleDevice::install(&D3DParticleDevice::get());
    dev->GetBackBuffer(0, 0, 0, &back);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  }
  // Lets the device go as the game does: the textures made on it go with it.
  void closeDevice() {
    ParticleTextureManager::get().releaseAll();
    ParticleDevice::install(nullptr);
    RenderBackend::install(nullptr);
    backend.reset();
    if (back) back->Release();
    if (fx) fx->Release();
    back = nullptr;
    fx = nullptr;
    mainEffect = nullptr;
    d3dDevice = nullptr;
    if (dev) dev->Release();
    dev = nullptr;
  }

  // A group of one system whose particles all stand still at position, drawn
  // with the given blend type and texture.
  ParticleGroupComp* makeGroup(const Vector3& position, int blendType, const char* texture, int count) {
    Entity* e = new Entity;
    owned.emplace_back(e);
    ParticleGroupComp* g = new ParticleGroupComp;
    e->addComponent(g);
    ParticleSystem& s = g->addSystem();
    s.name = std::string("draw_test_") + texture + std::to_string(blendType);
    ptest::burst(s, count);
    s.posOffset = position;
    s.particleSize.orVal = 2.0f;
    s.blendType = blendType;
    s.textureName = texture;
    s.activate();
    ptest::step(s);
    return g;
  }

  void drawBatch(ParticleRenderBatch& batch) {
    RenderManager::get().setCamera(camera);
    D3DXMATRIX vp = camera->viewProjection;
    ParticleDevice::current().setMatrix("view_proj", vp);
    ParticleDevice::current().setFloats("camera_left", &camera->left.x, 3);
    ParticleDevice::current().setFloats("camera_up", &camera->up.x, 3);
    batch.render();
  }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  Surface* back = nullptr;
  std::unique_ptr<EffectRenderBackend> backend;
  Entity* camEntity = nullptr;
  CameraComp* camera = nullptr;
  std::vector<std::unique_ptr<Entity>> owned;
};

TEST_F(ParticleDrawingGL, AdditiveGroupLightsThePixelsWhereItsParticlesAre) {
  ParticleGroupComp* g = makeGroup(Vector3(0, 0, 0), 1, "glow", 4);
  ASSERT_EQ(g->systems[0].liveCount, 4);
  ParticleGroupEntry entry{g, true};
  ParticleRenderBatch batch;
  ptest::batchOf(batch, entry, 64);
  drawBatch(batch);
  EXPECT_GT(luma(gfxtest::argbAt(back, kSize / 2, kSize / 2)), 200) << std::hex << gfxtest::argbAt(back, 32, 32);
  EXPECT_EQ(luma(gfxtest::argbAt(back, 1, 1)), 0);
  EXPECT_EQ(luma(gfxtest::argbAt(back, kSize - 2, kSize - 2)), 0);
}

TEST_F(ParticleDrawingGL, ANewDeviceDrawsThroughObjectsMadeOnIt) {
  // The batch outlives its device: on the next one the instance buffer, the
  // declaration and the mesh's buffers are made again, not drawn from dead ones.
  ParticleGroupComp* g = makeGroup(Vector3(0, 0, 0), 1, "glow", 4);
  ParticleGroupEntry entry{g, true};
  ParticleRenderBatch batch;
  ptest::batchOf(batch, entry, 64);
  drawBatch(batch);
  ASSERT_GT(luma(gfxtest::argbAt(back, kSize / 2, kSize / 2)), 200);
  closeDevice();
  openDevice();
  ASSERT_NE(fx, nullptr);
  drawBatch(batch);
  EXPECT_GT(luma(gfxtest::argbAt(back, kSize / 2, kSize / 2)), 200) << std::hex << gfxtest::argbAt(back, 32, 32);
  EXPECT_EQ(luma(gfxtest::argbAt(back, 1, 1)), 0);
}

}  // namespace

namespace {
TEST_F(ParticleDrawingGL, ScreenStageDrawsInScreenCoordinates) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  camera->setViewMatrix(identity);
  camera->setProjectionMatrix(identity);
  camera->left = Vector3(-1, 0, 0);
  camera->up = Vector3(0, 1, 0);
  ParticleGroupComp* g = makeGroup(Vector3(-0.5f, -0.5f, 0), 0, "info_cambio", 1);
  g->systems[0].particleSize.orVal = 0.5f;
  g->systems[0].reset();
  g->systems[0].update(Vector3(), Vector3(), 0.0f);
  ParticleGroupEntry entry{g, true};
  ParticleRenderBatch batch;
  ptest::batchOf(batch, entry, 8);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  drawBatch(batch);
  // Lower left quarter of the screen (y down in pixels).
  EXPECT_GT(luma(gfxtest::argbAt(back, kSize / 4, kSize * 3 / 4)), 30) << std::hex << gfxtest::argbAt(back, 16, 48);
  EXPECT_EQ(luma(gfxtest::argbAt(back, kSize * 3 / 4, kSize / 4)), 0);
}
}  // namespace

namespace {
TEST_F(ParticleDrawingGL, ATiledAnimationShowsItsCurrentTile) {
  // tile_atlas: 2 x 2 tiles red, green / blue, yellow; an animation of 4 frames
  // at 1 frame a second shows tile 2 (blue) after 2 s.
  ParticleGroupComp* g = makeGroup(Vector3(0, 0, 0), 2, "tile_atlas", 1);
  ParticleSystem& s = g->systems[0];
  s.tilesX = 2;
  s.tilesY = 2;
  s.animFrames = 4;
  s.animFramerate = 1;
  s.particleSize.orVal = 6.0f;
  s.reset();
  s.update(Vector3(), Vector3(), 0.0f);
  ptest::advance(2.0f);
  s.update(Vector3(), Vector3(), 0.0f);
  ASSERT_FLOAT_EQ(s.instances[0].tile, 2.0f);
  ParticleGroupEntry entry{g, true};
  ParticleRenderBatch batch;
  ptest::batchOf(batch, entry, 8);
  drawBatch(batch);
  const D3DCOLOR c = gfxtest::argbAt(back, kSize / 2, kSize / 2);
  EXPECT_GT(c & 0xFF, 200u) << std::hex << c;             // blue
  EXPECT_LT((c >> 16) & 0xFF, 100u) << std::hex << c;     // not red
}

TEST_F(ParticleDrawingGL, AMeshParticleDrawsItsMesh) {
  // The chip is a tetrahedron: drawn as a 3-D shape (facing type 2) it covers
  // the centre but leaves the corners of its square free, unlike a quad.
  ParticleGroupComp* g = makeGroup(Vector3(0, 0, 0), 2, "default", 1);
  ParticleSystem& s = g->systems[0];
  s.meshName = "chip";
  s.facingType = 2;
  s.particleSize.orVal = 6.0f;
  ParticleGroupEntry entry{g, true};
  ParticleRenderBatch batch;
  ptest::batchOf(batch, entry, 8);
  drawBatch(batch);
  ASSERT_NE(batch.frames[0].ranges[0].mesh, nullptr);
  EXPECT_EQ(batch.frames[0].ranges[0].mesh->getHeader().vertexCount, 12u);
  EXPECT_GT(luma(gfxtest::argbAt(back, kSize / 2, kSize / 2)), 100);
  EXPECT_EQ(luma(gfxtest::argbAt(back, 4, 4)), 0);

  // Before the device goes, the mesh's copies and the declaration are given back.
  D3DParticleDevice& particles = D3DParticleDevice::get();
  EXPECT_GE(particles.heldObjects(), 3);
  particles.releaseDeviceObjects();
  EXPECT_EQ(particles.heldObjects(), 0);
  drawBatch(batch);  // and made again on the next use
  EXPECT_GT(luma(gfxtest::argbAt(back, kSize / 2, kSize / 2)), 100);
}
}  // namespace
