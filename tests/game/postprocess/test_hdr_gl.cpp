// The HDR stage on real Mesa pixels: tone mapping against the film curve's formula,
// adaptation over frames, bloom of bright and dim spots, ambient occlusion in a corner,
// the sun's shadow laid over the lit frame and kept on its side of a depth edge, depth of
// field, god rays behind an occluder, and the stage's passes as a recording.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/render/RenderManager.h"
#include "tests/game/postprocess/PostFixture.h"

namespace {

// The technique names of the stage, to name the handles a recording sees.
const char* const kTechniques[] = {
    "tech_generate_shadow_scene", "tech_bilateral_blur", "tech_pre_forward_filter_final_pass", "tech_blur4x4",
    "tech_blur2x2", "tech_dof_generate", "tech_gaussian_blur", "tech_DOF", "tech_dof_blend_over",
    "tech_BrightPassFilter", "tech_scale2x",
    "tech_merge_bloom_layer", "techSampleAvgLum", "tech_ResampleAvgLum", "tech_ResampleAvgLumExp",
    "tech_CalculateAdaptedLum", "tech_light_scattering_gen_mask", "tech_light_scattering_gen_godrays",
    "tech_FinalScenePass"};

struct Pass {
  std::string name;
  int w, h;
  Surface* bound;
};

// The render manager's forward steps, one per phase, noted in the recording with the target
// they would draw into.
std::vector<Pass>* g_forwardLog = nullptr;
template <int Phase>
void noteForwardStep() {
  if (g_forwardLog == nullptr) return;
  Surface* bound = nullptr;
  d3dDevice->GetRenderTarget(0, &bound);
  if (bound) bound->Release();
  g_forwardLog->push_back({"forward " + std::to_string(Phase), 0, 0, bound});
}

// The shipped film curve: the log-encoded exposure back to linear light, kept up to 0.6,
// highlights rolled off towards 1; 256 entries of 8 bits, read with linear filtering.
float filmCurve(float code) {
  auto entry = [](int i) {
    const float linear = 0.18f * std::pow(10.0f, (float(i) / 255.0f * 1023.0f - 444.0f) * 0.002f / 0.45f);
    const float v = linear <= 0.6f ? linear : 0.6f + 0.4f * (1.0f - std::exp(-(linear - 0.6f) / 0.4f));
    return float(int(std::fmin(255.0f, std::fmax(0.0f, v * 255.0f + 0.5f)))) / 255.0f;
  };
  const float pos = std::clamp(code, 0.0f, 1.0f) * 255.0f;
  const int i = std::min(int(pos), 254);
  return entry(i) + (entry(i + 1) - entry(i)) * (pos - float(i));
}

class HdrGL : public PostGL {
 protected:
  void SetUp() override {
    PostGL::SetUp();
    // The 64 x 64 luminance target is larger than this small screen's depth buffer, and no
    // pass of the stage tests depth: drawing without one keeps every target whole.
    dev->SetDepthStencilSurface(nullptr);
    Config::get().graphicQuality = 0;
    GameTimer::get().delta = 0.0f;
    RenderTextureUtils::get().load();
    chain = &PostProcessManager::get().getHdrChain();
    chain->init();
    // Nothing drawn anywhere (the sky) unless a test lays its own G-buffer.
    setTexture("texture_world_pos_gbuffer", picture([](int, int) { return 0xFFFFFFFFu; }));
    setTexture("texture_normal_gbuffer", picture([](int, int) { return 0u; }));
    setFloat("camera_zfar", 100.0f);
    D3DXMatrixIdentity(&identity);
    fx->SetMatrix(fx->GetParameterByName(nullptr, "view"), &identity);
    setFloats("camera_pos", {0, 0, 0});
    // The sky lies at the far plane: out of focus unless a test says otherwise.
    chain->getDof().minDistance = 1e6f;
    chain->getDof().maxDistance = 2e6f;
  }
  void TearDown() override {
    setPassObserver(nullptr, nullptr);
    g_forwardLog = nullptr;
    PostGL::TearDown();
  }
  // Fills an HDR target with one colour (values above 1 kept): the fade pass at full opacity.
  RenderTexture* constant(float r, float g, float b) {
    RenderTexture* t = target(D3DFMT_A16B16G16R16F);
    setFloats("fade_color", {r, g, b, 1.0f});
    setTexture("texture_diffuse", t);
    fx->CommitChanges();
    drawIntoTarget(fx, fx->GetTechniqueByName("tech_color_fadein"), t);
    return t;
  }
  float adapted() { return gfxtest::halfAt(chain->getAdaptedCurrent()->surface, 0, 0).r; }
  // A camera at the origin looking down -z, 90 degrees high, twice as wide: view = identity.
  void lookDownMinusZ(float zfar) {
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovRH(&proj, 1.5707964f, 2.0f, 0.1f, zfar);
    fx->SetMatrix(fx->GetParameterByName(nullptr, "view_proj"), &proj);
    setFloats("ray_dir_ctes", {2.0f, 1.0f});
    setFloat("camera_zfar", zfar);
  }
  // The view ray through pixel (x, y) of that camera (z = -1) on a w x h screen.
  static void ray(int x, int y, float* rx, float* ry, int w = kW, int h = kH) {
    *rx = ((float(x) + 0.5f) / float(w) * 2.0f - 1.0f) * 2.0f;
    *ry = 1.0f - (float(y) + 0.5f) / float(h) * 2.0f;
  }
  // A depth fraction packed as the G-buffer keeps it (four 8-bit channels, r first).
  static uint32_t packDepth(float d) {
    float enc[4];
    const float scale[4] = {1.0f, 255.0f, 65025.0f, 16581375.0f};
    for (int i = 0; i < 4; ++i) enc[i] = d * scale[i] - std::floor(d * scale[i]);
    for (int i = 0; i < 3; ++i) enc[i] -= enc[i + 1] / 255.0f;
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(enc[3]) << 24 | byte(enc[0]) << 16 | byte(enc[1]) << 8 | byte(enc[2]);
  }

  HdrPostProcessChain* chain = nullptr;
  D3DXMATRIX identity;
};

TEST_F(HdrGL, AConstantPictureToneMapsToTheFilmCurveOfItsExposure) {
  // Without the luminance update the exposure stays at the 0.5333 the adaptation starts from.
  chain->getHdrProperties().enableUpdateLuminance = false;
  const HDRProperties& p = chain->getHdrProperties();
  for (float value : {0.02f, 0.18f, 0.6f, 3.0f}) {
    RenderTexture* out = target(D3DFMT_A16B16G16R16F);
    ASSERT_TRUE(chain->run(constant(value, value * 0.5f, value), out));
    const float start = adapted();
    EXPECT_NEAR(start, 136.0f / 255.0f, 1e-3f);
    const float exposed = value * p.scaleLum * p.middleGray / start;
    const float code = (p.logReference + std::log10(std::max(exposed, p.ld) / p.linReference) * p.logGamma / 0.002f) / 1023.0f;
    const float half = exposed * 0.5f;
    const float codeHalf = (p.logReference + std::log10(std::max(half, p.ld) / p.linReference) * p.logGamma / 0.002f) / 1023.0f;
    // The centre pixel: the vignette has not begun there.
    const gfxtest::Rgba c = gfxtest::halfAt(out->surface, kW / 2, kH / 2);
    EXPECT_NEAR(c.r, filmCurve(code), 4e-3f) << "input " << value;
    EXPECT_NEAR(c.g, filmCurve(codeHalf), 4e-3f) << "input " << value;
    // The corners go towards the vignette's colour (black in the shipped file).
    EXPECT_LT(gfxtest::halfAt(out->surface, 0, 0).r, c.r * 0.5f + 1e-3f);
  }
}

TEST_F(HdrGL, AdaptationStartsAtTheFirstMeasurementAndThenClosesTheGapByExpOfMinusTheTime) {
  GameTimer::get().delta = 0.25f;
  RenderTexture* scene = constant(0.3f, 0.3f, 0.3f);
  RenderTexture* out = target(D3DFMT_A16B16G16R16F);
  EXPECT_NEAR(adapted(), 136.0f / 255.0f, 1e-3f);
  // The level's first frame is exposed for what it shows, not for a middle value.
  ASSERT_TRUE(chain->run(scene, out));
  EXPECT_NEAR(adapted(), 0.3f, 2e-3f);

  // Then a brighter picture is adapted to over time.
  RenderTexture* brighter = constant(2.0f, 2.0f, 2.0f);
  float expected = adapted();
  for (int frame = 1; frame <= 6; ++frame) {
    ASSERT_TRUE(chain->run(brighter, out));
    // The measurement is the geometric mean of the picture's luminance.
    const float measured = gfxtest::halfAt(chain->getLuminance(0).surface, 0, 0).r;
    EXPECT_NEAR(measured, 2.0f, 1e-2f);
    expected = measured + (expected - measured) * std::exp(-0.25f);
    EXPECT_NEAR(adapted(), expected, 5e-3f) << "frame " << frame;
  }
  EXPECT_LT(adapted(), 1.7f);

  // A new level starts again from its own first frame.
  chain->reset();
  chain->init();
  ASSERT_TRUE(chain->run(scene, out));
  EXPECT_NEAR(adapted(), 0.3f, 2e-3f);
}

TEST_F(HdrGL, ABrightSpotBloomsAndADimOneDoesNot) {
  chain->getHdrProperties().enableUpdateLuminance = false;
  // Exposed by 20 / 0.5333, white passes the threshold of 5 and a 0.1 grey does not.
  chain->getHdrProperties().middleGray = 20.0f;
  auto spot = [this](int value) {
    return picture([value](int x, int y) { return y >= 6 && y < 10 && x >= 4 && x < 8 ? grey(value) : grey(0); });
  };
  auto run = [&](RenderTexture* scene) {
    RenderTexture* out = target(D3DFMT_A16B16G16R16F);
    EXPECT_TRUE(chain->run(scene, out));
    std::vector<float> red(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) red[size_t(y * kW + x)] = gfxtest::halfAt(out->surface, x, y).r;
    return red;
  };
  auto at = [](const std::vector<float>& p, int x, int y) { return p[size_t(y * kW + x)]; };
  const std::vector<float> black = run(spot(0)), dim = run(spot(25)), bright = run(spot(255));
  // The glow reaches out from the bright spot, fading with distance.
  EXPECT_GT(at(bright, 10, 8), at(black, 10, 8) + 0.1f);
  EXPECT_GT(at(bright, 6, 13), at(black, 6, 13) + 0.05f);
  EXPECT_GT(at(bright, 10, 8), at(bright, 28, 8));
  // Around the dim spot the picture is what it is without the spot.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (y >= 6 && y < 10 && x >= 4 && x < 8) continue;
      ASSERT_NEAR(at(dim, x, y), at(black, x, y), 2e-3f) << x << "," << y;
    }

  // Merge weights of (0, 1) leave the bright pass alone: no glow outside the spot.
  for (auto& w : chain->getBloom().weightsMerge) w[0] = 0.0f, w[1] = 1.0f;
  const std::vector<float> unmerged = run(spot(255));
  EXPECT_NEAR(at(unmerged, 12, 8), at(black, 12, 8), 2e-3f);
}

TEST_F(HdrGL, AmbientOcclusionDarkensTheInsideCornerAndLeavesTheFlatFloor) {
  // The occlusion is drawn at half the screen's size: on a screen (and G-buffer) of twice the
  // fixture's size it comes out at the fixture's.
  const int w = 2 * kW, h = 2 * kH;
  Config::get().x_res = w;
  Config::get().y_res = h;
  chain->getSsao().reset();
  chain->getSsao().init();
  // A floor at y = -1 meeting a wall at z = -4 (rows 8 to 10 of the result hold the corner).
  lookDownMinusZ(20.0f);
  RenderTexture* gDepth = picture(
      [&](int x, int y) {
        float rx, ry;
        ray(x, y, &rx, &ry, w, h);
        const float floorT = ry < 0.0f ? -1.0f / ry : 1e9f;
        return packDepth(std::min(floorT, 4.0f) / 20.0f);
      },
      w, h);
  RenderTexture* gNormal = picture(
      [&](int x, int y) {
        float rx, ry;
        ray(x, y, &rx, &ry, w, h);
        const bool floor = ry < 0.0f && -1.0f / ry < 4.0f;
        return floor ? 0xFF80FF80u : 0xFF8080FFu;  // (0, 1, 0) or (0, 0, 1), packed
      },
      w, h);
  setTexture("texture_world_pos_gbuffer", gDepth);
  setTexture("texture_normal_gbuffer", gNormal);
  SSAO& ssao = chain->getSsao();
  // A fixed hemisphere kernel (a spiral, gathering towards the centre as generated ones do),
  // so the picture does not depend on the random stream.
  ssao.kernelSize = ssao.lastKernelSize = 24.0f;
  for (int i = 0; i < 24; ++i) {
    const float z = 0.1f + 0.9f * (float(i) + 0.5f) / 24.0f, r = std::sqrt(1.0f - z * z), a = 2.3999632f * float(i);
    const float s = float(i) / 24.0f, scale = 0.1f + 0.9f * s * s;
    ssao.kernel[i][0] = r * std::cos(a) * scale;
    ssao.kernel[i][1] = r * std::sin(a) * scale;
    ssao.kernel[i][2] = z * scale;
    ssao.kernelWeights[i] = 1.0f - scale;
  }
  RenderTexture* result = ssao.generate();
  ASSERT_EQ(result->width, kW);
  auto ao = [&](int y) {
    int sum = 0;
    for (int x = 12; x < 20; ++x) sum += int((gfxtest::argbAt(result->surface, x, y) >> 16) & 0xFF);
    return float(sum) / (8.0f * 255.0f);
  };
  EXPECT_GT(ao(15), 0.9f) << "the open floor is occluded";
  EXPECT_GT(ao(2), 0.9f) << "the open wall is occluded";
  EXPECT_LT(ao(10), ao(15) - 0.1f) << "the corner is not darker than the floor";
  EXPECT_LT(std::min(ao(8), ao(9)), ao(2) - 0.1f) << "the wall at the corner is not darker than the open wall";
}

TEST_F(HdrGL, TheSunsShadowDarkensTheComposedPictureAndTheLitSideStays) {
  // A wall ten units ahead fills the screen and takes shadows; in the shadow atlas something
  // stands between it and the sun over its left half.
  lookDownMinusZ(100.0f);
  setFloats("inv_screen_resolution", {1.0f / kW, 1.0f / kH});
  setTexture("texture_world_pos_gbuffer", picture([](int, int) { return packDepth(0.1f); }));
  setTexture("texture_normal_gbuffer", picture([](int, int) { return 0xFF8080FFu; }));
  setTexture("texture_diffuse_gbuffer", picture([](int, int) { return grey(255); }));
  setTexture("texture_extra_gbuffer", picture([](int, int) { return 0xFF00FF00u; }));
  setTexture("texture_shadowzmap", picture([](int x, int) { return x < kW / 2 ? packDepth(0.0f) : 0xFFFFFFFFu; }));
  setTexture("texture_ssao", picture([](int, int) { return grey(255); }));
  setFloat("nsplits", 1.0f);
  setFloats("shadow_splits_near", {0.0f, 0.0f, 0.0f, 0.0f});
  setFloats("shadow_splits_far", {1.0f, 1.0f, 1.0f, 1.0f});
  // One split: the wall's x (-20 to 20) and y (10 to -10) to the atlas's u and v, depth 0.5.
  const D3DXMATRIX split(1.0f / 40.0f, 0, 0, 0, 0, -1.0f / 20.0f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f);
  fx->SetMatrixArray(fx->GetParameterByName(nullptr, "camera_view_proj_offset_splits"), &split, 1);
  setFloat("fog_intensity", 0.0f);
  setFloat("fog_intensity_y", 0.0f);

  Shadows& shadows = chain->getShadows();
  ASSERT_TRUE(shadows.generate());
  RenderTexture* scene = shadows.getShadowScene();
  ASSERT_EQ(scene->width, kW / 2);
  ASSERT_EQ(scene->height, kH / 2);
  auto sun = [&](int x) { return int((gfxtest::argbAt(scene->surface, x, kH / 4) >> 16) & 0xFF); };
  EXPECT_LT(sun(1), 20);
  EXPECT_GT(sun(kW / 2 - 2), 235);

  // Laid over a grey lit frame at the screen's size: the shaded side takes the shadow's tint.
  shadows.bind();
  setTexture("texture_diffuse", picture([](int, int) { return grey(200); }));
  RenderTexture* out = target(D3DFMT_A8R8G8B8);
  fx->CommitChanges();
  ASSERT_TRUE(drawIntoTarget(fx, fx->GetTechniqueByName("tech_pre_forward_filter_final_pass"), out));
  auto channel = [&](int x, int y, int shift) { return int((gfxtest::argbAt(out->surface, x, y) >> shift) & 0xFF); };
  for (int y : {2, kH / 2, kH - 3}) {
    for (int c = 0; c < 3; ++c) {
      const float tint = shadows.shadow_color[c] + (1.0f - shadows.shadow_color[c]) * shadows.min_shadow_intensity;
      const int shift = 16 - 8 * c;
      EXPECT_NEAR(channel(2, y, shift), 200.0f * tint, 3.0f) << "shaded, row " << y << " channel " << c;
      EXPECT_NEAR(channel(kW - 3, y, shift), 200, 2) << "lit, row " << y << " channel " << c;
    }
  }
  EXPECT_LT(shadows.shadow_color[0], 0.9f) << "the shipped tint darkens";
}

TEST_F(HdrGL, TheShadowSceneStaysOnItsSideOfADepthEdgeWhenLaidOverTheFullSizeFrame) {
  // Left of column 16 a wall ten units ahead in the corner of occlusion, right of it one eighty
  // units away in the open; the shadow scene is half the size, so the full-size pixels on each
  // side of the edge lie between a texel of either side.
  lookDownMinusZ(100.0f);
  setFloats("inv_screen_resolution", {1.0f / kW, 1.0f / kH});
  setTexture("texture_world_pos_gbuffer", picture([](int x, int) { return packDepth(x < kW / 2 ? 0.1f : 0.8f); }));
  setTexture("texture_normal_gbuffer", picture([](int, int) { return 0xFF8080FFu; }));
  setTexture("texture_diffuse_gbuffer", picture([](int, int) { return grey(255); }));
  setTexture("texture_extra_gbuffer", picture([](int, int) { return 0xFF000000u; }));
  setTexture("texture_ssao", picture([](int x, int) { return grey(x < kW / 2 ? 0 : 255); }));
  setFloat("nsplits", 0.0f);
  setFloat("fog_intensity", 0.0f);
  setFloat("fog_intensity_y", 0.0f);
  Shadows& shadows = chain->getShadows();
  ASSERT_TRUE(shadows.generate());
  shadows.bind();
  setTexture("texture_diffuse", picture([](int, int) { return grey(200); }));
  RenderTexture* out = target(D3DFMT_A8R8G8B8);
  fx->CommitChanges();
  ASSERT_TRUE(drawIntoTarget(fx, fx->GetTechniqueByName("tech_pre_forward_filter_final_pass"), out));
  auto red = [&](int x) { return int((gfxtest::argbAt(out->surface, x, kH / 2) >> 16) & 0xFF); };
  const float occluded = 200.0f * shadows.min_ao_intensity;
  for (int x : {kW / 2 - 2, kW / 2 - 1}) EXPECT_NEAR(red(x), occluded, 3.0f) << "near side, column " << x;
  for (int x : {kW / 2, kW / 2 + 1}) EXPECT_NEAR(red(x), 200, 3) << "far side, column " << x;
}

TEST_F(HdrGL, DepthOfFieldBlursWhatIsFarAndKeepsTheFocusSharp) {
  // Left half 5 units away, right half 90; one-pixel stripes everywhere.
  setTexture("texture_world_pos_gbuffer", picture([](int x, int) { return packDepth(x < kW / 2 ? 0.05f : 0.9f); }));
  RenderTexture* stripes = picture([](int x, int) { return grey(x % 2 ? 255 : 0); });
  RenderTexture* out = target(D3DFMT_A16B16G16R16F);
  DOF& dof = chain->getDof();
  dof.minDistance = 10.0f;
  dof.maxDistance = 50.0f;
  dof.dofFactor = 0.0f;
  dof.generate(stripes);
  EXPECT_EQ(dof.dofFactor, 1.0f);
  dof.apply(stripes, out);
  auto contrast = [&](int x0) {
    float sum = 0.0f;
    for (int x = x0; x < x0 + 8; ++x)
      sum += std::fabs(gfxtest::halfAt(out->surface, x + 1, 8).r - gfxtest::halfAt(out->surface, x, 8).r);
    return sum / 8.0f;
  };
  EXPECT_GT(contrast(3), 0.95f) << "the near half lost its stripes";
  EXPECT_LT(contrast(20), 0.15f) << "the far half kept its stripes";
}

TEST_F(HdrGL, GodRaysStreakFromTheSunAndAnOccluderCastsAGapInThem) {
  // The sun straight ahead (screen centre) with a pillar just left of it, the rest open sky.
  lookDownMinusZ(100.0f);
  setTexture("texture_world_pos_gbuffer",
             picture([](int x, int) { return x >= 11 && x < 15 ? packDepth(0.1f) : 0xFFFFFFFFu; }));
  setFloats("light_pos", {0.0f, 0.0f, -50.0f});
  setFloat("density", 1.0f);
  setFloat("weight", 0.05f);
  setFloat("decay", 1.0f);
  setFloat("exposure", 1.0f);
  setFloats("god_rays_light_color", {1.0f, 1.0f, 1.0f});
  RenderTexture* sky = picture([](int, int) { return grey(128); });
  RenderTexture* mask = target(D3DFMT_A16B16G16R16F, kW / 2, kH / 2);
  RenderTexture* rays = target(D3DFMT_A16B16G16R16F, kW / 2, kH / 2);
  setTexture("texture_scene", sky);
  fx->CommitChanges();
  drawIntoTarget(fx, fx->GetTechniqueByName("tech_light_scattering_gen_mask"), mask);
  setTexture("texture_godrays_mask", mask);
  fx->CommitChanges();
  drawIntoTarget(fx, fx->GetTechniqueByName("tech_light_scattering_gen_godrays"), rays);
  auto at = [&](int x, int y) { return gfxtest::halfAt(rays->surface, x, y).r; };
  EXPECT_EQ(gfxtest::halfAt(mask->surface, 6, 4).r, 0.0f) << "the pillar is not dark in the mask";
  EXPECT_GT(gfxtest::halfAt(mask->surface, 8, 4).r, 2.0f * gfxtest::halfAt(mask->surface, 1, 4).r) << "no sun in the mask";
  // Beyond the pillar (left) the rays are thinner than at the same distance on the open side.
  EXPECT_LT(at(1, 4), 0.7f * at(14, 4));
  EXPECT_GT(at(14, 4), 0.05f);

  // Without a main light the stage's god rays draw nothing.
  EXPECT_FALSE(chain->getGodRays().generate(sky));
}

TEST_F(HdrGL, TheStageRunsItsPassesInOrderIntoTheirTargets) {
  RenderTexture* scene = constant(0.5f, 0.5f, 0.5f);
  RenderTexture* out = target(D3DFMT_A16B16G16R16F);
  std::vector<Pass> log;
  setPassObserver(
      [](D3DXHANDLE technique, int w, int h, void* user) {
        auto* passes = static_cast<std::vector<Pass>*>(user);
        Surface* bound = nullptr;
        d3dDevice->GetRenderTarget(0, &bound);
        if (bound) bound->Release();
        std::string name = "?";
        for (const char* n : kTechniques)
          if (mainEffect->GetTechniqueByName(n) == technique) name = n;
        passes->push_back({name, w, h, bound});
      },
      &log);
  RenderManager::addForwardStep(RenderManager::kForwardBeforeDepthOfField, &noteForwardStep<0>);
  RenderManager::addForwardStep(RenderManager::kForwardAfterDepthOfField, &noteForwardStep<1>);
  RenderManager::addForwardStep(RenderManager::kForwardLast, &noteForwardStep<2>);
  g_forwardLog = &log;
  // A depth of field that has run before: its blur is laid over the picture this frame.
  chain->getDof().dofFactor = 0.0f;
  RenderTexture* adaptedBefore = chain->getAdaptedCurrent();
  ASSERT_TRUE(chain->run(scene, out));
  // 32 x 16: the shadow picture 16 x 8; the pre-forward copy at the screen's size, the
  // particles and trails drawn into it before and after the depth of field, whose blur is
  // 8 x 4; the bright pass at the first bloom level's 16 x 8, the levels 16 x 8, 8 x 4 and
  // 4 x 2; the luminance source 8 x 4.
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
      {"tech_generate_shadow_scene", {16, 8}},
      {"tech_bilateral_blur", {16, 8}}, {"tech_bilateral_blur", {16, 8}},
      {"tech_pre_forward_filter_final_pass", {32, 16}},
      {"forward 0", {0, 0}},
      {"tech_blur4x4", {8, 4}}, {"tech_dof_generate", {8, 4}}, {"tech_dof_generate", {8, 4}},
      {"tech_dof_blend_over", {32, 16}},
      {"forward 1", {0, 0}}, {"forward 2", {0, 0}},
      {"tech_BrightPassFilter", {16, 8}},
      {"tech_gaussian_blur", {16, 8}}, {"tech_gaussian_blur", {16, 8}},
      {"tech_scale2x", {16, 4}}, {"tech_scale2x", {8, 4}}, {"tech_gaussian_blur", {8, 4}}, {"tech_gaussian_blur", {8, 4}},
      {"tech_scale2x", {8, 2}}, {"tech_scale2x", {4, 2}}, {"tech_gaussian_blur", {4, 2}}, {"tech_gaussian_blur", {4, 2}},
      {"tech_merge_bloom_layer", {8, 4}}, {"tech_merge_bloom_layer", {16, 8}}, {"tech_merge_bloom_layer", {16, 8}},
      {"tech_blur4x4", {8, 4}},
      {"techSampleAvgLum", {64, 64}}, {"tech_ResampleAvgLum", {16, 16}}, {"tech_ResampleAvgLum", {4, 4}},
      {"tech_ResampleAvgLumExp", {1, 1}}, {"tech_CalculateAdaptedLum", {1, 1}},
      {"tech_FinalScenePass", {32, 16}}};
  ASSERT_EQ(log.size(), expected.size());
  auto index = [&](const std::string& name, int nth = 0) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].name == name && nth-- == 0) return i;
    return log.size();
  };
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].name, expected[i].first) << i;
    EXPECT_EQ(log[i].w, expected[i].second.first) << i << " " << log[i].name;
    EXPECT_EQ(log[i].h, expected[i].second.second) << i << " " << log[i].name;
  }
  for (const char* drawsIntoTheCopy :
       {"tech_pre_forward_filter_final_pass", "forward 0", "tech_dof_blend_over", "forward 1", "forward 2"})
    EXPECT_EQ(log[index(drawsIntoTheCopy)].bound, chain->getSceneCopy().surface) << drawsIntoTheCopy;
  EXPECT_EQ(log[index("tech_BrightPassFilter")].bound, chain->getBrightTarget().surface);
  EXPECT_EQ(log[index("tech_blur4x4", 1)].bound, chain->getLumSource().surface);
  EXPECT_EQ(log[index("techSampleAvgLum")].bound, chain->getLuminance(3).surface);
  EXPECT_EQ(log[index("tech_ResampleAvgLumExp")].bound, chain->getLuminance(0).surface);
  EXPECT_EQ(log[index("tech_FinalScenePass")].bound, out->surface);
  // The adapted pair swapped: this frame wrote the other one, last frame's is now "previous".
  EXPECT_EQ(chain->getAdaptedPrevious(), adaptedBefore);
  EXPECT_EQ(log[index("tech_CalculateAdaptedLum")].bound, chain->getAdaptedCurrent()->surface);

  // Without the luminance update nothing below the bright pass's bloom measures anything.
  chain->getHdrProperties().enableUpdateLuminance = false;
  log.clear();
  ASSERT_TRUE(chain->run(scene, out));
  EXPECT_EQ(index("techSampleAvgLum"), log.size());
  EXPECT_EQ(index("tech_CalculateAdaptedLum"), log.size());
  EXPECT_EQ(log.back().name, "tech_FinalScenePass");

  // An exhausted pool skips the passes it feeds, says so once, and the frame still ends.
  Log::resetOnce();
  RenderTextureUtils& pool = RenderTextureUtils::get();
  pool.releaseDeviceResources();  // an empty pool: the ten below are all it can hold
  std::vector<RenderTexture*> held;
  for (int i = 0; i < RenderTextureUtils::kPoolSize; ++i) held.push_back(pool.getTemporaryTarget(D3DFMT_A8R8G8B8, 1 + i, 1));
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 2; ++frame) {
    log.clear();
    ASSERT_TRUE(chain->run(scene, out));
  }
  const std::string said = testing::internal::GetCapturedStderr();
  for (RenderTexture* t : held) pool.releaseTemporaryTarget(t);
  ASSERT_EQ(pool.getInUseCount(), 0);
  EXPECT_EQ(index("tech_dof_generate"), log.size());
  EXPECT_EQ(index("tech_bilateral_blur"), log.size());
  EXPECT_EQ(log.back().name, "tech_FinalScenePass");
  EXPECT_EQ(log.back().bound, out->surface);
  const std::string blurMessage = "blur: no temporary";
  ASSERT_NE(said.find(blurMessage), std::string::npos) << said;
  EXPECT_EQ(said.find(blurMessage, said.find(blurMessage) + 1), std::string::npos) << said;
}

}  // namespace
