// Particles inside the HDR stage on real Mesa: a wall fills the screen 20 units ahead, in the
// sun's shadow, under ambient occlusion and in thick fog; a particle 5 units ahead covers the
// middle of the screen. The particle keeps the colour it has over a lit, clear wall, whichever
// of the stage's forward phases draws it and whether it brings a fog of its own; the wall
// beside it takes the shadow, the occlusion and the fog.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/particles/ParticleDevice.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleRenderBatch.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/ParticleTextureManager.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderTexture.h"
#include "game/render/RenderUtils.h"
#include "game/render/ShadowSplit.h"
#include "game/render/TextureManager.h"
#include "tests/game/particles/ParticleFixtures.h"
#include "tests/game/particles/ParticleTestClock.h"
#include "tests/game/render/GameEffectGL.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

constexpr int kW = 32, kH = 16;
constexpr float kZFar = 100.0f, kWallDistance = 20.0f;

// A depth fraction packed as the G-buffer and the shadow atlas keep it (four 8-bit channels, r first).
uint32_t packDepth(float d) {
  float enc[4];
  const float scale[4] = {1.0f, 255.0f, 65025.0f, 16581375.0f};
  for (int i = 0; i < 4; ++i) enc[i] = d * scale[i] - std::floor(d * scale[i]);
  for (int i = 0; i < 3; ++i) enc[i] -= enc[i + 1] / 255.0f;
  auto byte = [](float v) { return uint32_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); };
  return byte(enc[3]) << 24 | byte(enc[0]) << 16 | byte(enc[1]) << 8 | byte(enc[2]);
}

// What the forward steps draw: the batch, in one phase, seen by the camera, with the particle
// fog it is given.
struct Drawn {
  ParticleRenderBatch* batch = nullptr;
  RenderManager::ForwardPhase phase = RenderManager::kForwardBeforeDepthOfField;
  CameraComp* camera = nullptr;
  float particleFog = 0.0f;
};
Drawn g_drawn;

void drawTheParticle() {
  if (g_drawn.batch == nullptr) return;
  ParticleDevice& d = ParticleDevice::current();
  const CameraComp& c = *g_drawn.camera;
  d.setMatrix("view_proj", c.viewProjection);
  d.setFloats("camera_left", &c.left.x, 3);
  d.setFloats("camera_up", &c.up.x, 3);
  // The particle fog: blue, no height fog.
  const float blue[3] = {0.0f, 0.0f, 1.0f}, none = 0.0f;
  d.setFloats("fog_color_h", blue, 3);
  d.setFloats("fog_intensity", &g_drawn.particleFog, 1);
  d.setFloats("fog_intensity_y", &none, 1);
  g_drawn.batch->render();
}
template <RenderManager::ForwardPhase Phase>
void drawInPhase() {
  if (g_drawn.phase == Phase) drawTheParticle();
}

class ParticlesInHdrGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(fixtures::openGameEffect(kW, kH, dev, fx));
    Config::get().graphicQuality = 0;
    backend.reset(new EffectRenderBackend(dev, fx));
    RenderBackend::install(backend.get());
    ParticleDevice::install(&D3DParticleDevice::get());
    ptest::install();
    GameTimer::get().delta = 0.0f;
    // The depth the G-buffer pass would leave: nothing nearer than the far plane.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    // The eye at the origin looking down -z: the view matrix is the identity.
    cameraEntity.reset(new Entity);
    camera = new CameraComp;
    cameraEntity->addComponent(camera);
    camera->setPerspective(1.5707964f, 2.0f, 0.1f, kZFar);
    camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
    RenderManager::get().setCamera(camera);

    RenderTextureUtils::get().load();
    chain = &PostProcessManager::get().getHdrChain();
    chain->init();
    chain->getHdrProperties().enableUpdateLuminance = false;
    chain->getDof().minDistance = 1e6f;
    chain->getDof().maxDistance = 2e6f;

    // The G-buffer: the wall everywhere, facing the eye, white, taking shadows.
    gDepth = picture([](int, int) { return packDepth(kWallDistance / kZFar); });
    gNormal = picture([](int, int) { return 0xFF8080FFu; });
    gDiffuse = picture([](int, int) { return 0xFFFFFFFFu; });
    gExtra = picture([](int, int) { return 0xFF00FF00u; });
    lit = target();
    fillHdr(lit, 0.5f);
    out = target();

    RenderManager::addForwardStep(RenderManager::kForwardBeforeDepthOfField,
                                  &drawInPhase<RenderManager::kForwardBeforeDepthOfField>);
    RenderManager::addForwardStep(RenderManager::kForwardAfterDepthOfField,
                                  &drawInPhase<RenderManager::kForwardAfterDepthOfField>);
    RenderManager::addForwardStep(RenderManager::kForwardLast, &drawInPhase<RenderManager::kForwardLast>);
  }

  void TearDown() override {
    g_drawn = Drawn();
    RenderManager::get().setCamera(nullptr);
    LightManager::get().clear();
    sunEntity.reset();
    cameraEntity.reset();
    PostProcessManager::get().releaseDeviceResources();
    TextureManager::get().releaseAll();
    ParticleTextureManager::get().releaseAll();
    for (auto& t : owned) t->release();
    owned.clear();
    ParticleDevice::install(nullptr);
    RenderBackend::install(nullptr);
    backend.reset();
    mainEffect = nullptr;
    if (fx) fx->Release();
    d3dDevice = nullptr;
    if (dev) dev->Release();
  }

  RenderTexture* target() {
    owned.emplace_back(new RenderTexture);
    EXPECT_TRUE(owned.back()->create(kW, kH, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN));
    return owned.back().get();
  }
  template <class F>
  RenderTexture* picture(F f) {
    std::vector<uint32_t> px(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) px[size_t(y) * kW + size_t(x)] = f(x, y);
    owned.emplace_back(new RenderTexture);
    EXPECT_TRUE(owned.back()->upload(px.data(), kW, kW, kH));
    return owned.back().get();
  }
  // One grey level over the whole HDR target (the fade pass at full opacity).
  void fillHdr(RenderTexture* t, float v) {
    const float colour[4] = {v, v, v, 1.0f};
    fx->SetFloatArray(fx->GetParameterByName(nullptr, "fade_color"), colour, 4);
    fx->SetTexture(fx->GetParameterByName(nullptr, "texture_diffuse"), t->getTexture());
    fx->CommitChanges();
    drawIntoTarget(fx, fx->GetTechniqueByName("tech_color_fadein"), t);
  }
  void setTexture(const char* name, RenderTexture* t) {
    fx->SetTexture(fx->GetParameterByName(nullptr, name), t->getTexture());
  }

  // The sun, casting shadows through one split; its atlas holds depth 0 (something right at the
  // sun) over the whole wall when shaded, depth 1 (nothing) when not.
  void sun(bool shaded) {
    if (sunEntity == nullptr) {
      sunEntity.reset(new Entity);
      sunEntity->setName("main_light");
      sunLight = new LightComp;
      sunLight->setType(0);
      sunLight->setDirection(Vector3(0.3f, -1.0f, -0.2f));
      sunLight->setShadowCaster(true);
      sunEntity->addComponent<LightComp>(sunLight);
      ShadowSplit* split = sunLight->addShadowSplit();
      split->init(sunLight, 0.0f, 1.0f);
      sunEntity->init();
      split->updateFor(camera, 0);
      backend->createShadowAtlas();
    }
    backend->beginShadowAtlas();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, shaded ? packDepth(0.0f) : 0xFFFFFFFFu, 1.0f, 0);
    backend->endShadowAtlas();
  }

  // One run of the stage over the lit wall, shaded and fogged or not.
  void frame(bool shadedAndFogged) {
    sun(shadedAndFogged);
    Fog& fog = chain->getFog();
    fog.fog_intensity = shadedAndFogged ? 0.1f : 0.0f;
    fog.fog_intensity_y = 0.0f;
    for (float& c : fog.fog_color) c = 0.05f;
    // The occlusion the deferred renderer would have drawn.
    chain->getSsao().getResult()->clearToColor(shadedAndFogged ? 0xFF404040u : 0xFFFFFFFFu);
    dev->SetRenderTarget(0, out->surface);
    RenderManager::get().setCameraShaderParams();
    setTexture("texture_world_pos_gbuffer", gDepth);
    setTexture("texture_normal_gbuffer", gNormal);
    setTexture("texture_diffuse_gbuffer", gDiffuse);
    setTexture("texture_extra_gbuffer", gExtra);
    const float rays[2] = {2.0f, 1.0f};  // tan of half the view's width and height
    fx->SetFloatArray(fx->GetParameterByName(nullptr, "ray_dir_ctes"), rays, 2);
    fx->CommitChanges();
    ASSERT_TRUE(chain->run(lit, out));
  }
  gfxtest::Rgba at(int x, int y) { return gfxtest::halfAt(out->surface, x, y); }

  // A still particle 5 units ahead, 6 units wide (the middle of the screen), one colour of the
  // tile atlas's red tile.
  ParticleGroupComp* particle(int blendType) {
    particleEntity.reset(new Entity);
    ParticleGroupComp* g = new ParticleGroupComp;
    particleEntity->addComponent(g);
    ParticleSystem& s = g->addSystem();
    s.name = "hdr_test_" + std::to_string(blendType);
    ptest::burst(s, 1);
    s.posOffset = Vector3(0, 0, -5);
    s.particleSize.orVal = 6.0f;
    s.blendType = blendType;
    s.textureName = "tile_atlas";
    s.tilesX = 2;
    s.tilesY = 2;
    s.activate();
    ptest::step(s);
    return g;
  }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  std::unique_ptr<EffectRenderBackend> backend;
  std::unique_ptr<Entity> cameraEntity, sunEntity, particleEntity;
  CameraComp* camera = nullptr;
  LightComp* sunLight = nullptr;
  HdrPostProcessChain* chain = nullptr;
  RenderTexture *gDepth = nullptr, *gNormal = nullptr, *gDiffuse = nullptr, *gExtra = nullptr;
  RenderTexture *lit = nullptr, *out = nullptr;
  std::vector<std::unique_ptr<RenderTexture>> owned;
};

TEST_F(ParticlesInHdrGL, AParticleBeforeAShadedFoggedWallKeepsTheColourItHasBeforeALitClearOne) {
  // Without a particle: the shadow, the occlusion and the fog reach the wall.
  frame(false);
  const gfxtest::Rgba clearWall = at(kW / 2, kH / 2);
  frame(true);
  const gfxtest::Rgba shadedWall = at(kW / 2, kH / 2);
  const float shadedWallBeside = at(2, kH / 2).r;
  ASSERT_LT(shadedWall.r, clearWall.r - 0.05f) << "the wall is not shaded";

  struct Case {
    const char* what;
    int blendType;
    RenderManager::ForwardPhase phase;
    float particleFog;
  };
  const Case cases[] = {
      {"blended, before the depth of field", 0, RenderManager::kForwardBeforeDepthOfField, 0.0f},
      {"opaque, after the depth of field", 2, RenderManager::kForwardAfterDepthOfField, 0.0f},
      {"with its own fog, after the depth of field", 3, RenderManager::kForwardAfterDepthOfField, 0.05f},
      {"blended, with the trails", 0, RenderManager::kForwardLast, 0.0f},
  };
  for (const Case& c : cases) {
    ParticleGroupComp* g = particle(c.blendType);
    ParticleGroupEntry entry{g, true};
    ParticleRenderBatch batch;
    ptest::batchOf(batch, entry, 8);
    g_drawn = Drawn{&batch, c.phase, camera, c.particleFog};
    frame(false);
    const gfxtest::Rgba overClear = at(kW / 2, kH / 2);
    frame(true);
    const gfxtest::Rgba overShaded = at(kW / 2, kH / 2);
    EXPECT_GT(overClear.r, clearWall.r) << c.what << ": the particle is not drawn";
    EXPECT_NEAR(overShaded.r, overClear.r, 2e-3f) << c.what;
    EXPECT_NEAR(overShaded.g, overClear.g, 2e-3f) << c.what;
    EXPECT_NEAR(overShaded.b, overClear.b, 2e-3f) << c.what;
    // Beside it the wall is as shaded as without it.
    EXPECT_NEAR(at(2, kH / 2).r, shadedWallBeside, 2e-3f) << c.what;
    g_drawn = Drawn();
    batch.clear();
  }
}

}  // namespace
