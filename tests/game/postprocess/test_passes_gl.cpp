// The passes on real Mesa pixels: fog against its distance formula, fades over their
// duration, Gaussian and bilateral blurs against the kernel, SMAA and FXAA on edges.
#include <cmath>
#include <memory>

#include "game/core/GameTimer.h"
#include "game/postprocess/DisplacementMap.h"
#include "game/postprocess/Fog.h"
#include "game/render/ICubeMapFog.h"
#include "game/postprocess/RadialBlur.h"
#include "game/postprocess/BlackFadein.h"
#include "game/postprocess/CinematicPostProcess.h"
#include "game/postprocess/FinalWhiteFadein.h"
#include "tests/game/postprocess/PostFixture.h"

namespace {

using PassesGL = PostGL;

float halfRed(RenderTexture* t, int x, int y) { return gfxtest::halfAt(t->surface, x, y).r; }

TEST_F(PassesGL, FogThickensWithDistanceAsExpOfDensityTimesDistance) {
  // White scene, black fog; column x lies at depth x / 255 of a 255-unit far plane, straight
  // ahead of a camera at the origin, so its distance is x units and it keeps exp(-k x) of its light.
  RenderTexture* scene = picture([](int, int) { return grey(255); });
  RenderTexture* depth = picture([](int x, int) { return 0xFF000000u | uint32_t(x * 8) << 16; });
  RenderTexture* out = target(D3DFMT_A16B16G16R16F);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  fx->SetMatrix(fx->GetParameterByName(nullptr, "view"), &identity);
  setFloats("camera_pos", {0, 0, 0});
  setFloat("camera_zfar", 255.0f);
  setFloats("ray_dir_ctes", {0, 0});
  setTexture("texture_world_pos_gbuffer", depth);
  Fog fog;
  fog.fog_color[0] = fog.fog_color[1] = fog.fog_color[2] = 0.0f;
  fog.fog_intensity = 0.02f;
  fog.fog_intensity_y = 0.0f;
  out->begin();
  ASSERT_TRUE(fog.render(scene, out));
  out->end();
  for (int x : {0, 4, 12, 31}) {
    const float dist = float(x * 8);
    EXPECT_NEAR(halfRed(out, x, 3), std::exp(-0.02f * dist), 2e-3f) << "column " << x;
  }
  EXPECT_LT(halfRed(out, 31, 3), halfRed(out, 4, 3));

  // The cube maps' fog is the same pass, read from data/render/fog.xml.
  Fog::installCubeMapFog();
  std::unique_ptr<ICubeMapFog> cubeFog = ICubeMapFog::make();
  ASSERT_NE(cubeFog, nullptr);
  cubeFog->load();
  RenderTexture* face = target(D3DFMT_A16B16G16R16F);
  face->begin();
  cubeFog->apply(*scene, *face);
  face->end();
  EXPECT_LT(halfRed(face, 31, 3), 0.99f);
  EXPECT_GT(halfRed(face, 0, 3), 0.99f);  // no distance, no fog
  ICubeMapFog::setFactory(nullptr);
}

struct FadeStep {
  float delta;      // frame seconds
  bool draws;       // whether the pass drew
  int expectedRed;  // of the picture it drew (-1: not checked)
};

TEST_F(PassesGL, AFadeToBlackReachesBlackAtItsDurationAndThenDrawsNothing) {
  RenderTexture* scene = picture([](int, int) { return grey(200); });
  BlackFadein fade;
  fade.duration = 1.0f;
  // Opacity rises linearly from 0 to 1 over the fade.
  fade.strenght.strengths[0] = {0.0f, 0.0f};
  fade.strenght.strengths[1] = {1.0f, 1.0f};
  fade.start(3.0f, nullptr, nullptr);  // a duration given to the black fade is not used
  const FadeStep steps[] = {{0.25f, true, 150}, {0.25f, true, 100}, {0.75f, true, 0}, {0.1f, false, -1}};
  for (const FadeStep& s : steps) {
    GameTimer::get().delta = s.delta;
    back.begin();
    EXPECT_EQ(fade.render(scene, nullptr), s.draws);
    back.end();
    if (s.expectedRed >= 0) {
      EXPECT_NEAR(backRed(5, 5), s.expectedRed, 2) << "after " << fade.fader.value;
    }
  }
  EXPECT_EQ(fade.fader.value, 1.0f);  // the overshooting frame lands exactly on the end
  EXPECT_TRUE(fade.isActive());       // and the fade stays ready for the next start
}

uint32_t g_clockMs = 0;
uint32_t steppedClock() { return g_clockMs; }

TEST_F(PassesGL, TheWhiteFadeInKeepsItsSecondsWhenFramesAreSlowAndAtTheUsualRate) {
  RenderTexture* scene = picture([](int, int) { return grey(100); });
  GameTimer& timer = GameTimer::get();
  struct Case {
    uint32_t msPerFrame;
    int firstFrameWithoutFade, lastFrameWithFade;  // counted from the start
  };
  // The shipped fade lasts 1.5 s: at 60 frames a second about 90 frames; at one frame a second
  // (where the smoothed delta stays near 1/60 s for dozens of frames) half a second a frame.
  const Case cases[] = {{16, 96, 88}, {1000, 3, 2}};
  for (const Case& c : cases) {
    timer.setClock(&steppedClock);
    timer.timeScale = 1.0f;
    g_clockMs = 1000;
    timer.update();
    timer.smoothedDelta = 1.0f / 60.0f;  // a game that ran at 60 frames a second so far
    FinalWhiteFadein fade;
    ASSERT_TRUE(fade.load("data/render/FinalWhiteFadein.xml"));
    ASSERT_FLOAT_EQ(fade.duration, 1.5f);
    fade.start(0.0f, nullptr, nullptr);
    int frame = 0, lastDrawn = 0;
    float gameSeconds = 0.0f;
    while (frame < 200) {
      ++frame;
      g_clockMs += c.msPerFrame;
      timer.update();
      gameSeconds += timer.delta;
      back.begin();
      const bool drew = fade.render(scene, nullptr);
      back.end();
      if (!drew) break;
      lastDrawn = frame;
    }
    EXPECT_GE(lastDrawn, c.lastFrameWithFade) << c.msPerFrame << " ms a frame";
    EXPECT_LE(frame, c.firstFrameWithoutFade) << c.msPerFrame << " ms a frame";
    if (c.msPerFrame == 1000) {
      EXPECT_LT(gameSeconds, 0.2f) << "game time kept up with the clock";
    }
  }
  timer.setClock(nullptr);
}

TEST_F(PassesGL, StartedDistortionsAndTheCinematicLookChangeThePicture) {
  // Vertical stripes two pixels wide, seen through an identity view-projection so the
  // world point (0, 0, 0.5) lies in the middle of the screen.
  RenderTexture* stripes = picture([](int x, int) { return grey((x / 2) % 2 ? 220 : 30); });
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  fx->SetMatrix(fx->GetParameterByName(nullptr, "view_proj"), &identity);
  const Vector3 centre(0.0f, 0.0f, 0.5f);
  GameTimer::get().delta = 0.1f;
  GameTimer::get().timeScale = 1.0f;

  RadialBlur blur;
  blur.start(0.0f, &centre, nullptr);
  blur.rblur_start_time -= 0.45f;  // the blur is at its strongest 0.45 s after its start
  DisplacementMap ring;
  ring.radious.orVal = 0.25f;
  ring.start(0.5f, &centre, nullptr);
  CinematicPostProcess cinematic;
  cinematic.start(0.0f, nullptr, nullptr);

  struct Case {
    const char* name;
    IPostProcessComp* effect;
  };
  const Case cases[] = {{"radial_blur", &blur}, {"displacement_map", &ring}, {"cinematic_post_process", &cinematic}};
  for (const Case& c : cases) {
    back.begin();
    ASSERT_TRUE(c.effect->render(stripes, nullptr)) << c.name;
    back.end();
    int changed = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (std::abs(backRed(x, y) - ((x / 2) % 2 ? 220 : 30)) > 8) ++changed;
    EXPECT_GT(changed, 8) << c.name;
  }
  EXPECT_EQ(backRed(20, 0), 0) << "the cinematic bars cover the top row";
  // A blur without strength leaves the picture to the next pass rather than copying it.
  blur.rblur_intensity = 0.0f;
  EXPECT_FALSE(blur.render(stripes, nullptr)) << "no intensity";
  blur.rblur_intensity = 1.0f;
  blur.start(0.0f, &centre, nullptr);
  EXPECT_FALSE(blur.render(stripes, nullptr)) << "its fade starts at 0";
  // The ring runs its own second, whatever duration it was given.
  EXPECT_FLOAT_EQ(ring.fader.duration, ring.duration);
}

TEST_F(PassesGL, GaussianBlurOfADotSpreadsItByTheKernelWeights) {
  const int cx = 15, cy = 8;
  RenderTexture* dot = picture([&](int x, int y) { return grey(x == cx && y == cy ? 255 : 0); });
  RenderTexture* out = target(D3DFMT_A16B16G16R16F);
  BlurParams p;  // rho 4, weight scale 2, 7 taps at 0, +-1, +-3, +-5 texels
  ASSERT_TRUE(RenderTextureUtils::get().blur(dot, out, p));
  BlurKernel k;
  RenderTextureUtils::computeKernel(kW, kH, 1, 0, p, &k);
  // Weight of the tap at a signed texel distance (taps sit at odd distances and 0).
  auto w = [&](int d) { return d == 0 ? k.weights[0] : std::abs(d) % 2 == 1 ? k.weights[std::abs(d)] : 0.0f; };
  for (int dy : {0, 1, 3}) {
    for (int dx : {0, 1, 2, -3, 5}) {
      const float expected = w(dx) * w(dy);
      EXPECT_NEAR(halfRed(out, cx + dx, cy + dy), expected, 2e-3f + expected * 0.01f) << dx << "," << dy;
    }
  }
}

TEST_F(PassesGL, BilateralBlurKeepsADepthEdgeThatTheGaussianSoftens) {
  // Dark near object on the left, bright far wall on the right.
  RenderTexture* colour = picture([](int x, int) { return grey(x < 16 ? 0 : 255); });
  RenderTexture* depth = picture([](int x, int) { return 0xFF000000u | uint32_t(x < 16 ? 20 : 200) << 16; });
  setTexture("texture_world_pos_gbuffer", depth);
  RenderTexture* gaussian = target(D3DFMT_A16B16G16R16F);
  RenderTexture* bilateral = target(D3DFMT_A16B16G16R16F);
  BilateralParams p;
  p.technique = "tech_bilateral_blur";
  p.closenessScale = 500.0f;
  p.objectTypeFactor = 1.0f;
  BlurParams g;
  ASSERT_TRUE(RenderTextureUtils::get().blur(colour, gaussian, g));
  ASSERT_TRUE(RenderTextureUtils::get().bilateralBlur(colour, bilateral, p));
  EXPECT_GT(halfRed(gaussian, 15, 8), 0.05f);  // the bright side bleeds into the dark one
  EXPECT_LT(halfRed(bilateral, 15, 8), 0.01f);
  EXPECT_GT(halfRed(bilateral, 16, 8), 0.95f);
  EXPECT_NEAR(halfRed(bilateral, 4, 8), 0.0f, 0.01f);  // flat areas blur as before
}

TEST_F(PassesGL, ThePoolCreatesATargetPerConcurrentRequestAndReusesReleasedOnes) {
  RenderTextureUtils& u = RenderTextureUtils::get();
  const int before = u.getCreatedCount();
  RenderTexture* a = u.getTemporaryTarget(D3DFMT_A16B16G16R16F, 8, 4);
  RenderTexture* b = u.getTemporaryTarget(D3DFMT_A16B16G16R16F, 8, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(u.getCreatedCount(), before + 2);
  RenderTexture stranger;
  EXPECT_FALSE(u.releaseTemporaryTarget(&stranger));
  EXPECT_TRUE(u.releaseTemporaryTarget(a));
  EXPECT_TRUE(u.releaseTemporaryTarget(b));
  EXPECT_FALSE(u.releaseTemporaryTarget(b));
  RenderTexture* c = u.getTemporaryTarget(D3DFMT_A16B16G16R16F, 8, 4);
  RenderTexture* d = u.getTemporaryTarget(D3DFMT_A16B16G16R16F, 8, 4);
  EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
  EXPECT_EQ(u.getCreatedCount(), before + 2);
  RenderTexture* screen = u.getTemporaryTarget(D3DFMT_A8R8G8B8, -1, -1);  // negative: the screen's size
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->width, kW);
  EXPECT_EQ(screen->height, kH);
  for (RenderTexture* t : {c, d, screen}) u.releaseTemporaryTarget(t);
}

TEST_F(PassesGL, AnExhaustedPoolSkipsTheBlurInsteadOfDrawingIntoNothing) {
  RenderTextureUtils& u = RenderTextureUtils::get();
  std::vector<RenderTexture*> held;
  for (int i = 0; i < RenderTextureUtils::kPoolSize; ++i) held.push_back(u.getTemporaryTarget(D3DFMT_A8R8G8B8, 4, 4));
  EXPECT_EQ(u.getTemporaryTarget(D3DFMT_A8R8G8B8, 4, 4), nullptr);
  RenderTexture* src = picture([](int, int) { return grey(9); });
  EXPECT_FALSE(u.blur(src, target(D3DFMT_A16B16G16R16F), BlurParams()));
  for (RenderTexture* t : held) EXPECT_TRUE(u.releaseTemporaryTarget(t));
}

// A shallow black slope over white: steps every 4 pixels along x.
uint32_t slope(int x, int y) { return PostGL::grey(y * 4 > x + 8 ? 0 : 255); }

struct AaCase {
  const char* name;
  bool smaa;
};

TEST_F(PassesGL, AntiAliasingSoftensAHardSlopedEdgeAndLeavesFlatAreasAlone) {
  const AaCase cases[] = {{"smaa", true}, {"fxaa", false}};
  PostProcessManager& m = PostProcessManager::get();
  m.getSmaa().init();
  m.getFxaa().init(kW, kH);
  for (const AaCase& c : cases) {
    RenderTexture* edge = picture(&slope);
    back.begin();
    ASSERT_TRUE(c.smaa ? m.getSmaa().run(edge, nullptr) : m.getFxaa().render(edge, nullptr)) << c.name;
    back.end();
    int between = 0, changedFar = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int v = backRed(x, y), original = int(slope(x, y) & 0xFF);
        if (v > 20 && v < 235) ++between;
        // Pixels two rows away from the edge keep their colour.
        const bool nearEdge = std::abs(y * 4 - (x + 8)) <= 8;
        if (!nearEdge && std::abs(v - original) > 2) ++changedFar;
      }
    EXPECT_GE(between, 6) << c.name << ": the edge has intermediate tones";
    EXPECT_EQ(changedFar, 0) << c.name;

    RenderTexture* flat = picture([](int, int) { return grey(90); });
    back.begin();
    ASSERT_TRUE(c.smaa ? m.getSmaa().run(flat, nullptr) : m.getFxaa().render(flat, nullptr));
    back.end();
    for (int y = 0; y < kH; y += 3)
      for (int x = 0; x < kW; x += 5) EXPECT_NEAR(backRed(x, y), 90, 1) << c.name;
  }
}

// A real corner is kept mostly sharp: with the default rounding the square's corner pixels
// change less than when corners are rounded like the steps of a slope, and less than a
// step of a slope changes.
TEST_F(PassesGL, SmaaKeepsTheCornersOfASquareSharperThanFullRounding) {
  auto square = [](int x, int y) { return grey(x >= 8 && x < 24 && y >= 4 && y < 12 ? 255 : 0); };
  Smaa& smaa = PostProcessManager::get().getSmaa();
  smaa.init();
  auto cornerChange = [&](float rounding) {
    smaa.cornerRounding = rounding;
    RenderTexture* src = picture(square);
    back.begin();
    EXPECT_TRUE(smaa.run(src, nullptr));
    back.end();
    int change = 0;
    for (int x : {8, 23})
      for (int y : {4, 11}) change += std::abs(backRed(x, y) - int(square(x, y) & 0xFF));
    return change;
  };
  const int rounded = cornerChange(1.0f), kept = cornerChange(0.25f);
  EXPECT_GT(rounded, 40);
  EXPECT_LT(kept * 2, rounded);
  smaa.cornerRounding = 0.25f;
}

// Edges a little off 45 degrees, rising and falling, drawn hard from a known line: with the
// diagonal runs the result comes closer to the line's true coverage of each pixel than with
// the orthogonal patterns alone (a diagonal search of 0 steps).
TEST_F(PassesGL, SmaaDiagonalRunsBringNearDiagonalEdgesCloserToTheirCoverage) {
  struct Line {
    const char* name;
    float slope;  // y = c + slope * x, rows from the top; black below the line
  };
  const Line lines[] = {{"rising", -0.75f}, {"falling", 0.75f}};
  Smaa& smaa = PostProcessManager::get().getSmaa();
  smaa.init();
  for (const Line& l : lines) {
    const float c = l.slope < 0 ? 16.3f : -3.7f;
    auto below = [&](float x, float y) { return y > c + l.slope * x; };
    auto hard = [&](int x, int y) { return grey(below(float(x) + 0.5f, float(y) + 0.5f) ? 0 : 255); };
    auto error = [&](float diagSteps) {
      smaa.maxSearchStepsDiag = diagSteps;
      RenderTexture* src = picture(hard);
      back.begin();
      EXPECT_TRUE(smaa.run(src, nullptr));
      back.end();
      double sum = 0.0;
      for (int y = 0; y < kH; ++y)
        for (int x = 4; x < kW - 4; ++x) {
          int white = 0;
          for (int sy = 0; sy < 16; ++sy)
            for (int sx = 0; sx < 16; ++sx)
              white += below(float(x) + (float(sx) + 0.5f) / 16.0f, float(y) + (float(sy) + 0.5f) / 16.0f) ? 0 : 1;
          sum += std::abs(double(backRed(x, y)) - white * 255.0 / 256.0);
        }
      return sum;
    };
    const double orthogonal = error(0.0f), diagonal = error(8.0f);
    EXPECT_LT(diagonal, orthogonal * 0.9) << l.name;
  }
  smaa.maxSearchStepsDiag = 8.0f;
}

// FXAA follows an edge to its ends: a one-pixel step in a long horizontal edge is smoothed
// several pixels along the edge on both sides of the step, while the straight part more
// than a search away from it stays nearly as it was.
TEST_F(PassesGL, FxaaSmoothsAStepAlongTheEdgeAndLeavesTheStraightPartAlone) {
  auto step = [](int x, int y) { return grey(y >= (x < 16 ? 8 : 9) ? 0 : 255); };
  FXAA& fxaa = PostProcessManager::get().getFxaa();
  fxaa.init(kW, kH);
  RenderTexture* src = picture(step);
  back.begin();
  ASSERT_TRUE(fxaa.render(src, nullptr));
  back.end();
  for (int x : {12, 13, 14, 15}) EXPECT_GT(backRed(x, 8), 40) << x;      // dark row, left of the step
  for (int x : {16, 17, 18, 19}) EXPECT_LT(backRed(x, 8), 215) << x;     // bright row, right of it
  EXPECT_GT(backRed(13, 8), backRed(12, 8));                             // more the nearer the step
  EXPECT_LT(backRed(0, 8), 20);
  EXPECT_GT(backRed(31, 8), 235);
}

}  // namespace
