// Settings files of the post-processing chain: defaults for missing attributes, the
// spellings the files use, and saves that read back to the same values. Also the blur
// kernel and the anti-aliasing tables, which are computed on the processor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "game/core/GameTimer.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/DisplacementMap.h"
#include "game/postprocess/FXAA.h"
#include "game/postprocess/Fog.h"
#include "game/postprocess/GODRaysRenderProperties.h"
#include "game/postprocess/HDRProperties.h"
#include "game/postprocess/RadialBlur.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/postprocess/BlackFadein.h"
#include "game/postprocess/CinematicPostProcess.h"
#include "game/postprocess/FinalWhiteFadein.h"
#include "game/postprocess/SmaaTables.h"

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nerith_postfx_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  // Writes <render><properties ATTRS /></render> and returns its path.
  std::string file(const std::string& name, const std::string& attributes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "<render>\n  <properties " << attributes << " />\n</render>\n";
    return path;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

TEST_F(Settings, FogMissingAttributesGoBackToTheirDefaultsOnEveryLoad) {
  Fog fog;
  fog.fog_intensity_y = 0.7f;
  fog.fog_color[0] = 0.9f;
  ASSERT_TRUE(fog.load(file("fog.xml", "fog_intensity=\"0.5\"")));
  EXPECT_FLOAT_EQ(fog.fog_intensity, 0.5f);
  EXPECT_FLOAT_EQ(fog.fog_intensity_y, 0.02f);
  EXPECT_FLOAT_EQ(fog.fog_color[0], 146.0f / 255.0f);
  EXPECT_FLOAT_EQ(fog.fog_color_y[2], 147.0f / 255.0f);
  EXPECT_FLOAT_EQ(fog.start_fog_ypos, 0.0f);
}

TEST_F(Settings, FogsOfTwoStemsRegisterUnderTheirStems) {
  Fog a, b;
  b.setName("fog_settings_test_other");
  a.load();
  b.load();
  EXPECT_EQ(PropertiesRegistry::get().get("fog"), &a);
  EXPECT_EQ(PropertiesRegistry::get().get("fog_settings_test_other"), &b);
  EXPECT_TRUE(a.isFogLoaded() && b.isFogLoaded());
  EXPECT_FALSE(b.isLoaded());  // its file does not exist: the defaults stay
  EXPECT_FLOAT_EQ(b.fog_intensity, 0.02f);
}

TEST_F(Settings, HdrAndGodRayRecordsReadTheirAttributesAsTheFilesSpellThem) {
  struct Case {
    const char* attributes;
    float bloomFactor, minLuminance;
    bool enableUpdateLuminance;
  };
  // bloomFactor goes back to 1 when missing; the luminance bounds keep what they held.
  const Case cases[] = {
      {"middleGray=\"0.2\"", 1.0f, 0.3f, true},
      {"bloomFactor=\"2.5\" minLuminance=\"0.1\"", 2.5f, 0.1f, true},
      {"enableUpdateLuminance=\"0\"", 1.0f, 0.3f, false},
      {"enableUpdateLuminance=\"maybe\"", 1.0f, 0.3f, false},
      {"enableUpdateLuminance=\"Yes\" bloomFactor=\"x\"", 0.0f, 0.3f, true},
  };
  for (const Case& c : cases) {
    HDRProperties hdr;
    hdr.bloomFactor = 7.0f;
    hdr.minLuminance = 0.3f;
    ASSERT_TRUE(hdr.load(file("hdr.xml", c.attributes))) << c.attributes;
    EXPECT_FLOAT_EQ(hdr.bloomFactor, c.bloomFactor) << c.attributes;
    EXPECT_FLOAT_EQ(hdr.minLuminance, c.minLuminance) << c.attributes;
    EXPECT_EQ(hdr.enableUpdateLuminance, c.enableUpdateLuminance) << c.attributes;
  }
  struct SunCase {
    const char* attributes;
    bool debugSun;
    float density;
  };
  const SunCase suns[] = {{"debug_sun=\"0.5\"", true, 3.0f}, {"debug_sun=\"0\" density=\"2\"", false, 2.0f}};
  for (const SunCase& c : suns) {
    GODRaysRenderProperties rays;
    rays.density = 3.0f;  // kept when missing
    ASSERT_TRUE(rays.load(file("god_rays.xml", c.attributes)));
    EXPECT_EQ(rays.debug_sun, c.debugSun) << c.attributes;
    EXPECT_FLOAT_EQ(rays.density, c.density) << c.attributes;
  }
}

TEST_F(Settings, SavedFilesReadBackToTheSameValues) {
  Fog fog;
  fog.fog_color_y[1] = 0.123456789f;
  fog.start_fog_ypos = -2.5f;
  fog.save(path("fog_out.xml"));
  Fog fogBack;
  ASSERT_TRUE(fogBack.load(path("fog_out.xml")));
  EXPECT_EQ(fogBack.fog_color_y[1], fog.fog_color_y[1]);
  EXPECT_EQ(fogBack.start_fog_ypos, -2.5f);

  HDRProperties hdr;
  hdr.logReference = 123.25f;
  hdr.enableUpdateLuminance = false;
  ASSERT_TRUE(hdr.save(path("hdr_out.xml")));
  HDRProperties hdrBack;
  ASSERT_TRUE(hdrBack.load(path("hdr_out.xml")));
  EXPECT_EQ(hdrBack.logReference, 123.25f);
  EXPECT_FALSE(hdrBack.enableUpdateLuminance);

  GODRaysRenderProperties rays;
  rays.light_color[2] = 0.75f;
  rays.debug_sun = true;
  ASSERT_TRUE(rays.save(path("rays_out.xml")));
  GODRaysRenderProperties raysBack;
  ASSERT_TRUE(raysBack.load(path("rays_out.xml")));
  EXPECT_EQ(raysBack.light_color[2], 0.75f);
  EXPECT_TRUE(raysBack.debug_sun);

  RenderTextureUtils utils;
  utils.gaussianParams.kernelSize = 9;
  utils.bilateral.closenessScale = 250.0f;
  utils.texel4x4.texelOffsetY = 0.25f;
  utils.save(path("utils_out.xml"));
  RenderTextureUtils utilsBack;
  ASSERT_TRUE(utilsBack.load(path("utils_out.xml")));
  EXPECT_EQ(utilsBack.gaussianParams.kernelSize, 9);
  EXPECT_EQ(utilsBack.bilateral.closenessScale, 250.0f);
  EXPECT_EQ(utilsBack.texel4x4.texelOffsetY, 0.25f);

  DisplacementMap ring;
  ring.duration = 0.8f;
  ring.radious.orVal = 0.6f;
  ring.strenght.strengths[3] = {0.9f, 0.4f};
  ring.save(path("ring_out.xml"));
  DisplacementMap ringBack;
  ASSERT_TRUE(ringBack.load(path("ring_out.xml")));
  EXPECT_EQ(ringBack.duration, 0.8f);
  EXPECT_EQ(ringBack.radious.orVal, 0.6f);
  EXPECT_EQ(ringBack.strenght.strengths[3].time, 0.9f);
  EXPECT_EQ(ringBack.strenght.strengths[3].strength, 0.4f);

  // A save goes through a temporary file: no partial file is left beside the result.
  std::ifstream leftover(path("fog_out.xml.tmp"));
  EXPECT_FALSE(leftover.good());
}

TEST_F(Settings, UtilsFileOneTechniqueNamesBothBlursAndOffsetsDefaultToHalfATexel) {
  RenderTextureUtils u;
  EXPECT_EQ(u.texel2x2.texelOffsetX, 0.0f);
  ASSERT_TRUE(u.load(file("utils.xml", "rho=\"3\" technique=\"tech_custom_blur\" blur_kernel_size=\"5\"")));
  EXPECT_EQ(u.gaussianParams.technique, "tech_custom_blur");
  EXPECT_EQ(u.bilateral.technique, "tech_custom_blur");
  EXPECT_EQ(u.gaussianParams.rho, 3.0f);
  EXPECT_EQ(u.gaussianParams.kernelSize, 5);
  EXPECT_EQ(u.bilateral.closenessScale, 1000.0f);
  EXPECT_EQ(u.texel2x2.texelOffsetX, 0.5f);
  EXPECT_EQ(u.texel4x4.texelOffsetY, 0.5f);
}

TEST_F(Settings, FadesTakeTheirDurationFromTheFileOrOneSecond) {
  CinematicPostProcess never;
  never.start(0.0f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(never.fader.duration, 1.6f);  // never loaded: its own 1.6 s
  CinematicPostProcess loaded;
  ASSERT_TRUE(loaded.load(file("cine.xml", "strenght.orVal=\"0.5\"")));
  EXPECT_FLOAT_EQ(loaded.duration, 1.0f);  // missing in the file: 1 s, not the constructor's value
  loaded.start(0.0f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(loaded.fader.duration, 1.0f);
  loaded.start(10.0f, nullptr, nullptr);  // the cinematic look takes a given duration
  EXPECT_FLOAT_EQ(loaded.fader.duration, 10.0f);
  EXPECT_FLOAT_EQ(loaded.strenght.orVal, 0.5f);

  BlackFadein black;
  ASSERT_TRUE(black.load(file("black.xml", "duration=\"2\"")));
  EXPECT_EQ(black.color[0], 0.0f);
  black.start(3.0f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(black.fader.duration, 2.0f);
  EXPECT_EQ(black.fader.value, 0.0f);

  FXAA fxaa;
  ASSERT_TRUE(fxaa.load(file("fxaa.xml", "skipAcceleartion=\"2.9\"")));
  EXPECT_EQ(fxaa.skipAcceleartion, 2);
  EXPECT_FLOAT_EQ(fxaa.searchThreshold, 0.25f);
}

TEST(TimedEffects, RadialBlurPeaksAtFifteenHundredthsOfItsTimeAndTheRingFollowsTheTimeScale) {
  RadialBlur blur;
  blur.rad_blur_fade.reset();
  const float times[] = {0.0f, 0.075f, 0.15f, 0.5f, 0.999f};
  const float strengths[] = {0.0f, 0.5f, 1.0f, 0.5882353f, 0.0011765f};
  for (int i = 0; i < 5; ++i) {
    blur.rad_blur_fade.evaluate(times[i]);
    EXPECT_NEAR(blur.rad_blur_fade.value, strengths[i], 1e-4f) << times[i];
  }
  DisplacementMap ring;
  ring.scaleFactorDefault = 1.0f;
  ring.scaleFactorSlowMotion = 3.0f;
  GameTimer::get().timeScale = 0.25f;
  EXPECT_EQ(ring.scaleFactor(), 3.0f);
  GameTimer::get().timeScale = 1.0f;
  EXPECT_EQ(ring.scaleFactor(), 1.0f);
}

TEST(BlurKernel, TapsSitAtOddDistancesAndWeightsSumToTheMultiplierForOddSizes) {
  struct Case {
    int kernelSize;
    float multiplier;
    bool sumsToMultiplier;
    int taps;  // taps the pass reads
  };
  const Case cases[] = {{7, 1.0f, true, 7}, {1, 0.8f, true, 1}, {15, 2.0f, true, 15},
                        {6, 1.0f, false, 6}, {40, 1.0f, true, 15}};
  for (const Case& c : cases) {
    BlurParams p;
    p.kernelSize = c.kernelSize;
    p.multiplier = c.multiplier;
    BlurKernel k;
    RenderTextureUtils::computeKernel(100.0f, 50.0f, 1.0f, 0.0f, p, &k);
    EXPECT_EQ(RenderTextureUtils::clampedKernelSize(c.kernelSize), c.taps);
    float sum = 0;
    for (int i = 0; i < c.taps; ++i) sum += k.weights[i];
    if (c.sumsToMultiplier) {
      EXPECT_NEAR(sum, c.multiplier, 1e-5f) << c.kernelSize;
    } else {
      EXPECT_LT(sum, c.multiplier - 0.01f) << c.kernelSize;
    }
    if (c.taps == 1) {
      EXPECT_FLOAT_EQ(k.weights[0], c.multiplier);
    }
  }
  BlurParams seven;
  BlurKernel k;
  RenderTextureUtils::computeKernel(100.0f, 50.0f, 1.0f, 0.0f, seven, &k);
  const float texels[7] = {0, 1, -1, 3, -3, 5, -5};
  for (int i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(k.offsets[i][0] * 100.0f, texels[i]) << i;
    EXPECT_EQ(k.offsets[i][1], 0.0f);
  }
}

TEST(SmaaTables, SearchTableHoldsPairLengthsAndAreasFollowTheLineShape) {
  const std::vector<uint8_t> search = SmaaTables::searchTable();
  ASSERT_EQ(search.size(), size_t(66 * 33));
  EXPECT_EQ(std::set<uint8_t>(search.begin(), search.end()), (std::set<uint8_t>{0, 1, 2}));
  // Line channel 0.75 near + 0.25 far at column round(v * 32), crossing channel at row round(v * 32).
  struct Case {
    int col, row;
    int left, right;  // lengths searching backwards and forwards
  };
  const Case cases[] = {
      {32, 0, 2, 2},   // both on the line, no crossing
      {24, 0, 1, 1},   // near only
      {8, 0, 0, 0},    // far only: the line stopped before the near texel
      {32, 24, 1, 0},  // crossing at the near texel
      {32, 8, 2, 1},   // crossing at the far texel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search[size_t(c.row) * 66 + size_t(c.col)], c.left) << c.col << "," << c.row;
    EXPECT_EQ(search[size_t(c.row) * 66 + 33 + size_t(c.col)], c.right) << c.col << "," << c.row;
  }

  const std::vector<uint8_t> area = SmaaTables::areaTable();
  ASSERT_EQ(area.size(), size_t(160 * 560 * 2));
  float own = 0, other = 0;
  SmaaTables::area(0, 0, 1, 2, &own, &other);  // one-pixel step of a 45-degree edge
  EXPECT_NEAR(own, 0.125f, 1e-3f);
  EXPECT_NEAR(other, 0.125f, 1e-3f);
  SmaaTables::area(3, 4, 0, 0, &own, &other);  // no crossing at either end: a straight edge
  EXPECT_EQ(own + other, 0.0f);
  float mirrorOwn = 0, mirrorOther = 0;
  SmaaTables::area(1, 6, 1, 0, &own, &other);
  SmaaTables::area(6, 1, 0, 1, &mirrorOwn, &mirrorOther);
  EXPECT_NEAR(own, mirrorOwn, 1e-4f);
  EXPECT_GT(own, 0.0f);
  EXPECT_EQ(other, 0.0f);
  // Texel (start code 1 * 16 + sqrt 0, end code 2 * 16 + sqrt 0) holds the 45-degree step.
  const size_t texel = (size_t(2 * 16) * 160 + size_t(1 * 16)) * 2;
  EXPECT_EQ(area[texel], 32);
  EXPECT_EQ(area[texel + 1], 32);

  // A diagonal run that stops at both ends is the 45-degree staircase: an eighth each way,
  // wherever the pixel sits in it (texel 80 + d1, d2 of the code-0 block).
  SmaaTables::diagonalArea(2, 5, 0, 0, &own, &other);
  EXPECT_NEAR(own, 0.125f, 1e-3f);
  EXPECT_NEAR(other, 0.125f, 1e-3f);
  EXPECT_EQ(area[(size_t(5) * 160 + 82) * 2], 32);
  // Three steps that flatten at both ends lie on a line of slope 3/4 through the middles of
  // the flat pairs: the middle step's line falls from half a pixel below its top-left corner
  // to a quarter above its top-right one.
  SmaaTables::diagonalArea(1, 1, 2, 2, &own, &other);
  EXPECT_NEAR(own, 1.0f / 6.0f, 2e-3f);
  EXPECT_NEAR(other, 1.0f / 24.0f, 2e-3f);
}

}  // namespace
