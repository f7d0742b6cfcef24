// The shared effect and technique runner: quads, effect loading and retry,
// technique passes, world setters, and the icosahedron table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/Application.h"
#include "game/core/Log.h"
#include "game/render/DebugDraw.h"
#include "game/render/IRenderCallback.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/CompileErrorPolicy.h"
#include "platform/effect/EffectFactory.h"
#include "tests/game/render/RenderTestDevice.h"

using namespace gfxtest;

namespace {

// With width and height given as -1, Config's 640 by 480 is used; each corner moves by -1/w in x
// and +1/h in y, which is half a pixel in clip space, for example -1 - 1/1280 at 1280 wide;
// topDown swaps v between 0 and 1.
TEST(ScreenQuad, CornersSitHalfAPixelOffAndUvFollowsTheOrientation) {
  Config::get().x_res = 640;
  Config::get().y_res = 480;
  struct Case {
    float w, h;
    bool topDown;
    ScreenVertex first, last;
  };
  const Case cases[] = {
      {1280, 720, false, {-1 - 1 / 1280.f, -1 + 1 / 720.f, 0, 0, 0}, {1 - 1 / 1280.f, 1 + 1 / 720.f, 0, 1, 1}},
      {-1, -1, false, {-1 - 1 / 640.f, -1 + 1 / 480.f, 0, 0, 0}, {1 - 1 / 640.f, 1 + 1 / 480.f, 0, 1, 1}},
      {1280, 720, true, {-1 - 1 / 1280.f, -1 + 1 / 720.f, 0, 0, 1}, {1 - 1 / 1280.f, 1 + 1 / 720.f, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    ScreenVertex v[4];
    buildScreenQuad(D3DXVECTOR2(-1, -1), D3DXVECTOR2(1, 1), c.w, c.h, c.topDown, v);
    for (const auto& pair : {std::make_pair(v[0], c.first), std::make_pair(v[3], c.last)}) {
      EXPECT_FLOAT_EQ(pair.first.x, pair.second.x);
      EXPECT_FLOAT_EQ(pair.first.y, pair.second.y);
      EXPECT_FLOAT_EQ(pair.first.z, 0.0f);
      EXPECT_FLOAT_EQ(pair.first.u, pair.second.u);
      EXPECT_FLOAT_EQ(pair.first.v, pair.second.v);
    }
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, c.topDown ? 0.0f : 1.0f);
  }
}

TEST(UnitIcosahedron, EveryFaceTouchesTheUnitSphereWithTheSameWinding) {
  int positive = 0;
  // For each of the 20 triangles the cross product of two edges gives a normal, and n·a/|n| is the
  // signed distance of the face plane from the origin; it must be 1 within 1e-4, and its sign
  // gives the winding.
  for (int t = 0; t < 20; ++t) {
    const float* a = kUnitIcosahedronVertices[kUnitIcosahedronIndices[t * 3]];
    const float* b = kUnitIcosahedronVertices[kUnitIcosahedronIndices[t * 3 + 1]];
    const float* c = kUnitIcosahedronVertices[kUnitIcosahedronIndices[t * 3 + 2]];
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float d = (n[0] * a[0] + n[1] * a[1] + n[2] * a[2]) / len;
    EXPECT_NEAR(std::fabs(d), 1.0f, 1e-4) << "face " << t;
    positive += d > 0 ? 1 : 0;
  }
  // All 20 faces must share one sign: either all or none have positive d.
  EXPECT_TRUE(positive == 0 || positive == 20) << positive << " faces wound one way";
}

// Traced from the cases: mode 0 presents immediately, modes 1 and 2 use interval one when
// windowed, mode 2 fullscreen uses interval two, and unknown mode 7 gets the default; windowed
// leaves the format unknown, fullscreen uses X8R8G8B8, and depth is D24S8 in every case.
TEST(PresentParameters, FollowTheModeAndTheScreenKind) {
  struct Case {
    int mode;
    bool fullscreen;
    UINT interval;
    D3DFORMAT format;
  } cases[] = {
      {0, false, D3DPRESENT_INTERVAL_IMMEDIATE, D3DFMT_UNKNOWN}, {1, false, D3DPRESENT_INTERVAL_ONE, D3DFMT_UNKNOWN},
      {2, false, D3DPRESENT_INTERVAL_ONE, D3DFMT_UNKNOWN},       {2, true, D3DPRESENT_INTERVAL_TWO, D3DFMT_X8R8G8B8},
      {7, true, D3DPRESENT_INTERVAL_DEFAULT, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    const D3DPRESENT_PARAMETERS pp = GraphicsDevice::presentParameters(1280, 720, c.fullscreen, c.mode);
    EXPECT_EQ(pp.PresentationInterval, c.interval) << c.mode;
    EXPECT_EQ(pp.BackBufferFormat, c.format) << c.mode;
    EXPECT_EQ(pp.Windowed, c.fullscreen ? FALSE : TRUE);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(pp.BackBufferWidth, 1280u);
  }
}

// Each test gets its own temporary directory; TearDown clears the compile handler, the loaded
// effects and the render callback before the device is torn down, then removes the directory.
class RenderUtilsTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    char tmpl[] = "/tmp/nerith_render_XXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl then holds the created path.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    CompileErrorPolicy::setHandler(nullptr);
    releaseEffects();
    currentRenderCallback = nullptr;
    RenderDeviceTest::TearDown();
    std::system(("rm -rf " + dir).c_str());
  }
  // Overwrites the file each time, which the retry test uses to replace a broken effect while it
  // is being compiled.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string dir;
};

// Sections: tech_three has three passes (a, b, c), tech_one has one, and tech_prev's fragment
// shader reads prev_world, so its value is visible on screen.
const char* kCountingEffect = R"(
[common]
uniform mat4 world;
uniform mat4 prev_world;
[vertex vs]
layout(location = POSITION0) in vec3 p;
void main() { gl_Position = vec4(p, 1.0) * world; }
[fragment fs]
void main() { oColor0 = vec4(1.0); }
[fragment fs_prev]
void main() { oColor0 = prev_world[3]; }
[technique tech_prev]
pass a
  vertex = vs
  fragment = fs_prev
[technique tech_one]
pass a
  vertex = vs
  fragment = fs
[technique tech_three]
pass a
  vertex = vs
  fragment = fs
pass b
  vertex = vs
  fragment = fs
pass c
  vertex = vs
  fragment = fs
)";

// Plain functions rather than lambdas so they can be passed where a function pointer is taken.
int g_calls = 0;
void countCall() { ++g_calls; }

std::vector<std::string> g_errors;
void recordErrors(LogLevel level, const char* text) {
  if (level == LogLevel::Error) g_errors.push_back(text);
}

// A technique the effect lacks (an effect file cut short, say) is named once with the
// effect's file, however often it is asked for, and nothing is drawn for it: the
// technique set before would draw the wrong thing.
TEST_F(RenderUtilsTest, RunTechniqueDrawsOncePerPassAndSkipsAnUnknownNameReportedOnce) {
  g_calls = 0;
  g_errors.clear();
  Log::resetOnce();
  // setSink returns the sink it replaces; it is put back before the checks on g_errors.
  const Log::Sink previous = Log::setSink(&recordErrors);
  // With no effect compiled yet, runTechnique returns without calling the pass function.
  runTechnique("tech_three", &countCall);  // no effect yet: nothing happens
  EXPECT_EQ(g_calls, 0);
  const std::string path = write("count.fx", kCountingEffect);
  ASSERT_TRUE(compileEffect(path.c_str()));
  runTechnique("tech_three", &countCall);
  // One call per pass of tech_three.
  EXPECT_EQ(g_calls, 3);
  runTechnique("tech_not_there", &countCall);
  runTechnique("tech_not_there", &countCall);
  EXPECT_EQ(g_calls, 3);
  runTechnique("tech_one", &countCall);
  EXPECT_EQ(g_calls, 4);
  Log::setSink(previous);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find(path + " has no technique \"tech_not_there\""), std::string::npos) << g_errors[0];
}

TEST_F(RenderUtilsTest, DrawTextureFullScreenShowsTheImageUprightTexelForTexel) {
  // Loads the shipped techniques from source, with the precompiled form not allowed.
  ASSERT_TRUE(loadEffectFile("ingame/techniques", false));
  Texture* tex = nullptr;
  ASSERT_EQ(d3dDevice->CreateTexture(kW, kH, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  for (UINT y = 0; y < kH; ++y)
    for (UINT x = 0; x < kW; ++x)
      reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = D3DCOLOR_ARGB(255, x * 16, y * 32, 9);
  tex->UnlockRect(0);
  d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
  drawTextureFullScreen(tex, "tech_image2d");
  for (UINT y = 0; y < kH; ++y)
    for (UINT x = 0; x < kW; ++x)
      ASSERT_EQ(argbAt(back, int(x), int(y)), D3DCOLOR_ARGB(255, x * 16, y * 32, 9)) << x << "," << y;
  // The effect parameter is cleared before the texture is released.
  mainEffect->SetTexture("texture_diffuse", nullptr);
  tex->Release();
}

TEST_F(RenderUtilsTest, QuadsFromBuffersDrawWhatWasAskedAfterTheirBuffersAreReused) {
  // One column of the target per quad, more columns than kept buffers, then the first ones
  // again: a found buffer, a reused one and a new one each draw the quad asked for.
  d3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
  d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The column is quad mod kW; each full wrap raises the top edge by 0.01, so the vertices differ
  // while the covered column stays the same; only the middle row is checked.
  const auto drawColumn = [&](int quad) {
    const int column = quad % int(kW);
    // Quads past the target's width lie slightly higher: other vertices, the same column drawn.
    const float x0 = -1.0f + 2.0f * float(column) / float(kW), x1 = x0 + 2.0f / float(kW);
    const float top = 1.0f + float(quad / int(kW)) * 0.01f;
    const ScreenVertex v[4] = {{x0, -1, 0, 0, 1}, {x1, -1, 0, 1, 1}, {x0, top, 0, 0, 0}, {x1, top, 0, 1, 0}};
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    drawQuadFromBuffer(d3dDevice, v);
    for (int x = 0; x < int(kW); ++x)
      ASSERT_EQ(argbAt(back, x, int(kH) / 2), x == column ? 0xFFFFFFFFu : 0xFF000000u) << "quad " << quad << ", x " << x;
  };
  // First more quads than kScreenQuadBuffers, then the first eight again, then the last eight
  // again.
  for (int quad = 0; quad < kScreenQuadBuffers + 8; ++quad) drawColumn(quad);
  for (int quad = 0; quad < 8; ++quad) drawColumn(quad);
  for (int quad = kScreenQuadBuffers; quad < kScreenQuadBuffers + 8; ++quad) drawColumn(quad);
  const uint64_t draws = d3dDevice->drawCount();
  drawColumn(3);
  // Drawing one quad from a buffer costs exactly one draw call.
  EXPECT_EQ(d3dDevice->drawCount(), draws + 1);
}

// Red source goes to data/shaders/x/t.fx and green is compiled into t.compfx beside it, so the
// colour drawn shows which form loadEffectFile picked: green when the compiled form is allowed,
// red otherwise.
TEST_F(RenderUtilsTest, LoadEffectFilePrefersThePrecompiledFormOnlyWhenAllowed) {
  const std::string red = std::string(kCountingEffect) + "[technique tech_which]\npass p\n vertex = vs\n fragment = fs_red\n" +
                          "[fragment fs_red]\nvoid main() { oColor0 = vec4(1, 0, 0, 1); }\n";
  std::string green = red;
  // The pattern "vec4(1, 0, 0, 1)" is 16 characters long.
  green.replace(green.find("vec4(1, 0, 0, 1)"), 16, "vec4(0, 1, 0, 1)");
  ASSERT_EQ(system(("mkdir -p " + dir + "/data/shaders/x").c_str()), 0);
  write("data/shaders/x/t.fx", red);
  Effect* e = nullptr;
  ASSERT_EQ(EffectFactory::createFromFile(d3dDevice, write("g.fx", green), &e, nullptr), D3D_OK);
  std::string err;
  ASSERT_TRUE(EffectFactory::writeCompiled(*e, green, d3dDevice->rendererString(), dir + "/data/shaders/x/t.compfx", &err));
  e->Release();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // loadEffectFile resolves "x/t" under data/shaders relative to the working directory, hence the
  // change into the temporary directory.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const struct {
    bool allowCompiled;
    D3DCOLOR expected;
  } cases[] = {{true, 0xFF00FF00}, {false, 0xFFFF0000}};
  for (const auto& c : cases) {
    ASSERT_TRUE(loadEffectFile("x/t", c.allowCompiled));
    d3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DXMATRIX id(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    setWorld(id);
    runTechnique("tech_which", &drawFullScreenPass);
    EXPECT_EQ(argbAt(back, 3, 3), c.expected) << "allowCompiled " << c.allowCompiled;
  }
  // Restores the working directory so later tests find their relative paths.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(RenderUtilsTest, CompileErrorsAreRetriedUntilTheFileIsFixedOrTheHandlerGivesUp) {
  // A technique with no pass fails to compile, and its message contains "no pass".
  const std::string path = write("broken.fx", "[technique t]\n");
  int reports = 0;
  CompileErrorPolicy::setHandler([&](const std::string& p, const std::string& text) {
    ++reports;
    EXPECT_EQ(p, path);
    EXPECT_NE(text.find("no pass"), std::string::npos) << text;
    // The handler rewrites the file and returns Retry, so compileEffect tries again and succeeds
    // after one report.
    write("broken.fx", kCountingEffect);  // the person fixes the file, then presses OK
    return CompileErrorPolicy::Retry;
  });
  EXPECT_TRUE(compileEffect(path.c_str()));
  EXPECT_EQ(reports, 1);
  EXPECT_NE(mainEffect, nullptr);

  // A missing file reports "cannot open"; GiveUp makes compileEffect return false and leaves
  // mainEffect null.
  CompileErrorPolicy::setHandler([&](const std::string&, const std::string& text) {
    ++reports;
    EXPECT_NE(text.find("cannot open"), std::string::npos) << text;
    return CompileErrorPolicy::GiveUp;
  });
  EXPECT_FALSE(compileEffect((dir + "/missing.fx").c_str()));
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(mainEffect, nullptr);
}

// Counts calls and keeps the x translation of the last world matrix it was given.
struct RecordingCallback : IRenderCallback {
  int calls = 0;
  float lastX = 0;
  void onSetWorld(const D3DXMATRIX& w) override {
    ++calls;
    lastX = w._41;
  }
};

TEST_F(RenderUtilsTest, SetWorldSetsTheParametersAndTellsTheCallback) {
  ASSERT_TRUE(compileEffect(write("w.fx", kCountingEffect).c_str()));
  D3DXMATRIX w(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1), prev = w;
  prev._41 = -5;
  // No callback is set yet, so cb.calls counts only the later setWorldAndPrevWorld; lastX of 5
  // shows the callback gets the world matrix, not prev.
  setWorld(w);  // no callback: only the parameter
  RecordingCallback cb;
  currentRenderCallback = &cb;
  setWorldAndPrevWorld(w, prev);
  D3DXMATRIX got, gotPrev;
  mainEffect->GetValue("world", &got, sizeof got);
  mainEffect->GetValue("prev_world", &gotPrev, sizeof gotPrev);
  EXPECT_EQ(got._41, 5.0f);
  EXPECT_EQ(gotPrev._41, -5.0f);
  EXPECT_EQ(cb.calls, 1);
  EXPECT_EQ(cb.lastX, 5.0f);
}

// recreateDevice(0) builds a back buffer from Application's 32 by 24 and reloads an effect that
// has tech_image2d; a managed texture made before it can still be locked.
TEST_F(RenderUtilsTest, RecreateDeviceResizesTheBackBufferAndReloadsTheEffect) {
  Application::width = 32;
  Application::height = 24;
  Texture* kept = nullptr;
  ASSERT_EQ(d3dDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &kept), D3D_OK);
  ASSERT_TRUE(recreateDevice(0));
  ASSERT_NE(mainEffect, nullptr);
  EXPECT_NE(mainEffect->GetTechniqueByName("tech_image2d"), nullptr);
  Surface* bb = nullptr;
  d3dDevice->GetBackBuffer(0, 0, 0, &bb);
  EXPECT_EQ(bb->width(), 32u);
  EXPECT_EQ(bb->height(), 24u);
  bb->Release();
  D3DLOCKED_RECT lr;
  EXPECT_EQ(kept->LockRect(0, &lr, nullptr, 0), D3D_OK);  // earlier resources survive
  kept->UnlockRect(0);
  kept->Release();
}

}  // namespace
