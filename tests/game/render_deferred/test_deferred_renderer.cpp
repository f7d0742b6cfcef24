// The deferred frame on real Mesa pixels: the G-buffer of a known plane, point
// lights inside and outside their radius, a box shadowing a directional light,
// the layer passes and the properties file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/core/Entity.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "tests/game/render_deferred/DeferredTestHost.h"

using namespace deferredtest;

namespace {
constexpr UINT kW = 32, kH = 32;

class DeferredFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<TestHost>(kW, kH);
    ASSERT_NE(host->effect(), nullptr);
    renderer().init(kW, kH);
    DefferedRenderProperties& p = renderer().getProperties();
    p.ambient_intensity = 0.0f;  // only the lights under test
    p.specular_itensity = 0.0f;
    p.minSunLight = 0.0f;
    p.maxSunLight = 1.0f;
    // Straight down on the ground from 5 units, 90 degrees.
    host->look({0, 5, 0}, {0, 0, 0}, {0, 0, 1}, D3DX_PI / 2, 20.0f);
    host->addStage1(groundTriangles(20.0f), {1, 1, 1});
  }
  void TearDown() override {
    for (Entity* e : lights) delete e;
    LightManager::get().clear();
    renderer().release();
    host.reset();
  }
  static DeferredRenderer& renderer() { return DeferredRenderer::get(); }
  LightComp* addLight(int type, D3DXVECTOR3 pos) {
    Entity* e = new Entity();
    e->setName("light_" + std::to_string(lights.size()));
    e->setPosition(Vector3(pos.x, pos.y, pos.z));
    LightComp* l = new LightComp();
    l->setType(type);
    e->addComponent<LightComp>(l);
    lights.push_back(e);
    return l;
  }
  /// Renders a frame into the screen set's light accumulation and reads pixel (x, y).
  gfxtest::Rgba frameAt(int x, int y) {
    const DeferredTarget* la = renderer().getLightAccumulation();
    renderer().render(2, la);
    return gfxtest::halfAt(la->surface, x, y);
  }

  std::unique_ptr<TestHost> host;
  std::vector<Entity*> lights;
};

TEST_F(DeferredFrame, GBufferHoldsTheNormalAndDepthOfAKnownPlane) {
  renderer().render(2, renderer().getLightAccumulation());
  // Every pixel sees the ground: normal up, depth 5 / 20 of the far plane.
  for (int y : {0, 16, 31}) {
    for (int x : {0, 13, 31}) {
      const D3DCOLOR n = gfxtest::argbAt(renderer().getGBuffer(1)->surface, x, y);
      EXPECT_EQ(n >> 24, 255u);
      EXPECT_NEAR(int((n >> 16) & 0xFF), 128, 1) << x << "," << y;
      EXPECT_EQ((n >> 8) & 0xFF, 255u);
      EXPECT_NEAR(int(n & 0xFF), 128, 1);
      const float depth = unpackDepth(gfxtest::argbAt(renderer().getGBuffer(2)->surface, x, y));
      EXPECT_NEAR(depth, 5.0f / 20.0f, 1e-4) << x << "," << y;
      EXPECT_EQ(gfxtest::argbAt(renderer().getGBuffer(0)->surface, x, y), 0x00FFFFFFu);
    }
  }
}

TEST_F(DeferredFrame, NothingDrawnKeepsTheClearValuesAndOnlyTheClearPassRuns) {
  host.reset();
  host = std::make_unique<TestHost>(kW, kH);  // a host without geometry
  renderer().init(kW, kH);
  host->look({0, 5, 0}, {0, 0, 0}, {0, 0, 1}, D3DX_PI / 2, 20.0f);
  const uint64_t draws = host->device()->drawCount();
  const gfxtest::Rgba c = frameAt(5, 5);
  EXPECT_EQ(host->device()->drawCount() - draws, 2u);  // "tech_clear_la" only: its drawn and undrawn passes
  EXPECT_EQ(gfxtest::argbAt(renderer().getGBuffer(2)->surface, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(gfxtest::argbAt(renderer().getGBuffer(1)->surface, 5, 5), 0u);
  EXPECT_FLOAT_EQ(c.r, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 0.0f);
}

// Expected light of a point light on the ground pixel under (x, y), albedo 1, no ambient.
float pointLight(const D3DXVECTOR3& ground, const D3DXVECTOR3& light, float minR, float maxR, float intensity) {
  D3DXVECTOR3 d = light - ground;
  const float dist = D3DXVec3Length(&d);
  if (dist >= maxR) return 0.0f;
  const float att = std::min(1.0f, std::max(0.0f, (maxR - dist) / (maxR - minR)));
  return intensity * att * std::max(0.0f, d.y / dist);
}

TEST_F(DeferredFrame, PointLightLightsPixelsInsideItsRadiusOnly) {
  struct Case {
    const char* what;
    D3DXVECTOR3 pos;
    float minR, maxR;
  };
  const Case cases[] = {
      {"camera outside the volume, off centre", {1.5f, 1.0f, -1.0f}, 1.0f, 3.0f},
      {"camera inside the volume", {0.0f, 4.5f, 0.0f}, 1.0f, 6.0f},
  };
  for (const Case& c : cases) {
    LightComp* light = addLight(1, c.pos);
    light->setRadii(c.minR, c.maxR);
    light->setIntensity(2.0f);
    lights.back()->init();
    const DeferredTarget* la = renderer().getLightAccumulation();
    renderer().render(2, la);
    int lit = 0, dark = 0;
    for (int y = 0; y < int(kH); y += 3) {
      for (int x = 0; x < int(kW); x += 3) {
        const float expected = pointLight(host->groundAt(x, y), c.pos, c.minR, c.maxR, 2.0f);
        const gfxtest::Rgba got = gfxtest::halfAt(la->surface, x, y);
        EXPECT_NEAR(got.r, expected, 0.02f + expected * 0.01f) << c.what << " at " << x << "," << y;
        if (expected > 0.05f) ++lit;
        if (expected == 0.0f) ++dark;
      }
    }
    EXPECT_GT(lit, 0) << c.what;
    if (c.maxR < 5) {
      EXPECT_GT(dark, 0) << c.what;
    }
    delete lights.back();
    lights.pop_back();
  }
}

TEST_F(DeferredFrame, SwitchedOffPointLightsAndLightsOutsideTheFrustumAddNothing) {
  LightComp* light = addLight(1, {0, 1, 0});
  lights.back()->init();
  renderer().setPointLightsEnabled(false);
  EXPECT_FLOAT_EQ(frameAt(16, 16).r, 0.0f);
  renderer().restoreDefaults();
  EXPECT_GT(frameAt(16, 16).r, 0.5f);
  light->setPosition(Vector3(0, 40, 0));  // behind the camera
  EXPECT_FLOAT_EQ(frameAt(16, 16).r, 0.0f);
}

TEST_F(DeferredFrame, ShadowingBoxDarkensTheReceivingPixelsOfADirectionalLight) {
  LightComp* sun = addLight(0, {0, 0, 0});
  Vector3 dir(0.3f, -1.0f, 0.2f);
  sun->setDirection(dir);
  sun->setShadowCaster(true);
  ShadowSplit* split = sun->addShadowSplit();
  split->init(sun, 0.0f, 1.0f);
  lights.back()->init();
  split->updateFor(host->camera(), 0);

  // The render manager's shadow pass, reduced to one split and one caster.
  Device* dev = host->device();
  Texture* atlas = nullptr;
  Surface* atlasDepth = nullptr;
  ASSERT_EQ(dev->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &atlas), D3D_OK);
  ASSERT_EQ(dev->CreateDepthStencilSurface(128, 128, D3DFMT_D24S8, 0, 0, TRUE, &atlasDepth), D3D_OK);
  Surface *oldRt = nullptr, *oldDepth = nullptr;
  dev->GetRenderTarget(0, &oldRt);
  dev->GetDepthStencilSurface(&oldDepth);
  dev->SetRenderTarget(0, atlas->surfaceAt(0, 0));
  dev->SetDepthStencilSurface(atlasDepth);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
  Effect* fx = host->effect();
  fx->SetMatrix("view_proj", &split->getCamera()->viewProjection);
  ASSERT_EQ(fx->SetTechnique("tech_shadow_gen"), D3D_OK);
  UINT passes = 0;
  fx->Begin(&passes, 0);
  fx->BeginPass(0);
  const D3DXVECTOR3 boxCentre(0.0f, 2.0f, 0.0f);
  host->drawTriangles(boxTriangles(boxCentre, 0.6f));
  fx->EndPass();
  fx->End();
  dev->SetRenderTarget(0, oldRt);
  dev->SetDepthStencilSurface(oldDepth);
  oldRt->Release();
  oldDepth->Release();
  host->refreshCameraParams();
  host->shadowAtlas = atlas;

  const DeferredTarget* la = renderer().getLightAccumulation();
  renderer().render(2, la);
  // Where the box's centre falls on the ground along the light, and a far corner.
  dir.normalize();
  const D3DXVECTOR3 shadowCentre = boxCentre + D3DXVECTOR3(dir.x, dir.y, dir.z) * (2.0f / -dir.y);
  int sx = -1, sy = -1, best = 1 << 30;
  for (int y = 0; y < int(kH); ++y)
    for (int x = 0; x < int(kW); ++x) {
      const D3DXVECTOR3 g = host->groundAt(x, y) - shadowCentre;
      const int d = int(1000 * (std::fabs(g.x) + std::fabs(g.z)));
      if (d < best) best = d, sx = x, sy = y;
    }
  const float litValue = -dir.y;  // albedo 1, n.l with n = up
  EXPECT_NEAR(gfxtest::halfAt(la->surface, sx, sy).r, 0.0f, 1e-3) << "shadow at " << sx << "," << sy;
  const int fx0 = sx < 16 ? 30 : 1, fy0 = sy < 16 ? 30 : 1;
  EXPECT_NEAR(gfxtest::halfAt(la->surface, fx0, fy0).r, litValue, 0.01f);
  host->shadowAtlas = nullptr;
  atlas->Release();
  atlasDepth->Release();
}

// The sample level's lights (data/scenes/scene0/scene0_lights.xml) over boxes in front of, inside
// and behind their volumes, with ambient and specular on: shading only the pixels inside each
// volume and adding the sun in the ambient pass must give the image of every light drawn on
// its own over its whole screen area.
TEST_F(DeferredFrame, RejectingLightingGivesTheImageOfUnrejectedLighting) {
  DefferedRenderProperties& p = renderer().getProperties();
  p.ambient_intensity = 0.3f;
  p.specular_itensity = 0.5f;
  p.specular_power = 16.0f;
  p.minSunLight = 0.2f;
  LightComp* sun = addLight(0, {84.4357f, 378.615f, 434.22f});
  sun->setDirection(Vector3(-0.747944f, -0.539477f, 0.386708f));
  sun->setColor(1.0f, 0.95f, 0.85f);
  lights.back()->init();
  struct Lamp {
    D3DXVECTOR3 pos, colour;
    float intensity, minR, maxR;
  };
  const Lamp lamps[] = {{{-3, 2.5f, 2.5f}, {1, 0.55f, 0.2f}, 2.5f, 1, 7},
                        {{4.5f, 1.5f, 3}, {0.25f, 0.5f, 1}, 2.5f, 1, 6},
                        {{0, 1.5f, -4}, {0.3f, 1, 0.35f}, 2.0f, 1, 6}};
  for (const Lamp& l : lamps) {
    LightComp* light = addLight(1, l.pos);
    light->setColor(l.colour.x, l.colour.y, l.colour.z);
    light->setIntensity(l.intensity);
    light->setRadii(l.minR, l.maxR);
    lights.back()->init();
  }
  host->addStage1(boxTriangles({-3, 1, 2}, 1.0f), {0.8f, 0.7f, 0.6f});    // inside the warm lamp
  host->addStage1(boxTriangles({2, 3, 9}, 0.8f), {0.5f, 0.9f, 0.5f});     // in front of the lamps
  host->addStage1(boxTriangles({0, 2, -13}, 2.0f), {0.9f, 0.9f, 0.9f});   // behind the green lamp
  // Layers lit over stage 1: one in the warm lamp, one partly hidden behind a stage-1 box.
  host->addLayer(0, boxTriangles({-1.5f, 0.8f, 3.5f}, 0.8f), {0.9f, 0.2f, 0.2f});
  host->addLayer(3, boxTriangles({2.5f, 2.5f, 7.5f}, 1.2f), {0.2f, 0.2f, 0.9f});
  // And a second part of that layer, apart from it: a ceiling over the first eye that reaches
  // behind it, seen only along the top of its picture (its rectangle is cut at the eye).
  host->addLayer(3, boxTriangles({0, 18, 10}, 10.0f), {0.7f, 0.7f, 0.8f});
  struct View {
    const char* what;
    D3DXVECTOR3 eye, target;
  };
  // Equal images also show that a layer's light pass may skip the pixels the layer did not draw.
  const View views[] = {{"from outside every lamp", {0, 6, 14}, {0, 0, -2}},
                        {"from inside the warm lamp", {-3, 3, 6}, {2, 0, -4}}};
  for (const View& v : views) {
    host->look(v.eye, v.target, {0, 1, 0}, D3DX_PI / 3, 60.0f);
    const DeferredTarget* la = renderer().getLightAccumulation();
    std::vector<gfxtest::Rgba> reference;
    renderer().setLightRejection(false);
    renderer().render(2, la);
    for (int y = 0; y < int(kH); ++y)
      for (int x = 0; x < int(kW); ++x) reference.push_back(gfxtest::halfAt(la->surface, x, y));
    renderer().setLightRejection(true);
    renderer().render(2, la);
    int lampLit = 0;
    for (int y = 0; y < int(kH); ++y)
      for (int x = 0; x < int(kW); ++x) {
        const gfxtest::Rgba want = reference[size_t(y) * kW + size_t(x)], got = gfxtest::halfAt(la->surface, x, y);
        const float tolerance = 0.004f + 0.004f * std::max({want.r, want.g, want.b});
        EXPECT_NEAR(got.r, want.r, tolerance) << v.what << " at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << v.what << " at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << v.what << " at " << x << "," << y;
        EXPECT_EQ(got.a, want.a) << v.what << " at " << x << "," << y;
        if (want.b > want.r + 0.1f || want.g > want.r + 0.1f) ++lampLit;  // the cold or green lamp shows
      }
    EXPECT_GT(lampLit, 10) << v.what;
  }
}

TEST_F(DeferredFrame, NonEmptyLayersEachAddAGBufferAndALightPass) {
  host->layerCounts[0] = 2;
  host->layerCounts[3] = 1;
  const uint64_t g = renderer().gBufferPassCount(), l = renderer().lightPassCount();
  frameAt(0, 0);
  EXPECT_EQ(renderer().gBufferPassCount() - g, 3u);
  EXPECT_EQ(renderer().lightPassCount() - l, 3u);
  EXPECT_EQ(host->layerDraws[0], 1);
  EXPECT_EQ(host->layerDraws[3], 1);
  EXPECT_EQ(host->layerDraws[1] + host->layerDraws[2] + host->layerDraws[4], 0);
  EXPECT_EQ(host->filter, 2);
}

TEST_F(DeferredFrame, WithoutATargetTheLitImageIsDrawnToTheBoundTarget) {
  LightComp* sun = addLight(0, {0, 0, 0});
  sun->setDirection(Vector3(0, -1, 0.001f));
  lights.back()->init();
  Surface* back = nullptr;
  host->device()->GetRenderTarget(0, &back);
  host->device()->ColorFill(back, nullptr, 0xFF0000FF);
  renderer().render(2, nullptr);
  EXPECT_EQ(gfxtest::argbAt(back, 16, 16) & 0x00FFFFFF, 0x00FFFFFFu);
  back->Release();
}

TEST(DeferredProperties, FileWithOnlySpecularPowerKeepsTheOtherValuesAndSaveRoundTrips) {
  char dir[] = "/tmp/nerith_props_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/props.xml";
  std::ofstream(path) << "<deferred_render_properties><properties specular_power=\"42\"/></deferred_render_properties>";
  DefferedRenderProperties p;
  ASSERT_TRUE(p.load(path));
  EXPECT_FLOAT_EQ(p.specular_power, 42.0f);
  EXPECT_FLOAT_EQ(p.specular_itensity, 5.2f);
  EXPECT_FLOAT_EQ(p.ambient_intensity, 0.25f);
  EXPECT_FLOAT_EQ(p.minSunLight, 0.0f);
  EXPECT_FLOAT_EQ(p.maxSunLight, 1.0f);
  p.specular_itensity = 1.25f;
  p.minSunLight = 0.3f;
  p.save("");
  DefferedRenderProperties q;
  ASSERT_TRUE(q.load(path));
  EXPECT_FLOAT_EQ(q.specular_itensity, 1.25f);
  EXPECT_FLOAT_EQ(q.specular_power, 42.0f);
  EXPECT_FLOAT_EQ(q.minSunLight, 0.3f);
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
