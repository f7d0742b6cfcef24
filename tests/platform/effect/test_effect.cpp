// Effects on real Mesa pixels: techniques and passes, parameters of every kind,
// state save/restore, the precompiled form and the refusal of bad files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/effect/EffectFactory.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

using namespace gfxtest;

namespace {

const char* kQuadVertex = R"(
[vertex vs_quad]
layout(location = POSITION0) in vec3 pos;
layout(location = TEXCOORD0) in vec2 uv;
out vec2 v_uv;
void main() { gl_Position = vec4(pos, 1.0); v_uv = uv; }
)";

// Each test gets a 16x8 device and a fresh directory under /tmp. Effects and targets made through
// the fixture are released in TearDown. A test that loads into fx more than once must release fx
// and set it to null itself, or TearDown would release it a second time.
class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = makeDevice(16, 8);
    ASSERT_NE(dev, nullptr);
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather than a
    // string literal. dir keeps the created name for write and TearDown.
    char tmpl[] = "/tmp/nerith_fx_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // The effect goes first, then the textures, then the device they were all created on.
    if (fx) fx->Release();
    for (Texture* t : targets) t->Release();
    if (dev) dev->Release();
    std::system(("rm -rf " + dir).c_str());
  }
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The file
  // is therefore complete on disk before its path is returned and loaded.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  /// Loads an effect made of the quad vertex stage and the given sections.
  Effect* load(const std::string& body, std::string* error = nullptr) {
    TextBuffer* errors = nullptr;
    Effect* e = nullptr;
    // Every load writes to the same t.fx, replacing the previous text. The missing-technique test
    // expects exactly the path dir + "/t.fx".
    const HRESULT hr = EffectFactory::createFromFile(dev, write("t.fx", kQuadVertex + body), &e, &errors);
    if (errors) {
      // The message is copied into a string before the buffer that owns the text is released.
      if (error) *error = static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    return SUCCEEDED(hr) ? e : nullptr;
  }
  // Creates a one-level render-target texture and binds its top surface at the given index. The
  // texture is kept in targets so TearDown releases it. This uses EXPECT rather than ASSERT
  // because gtest's fatal assertions only work in functions that return void.
  Surface* target(UINT w, UINT h, D3DFORMAT fmt, DWORD index = 0) {
    Texture* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, fmt, D3DPOOL_DEFAULT, &t), D3D_OK);
    targets.push_back(t);
    Surface* s = t->surfaceAt(0, 0);
    dev->SetRenderTarget(index, s);
    return s;
  }
  /// Runs every pass of the current technique over the full target.
  void runFullScreen(UINT w, UINT h) {
    UINT passes = 0;
    ASSERT_EQ(fx->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; ++p) {
      fx->BeginPass(p);
      drawHalfPixelQuad(dev, w, h);
      fx->EndPass();
    }
    fx->End();
  }
  // Only valid for A32B32G32R32F surfaces, where a texel is four 32-bit floats (16 bytes). The
  // texel at (x, y) starts at y * Pitch + x * 16. If the lock fails, all four channels read as
  // zero.
  static Rgba floatAt(Surface* s, int x, int y) {
    D3DLOCKED_RECT lr{};
    Rgba out{};
    if (SUCCEEDED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      // Pitch, not width * 16, steps between rows, because a row may be padded.
      std::memcpy(&out, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 16, 16);
      s->UnlockRect();
    }
    return out;
  }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  std::vector<Texture*> targets;
  std::string dir;
};

// With scale = 2 the shader writes (5, -1, 2u, 2). Those values only survive because the
// half-float target is not clamped to [0, 1]. The texel centre of column 0 has u = 0.5/16, so blue
// is 0.0625. Column 15 has u = 15.5/16, so blue is 1.9375. The wider tolerance there follows
// half-float precision, which gets coarser as the value grows.
TEST_F(EffectTest, FullScreenPassIntoHalfFloatTargetKeepsValuesAboveOne) {
  fx = load(R"(
[common]
uniform float scale;
[fragment fs_values]
in vec2 v_uv;
void main() { oColor0 = vec4(2.5, -0.5, v_uv.x, 1.0) * scale; }
[technique tech_values]
pass p0
  vertex = vs_quad
  fragment = fs_values
  CullMode = NONE
  ZEnable = FALSE
)");
  ASSERT_NE(fx, nullptr);
  Surface* s = target(16, 8, D3DFMT_A16B16G16R16F);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
  fx->SetFloat("scale", 2.0f);
  runFullScreen(16, 8);
  const Rgba first = halfAt(s, 0, 0), last = halfAt(s, 15, 7);
  EXPECT_FLOAT_EQ(first.r, 5.0f);
  EXPECT_FLOAT_EQ(first.g, -1.0f);
  EXPECT_NEAR(first.b, 2.0f * 0.5f / 16.0f, 1e-3);  // texel centre of column 0
  EXPECT_NEAR(last.b, 2.0f * 15.5f / 16.0f, 2e-3);
  EXPECT_FLOAT_EQ(last.a, 2.0f);
}

// Target i is bound at index i, and the shader writes 0.1 * (i + 1) to output i. Reading green
// from each target therefore gives 0.1, 0.2, 0.3 and 0.4.
TEST_F(EffectTest, OnePassWritesFourTargets) {
  fx = load(R"(
[fragment fs_mrt]
layout(location = 1) out vec4 oColor1;
layout(location = 2) out vec4 oColor2;
layout(location = 3) out vec4 oColor3;
void main() { oColor0 = vec4(0.1); oColor1 = vec4(0.2); oColor2 = vec4(0.3); oColor3 = vec4(0.4); }
[technique tech_mrt]
pass p0
  vertex = vs_quad
  fragment = fs_mrt
  CullMode = NONE
)");
  ASSERT_NE(fx, nullptr);
  Surface* s[4];
  for (DWORD i = 0; i < 4; ++i) s[i] = target(16, 8, D3DFMT_A16B16G16R16F, i);
  // The pass sets no depth state, so depth testing is turned off on the device directly.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  runFullScreen(16, 8);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(halfAt(s[i], 7, 3).g, 0.1f * float(i + 1), 1e-3) << "target " << i;
  // Indices 1 to 3 are unbound before TearDown releases their textures; only index 0 stays bound.
  for (DWORD i = 1; i < 4; ++i) dev->SetRenderTarget(i, nullptr);
}

// Each of the three passes adds 0.25 with ONE/ONE blending. From a target cleared to zero, red
// reaches 0.75. SetTechnique with an unknown name fails and keeps tech_add3, so the second run
// adds another 0.75, reaching 1.5. tech_green then overwrites that 1.5 without blending, leaving
// red at 0.
TEST_F(EffectTest, ThreePassTechniqueDrawsThreeTimesAndUnknownTechniqueKeepsThePrevious) {
  fx = load(R"(
[fragment fs_quarter]
void main() { oColor0 = vec4(0.25); }
[fragment fs_green]
void main() { oColor0 = vec4(0.0, 1.0, 0.0, 1.0); }
[technique tech_green]
pass p0
  vertex = vs_quad
  fragment = fs_green
  CullMode = NONE
[technique tech_add3]
pass a
  vertex = vs_quad
  fragment = fs_quarter
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = ONE
  DestBlend = ONE
pass b
  vertex = vs_quad
  fragment = fs_quarter
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = ONE
  DestBlend = ONE
pass c
  vertex = vs_quad
  fragment = fs_quarter
  CullMode = NONE
  AlphaBlendEnable = TRUE
  SrcBlend = ONE
  DestBlend = ONE
)");
  ASSERT_NE(fx, nullptr);
  Surface* s = target(16, 8, D3DFMT_A16B16G16R16F);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
  ASSERT_EQ(fx->SetTechnique("tech_add3"), D3D_OK);
  // passCount reports three passes, and the draw counter confirms one draw per pass.
  EXPECT_EQ(fx->passCount(), 3u);
  const uint64_t before = dev->drawCount();
  runFullScreen(16, 8);
  EXPECT_EQ(dev->drawCount() - before, 3u);
  EXPECT_NEAR(halfAt(s, 3, 3).r, 0.75f, 1e-3);

  const D3DXHANDLE add3 = fx->GetCurrentTechnique();
  EXPECT_TRUE(FAILED(fx->SetTechnique("tech_missing")));
  EXPECT_EQ(fx->GetCurrentTechnique(), add3);
  runFullScreen(16, 8);  // still the three additive passes
  EXPECT_NEAR(halfAt(s, 3, 3).r, 1.5f, 1e-3);
  // A handle works like the name.
  ASSERT_EQ(fx->SetTechnique(fx->GetTechniqueByName("tech_green")), D3D_OK);
  runFullScreen(16, 8);
  EXPECT_NEAR(halfAt(s, 3, 3).g, 1.0f, 1e-3);
  EXPECT_NEAR(halfAt(s, 3, 3).r, 0.0f, 1e-3);
}

// Each of the ten columns shows one parameter, chosen by gl_FragCoord.x. The expected values trace
// Direct3D's row-vector convention. For world, p = (1, 2, 3, 1) times world gives 1 + 10, 4 + 20,
// 9 + 30, 1, which is (11, 24, 39, 1). For bones[2], (1, 0, 0, 1) picks row 0 plus row 3, which is
// (5, 7, 7, 1).
TEST_F(EffectTest, ParametersOfEachTypeReachTheShader) {
  fx = load(R"(
[common]
uniform float f1;
uniform vec2 f2;
uniform vec3 f3;
uniform vec4 f4;
uniform mat4 world;
uniform mat4 bones[3];
uniform float weights[4];
uniform bool enabled;
uniform int mode;
uniform sampler2D texture_diffuse;
uniform samplerCube texture_reflection_cube;
uniform mat3x4 m43;  // Direct3D float4x3
[fragment fs_params]
void main() {
  int x = int(gl_FragCoord.x);
  vec4 p = vec4(1.0, 2.0, 3.0, 1.0);
  if (x == 0) oColor0 = vec4(f1, f2, 0.0);
  else if (x == 1) oColor0 = vec4(f3, 0.0);
  else if (x == 2) oColor0 = f4;
  else if (x == 3) oColor0 = p * world;
  else if (x == 4) oColor0 = vec4(1.0, 0.0, 0.0, 1.0) * bones[2];
  else if (x == 5) oColor0 = vec4(weights[0], weights[1], weights[2], weights[3]);
  else if (x == 6) oColor0 = vec4(enabled ? 1.0 : 0.0, float(mode), 0.0, 0.0);
  else if (x == 7) oColor0 = texture(texture_diffuse, vec2(0.5));
  else if (x == 8) oColor0 = texture(texture_reflection_cube, vec3(0.0, 0.0, -1.0));
  else oColor0 = vec4(p * m43, 0.0);
}
[technique tech_params]
pass p0
  vertex = vs_quad
  fragment = fs_params
  CullMode = NONE
)");
  ASSERT_NE(fx, nullptr);
  // A 10x1 32-bit float target gives one texel per column at full precision, read back with
  // floatAt.
  Surface* s = target(10, 1, D3DFMT_A32B32G32R32F);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);

  Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  *static_cast<D3DCOLOR*>(lr.pBits) = 0xFF336699;
  tex->UnlockRect(0);
  CubeTexture* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  for (int f = 0; f < 6; ++f) {
    cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, 0);
    *static_cast<D3DCOLOR*>(lr.pBits) = D3DCOLOR_ARGB(255, f * 40, 0, 0);
    cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
  }

  // Translation in row 4, as Direct3D keeps it.
  D3DXMATRIX world(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1);
  D3DXMATRIX bones[3] = {};
  bones[2] = D3DXMATRIX(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 5, 6, 7, 1);
  const float weights[4] = {0.5f, 1.5f, 2.5f, 3.5f};
  const float f2[2] = {2, 3}, f3[3] = {4, 5, 6};
  const D3DXVECTOR4 f4(7, 8, 9, 10);
  D3DXMATRIX m43(1, 0, 0, 99, 0, 1, 0, 99, 0, 0, 1, 99, 100, 200, 300, 99);  // last column dropped

  // A name the effect lacks yields a null handle rather than an error.
  const D3DXHANDLE hWorld = fx->GetParameterByName(nullptr, "world");
  ASSERT_NE(hWorld, nullptr);
  EXPECT_EQ(fx->GetParameterByName(nullptr, "no_such_parameter"), nullptr);
  EXPECT_EQ(fx->SetFloat("f1", 1.0f), D3D_OK);
  EXPECT_EQ(fx->SetFloatArray("f2", f2, 2), D3D_OK);
  EXPECT_EQ(fx->SetFloatArray("f3", f3, 3), D3D_OK);
  EXPECT_EQ(fx->SetVector("f4", &f4), D3D_OK);
  EXPECT_EQ(fx->SetMatrix(hWorld, &world), D3D_OK);
  EXPECT_EQ(fx->SetMatrixArray("bones", bones, 3), D3D_OK);
  EXPECT_EQ(fx->SetValue("weights", weights, sizeof weights), D3D_OK);
  EXPECT_EQ(fx->SetBool("enabled", TRUE), D3D_OK);
  EXPECT_EQ(fx->SetInt("mode", 7), D3D_OK);
  EXPECT_EQ(fx->SetTexture("texture_diffuse", tex), D3D_OK);
  EXPECT_EQ(fx->SetTexture("texture_reflection_cube", cube), D3D_OK);
  EXPECT_EQ(fx->SetMatrix("m43", &m43), D3D_OK);
  // An unknown name fails. So does a texture set on a float parameter.
  EXPECT_TRUE(FAILED(fx->SetFloat("no_such_parameter", 1.0f)));
  EXPECT_TRUE(FAILED(fx->SetTexture("f1", tex)));
  runFullScreen(10, 1);

  struct Case {
    int x;
    Rgba expected;
  };
  // Column 9 drops m43's fourth column: p times the first three columns plus row 4 gives 1 + 100,
  // 2 + 200, 3 + 300, which is (101, 202, 303). Column 7 reads the ARGB texel 0x33, 0x66, 0x99 as
  // red, green and blue.
  const Case cases[] = {
      {0, {1, 2, 3, 0}},          {1, {4, 5, 6, 0}},
      {2, {7, 8, 9, 10}},         {3, {11, 24, 39, 1}},
      {4, {5, 7, 7, 1}},          {5, {0.5f, 1.5f, 2.5f, 3.5f}},
      {6, {1, 7, 0, 0}},          {7, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
      {8, {200 / 255.0f, 0, 0, 1}}, {9, {101, 202, 303, 0}},
  };
  for (const Case& c : cases) {
    const Rgba got = floatAt(s, c.x, 0);
    EXPECT_NEAR(got.r, c.expected.r, 1e-4) << "column " << c.x;
    EXPECT_NEAR(got.g, c.expected.g, 1e-4) << "column " << c.x;
    EXPECT_NEAR(got.b, c.expected.b, 1e-4) << "column " << c.x;
    EXPECT_NEAR(got.a, c.expected.a, 1e-4) << "column " << c.x;
  }
  // The textures are unbound from the effect before the test drops its own references.
  fx->SetTexture("texture_diffuse", nullptr);
  fx->SetTexture("texture_reflection_cube", nullptr);
  tex->Release();
  cube->Release();
}

// BeginPass uploads tint as red. Setting green afterwards does not reach the program yet, so the
// next draw still shows red. Only after CommitChanges does a draw show green.
TEST_F(EffectTest, ValuesReachTheProgramOnlyAtBeginPassOrCommit) {
  fx = load(R"(
[common]
uniform vec4 tint;
[fragment fs_tint]
void main() { oColor0 = tint; }
[technique tech_tint]
pass p0
  vertex = vs_quad
  fragment = fs_tint
  CullMode = NONE
)");
  ASSERT_NE(fx, nullptr);
  Surface* s = target(16, 8, D3DFMT_A16B16G16R16F);
  const D3DXVECTOR4 a(1, 0, 0, 1), b(0, 1, 0, 1);
  fx->SetVector("tint", &a);
  UINT passes;
  fx->Begin(&passes, 0);
  fx->BeginPass(0);
  fx->SetVector("tint", &b);  // not committed yet
  drawHalfPixelQuad(dev, 16, 8);
  EXPECT_NEAR(halfAt(s, 1, 1).r, 1.0f, 1e-3);
  fx->CommitChanges();
  drawHalfPixelQuad(dev, 16, 8);
  EXPECT_NEAR(halfAt(s, 1, 1).g, 1.0f, 1e-3);
  fx->EndPass();
  fx->End();
}

// The pass changes cull mode, depth writes, the colour-write mask and sampler 0's U addressing.
// Inside the pass, RED|GREEN reads back as 3. After End, each of these is back to the value the
// fresh device had before Begin. The texture at stage 0 is unbound and no program is left in use.
TEST_F(EffectTest, BeginSavesAndEndRestoresTheStatesThePassesTouch) {
  fx = load(R"(
[common]
uniform sampler2D texture_diffuse;
[fragment fs_tex]
in vec2 v_uv;
void main() { oColor0 = texture(texture_diffuse, v_uv); }
[sampler texture_diffuse]
AddressU = CLAMP
MinFilter = LINEAR
[technique tech_states]
pass p0
  vertex = vs_quad
  fragment = fs_tex
  CullMode = NONE
  ZWriteEnable = FALSE
  ColorWriteEnable = RED|GREEN
)");
  ASSERT_NE(fx, nullptr);
  Texture* t = nullptr;
  dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
  fx->SetTexture("texture_diffuse", t);
  UINT passes;
  fx->Begin(&passes, 0);
  fx->BeginPass(0);
  DWORD v;
  dev->GetRenderState(D3DRS_COLORWRITEENABLE, &v);
  EXPECT_EQ(v, 3u);
  dev->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_CLAMP));
  fx->EndPass();
  fx->End();
  // These are the device's starting values for the render states the pass touched.
  const DWORD expected[][2] = {{D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_COLORWRITEENABLE, 0xF}};
  for (const auto& e : expected) {
    dev->GetRenderState(e[0], &v);
    EXPECT_EQ(v, e[1]) << "render state " << e[0];
  }
  dev->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
  BaseTexture* bound = nullptr;
  dev->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(dev->program(), 0u);
  fx->SetTexture("texture_diffuse", nullptr);
  t->Release();
}

// A shared effect outlives the scenes whose targets it was given: letting go of the targets
// leaves their parameters empty and their last reference with the owner, while a loaded
// texture stays bound.
TEST_F(EffectTest, ReleasingTargetTexturesKeepsLoadedOnes) {
  fx = load(R"(
[common]
uniform sampler2D texture_diffuse;
uniform sampler2D texture_gbuffer;
[fragment fs_two]
in vec2 v_uv;
void main() { oColor0 = texture(texture_diffuse, v_uv) + texture(texture_gbuffer, v_uv); }
[technique tech_two]
pass p0
  vertex = vs_quad
  fragment = fs_two
)");
  ASSERT_NE(fx, nullptr);
  Texture *loaded = nullptr, *drawn = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &loaded), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &drawn), D3D_OK);
  fx->SetTexture("texture_diffuse", loaded);
  fx->SetTexture("texture_gbuffer", drawn);
  fx->releaseTargetTextures();
  BaseTexture* held = nullptr;
  // GetValue on a texture parameter copies out the texture pointer it holds.
  ASSERT_EQ(fx->GetValue("texture_gbuffer", &held, sizeof held), D3D_OK);
  EXPECT_EQ(held, nullptr);
  ASSERT_EQ(fx->GetValue("texture_diffuse", &held, sizeof held), D3D_OK);
  EXPECT_EQ(held, loaded);
  EXPECT_EQ(drawn->Release(), 0u);  // the effect's reference went with the release
  fx->SetTexture("texture_diffuse", nullptr);
  loaded->Release();
}

// writeCompiled stores the binaries, tagged with a renderer string, together with the effect's
// text. The file tagged with this device's renderer and the one tagged "another driver" must both
// load and draw red. The second can only do that by compiling the stored text.
TEST_F(EffectTest, PrecompiledFormRoundTripsAndFallsBackToItsText) {
  const std::string text = std::string(kQuadVertex) + R"(
[fragment fs_red]
void main() { oColor0 = vec4(1.0, 0.0, 0.0, 1.0); }
[technique tech_red]
pass p0
  vertex = vs_quad
  fragment = fs_red
  CullMode = NONE
)";
  Effect* first = nullptr;
  ASSERT_EQ(EffectFactory::createFromFile(dev, write("r.fx", text), &first, nullptr), D3D_OK);
  std::string err;
  const std::string compiled = dir + "/r.compfx";
  ASSERT_TRUE(EffectFactory::writeCompiled(*first, text, dev->rendererString(), compiled, &err)) << err;
  // Another driver's binaries are ignored; the text inside is compiled instead.
  ASSERT_TRUE(EffectFactory::writeCompiled(*first, text, "another driver", dir + "/other.compfx", &err)) << err;
  first->Release();
  for (const std::string& path : {compiled, dir + "/other.compfx"}) {
    TextBuffer* errors = nullptr;
    // The effect is loaded into the fixture's fx, so the loop releases it and sets it to null
    // before the next path or TearDown.
    ASSERT_EQ(EffectFactory::createFromFile(dev, path, &fx, &errors), D3D_OK) << path;
    Surface* s = target(16, 8, D3DFMT_A8R8G8B8);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    runFullScreen(16, 8);
    EXPECT_EQ(argbAt(s, 5, 5), 0xFFFF0000u) << path;
    fx->Release();
    fx = nullptr;
  }
}

// The precompiled form's binaries were built from the text its includes had then: an
// included file changed since (mended, or damaged) is compiled, not hidden by them.
TEST_F(EffectTest, PrecompiledFormCompilesAnIncludedFileThatChangedSince) {
  const std::string main = std::string(kQuadVertex) + R"(#include "colour.fx"
[technique tech_colour]
pass p0
  vertex = vs_quad
  fragment = fs_colour
  CullMode = NONE
)";
  // Builds an include file holding only fs_colour, which writes the given colour.
  const auto colour = [](const char* rgba) {
    return std::string("[fragment fs_colour]\nvoid main() { oColor0 = vec4(") + rgba + "); }\n";
  };
  write("colour.fx", colour("1.0, 0.0, 0.0, 1.0"));
  Effect* first = nullptr;
  ASSERT_EQ(EffectFactory::createFromFile(dev, write("m.fx", main), &first, nullptr), D3D_OK);
  std::string err;
  const std::string compiled = dir + "/m.compfx";
  ASSERT_TRUE(EffectFactory::writeCompiled(*first, main, dev->rendererString(), compiled, &err)) << err;
  first->Release();
  const struct {
    const char* rgba;
    D3DCOLOR expected;
  } cases[] = {{"1.0, 0.0, 0.0, 1.0", 0xFFFF0000u}, {"0.0, 0.0, 1.0, 1.0", 0xFF0000FFu}};
  for (const auto& c : cases) {
    write("colour.fx", colour(c.rgba));
    ASSERT_EQ(EffectFactory::createFromFile(dev, compiled, &fx, nullptr), D3D_OK) << c.rgba;
    Surface* s = target(16, 8, D3DFMT_A8R8G8B8);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    runFullScreen(16, 8);
    EXPECT_EQ(argbAt(s, 5, 5), c.expected) << c.rgba;
    fx->Release();
    fx = nullptr;
  }
}

// A technique asked for by name that the effect lacks is told to the handler once per
// effect and name; a question (hasTechnique) and the effect's own handles tell nothing.
std::vector<std::string> g_missing;
// Records each report as the effect's path followed by the technique name, so the test can compare
// the reports as plain strings.
void recordMissing(const Effect& e, const char* name) { g_missing.push_back(e.path() + " " + name); }

// Tracing the calls: "gone" is reported by the first lookup, while the failed SetTechnique and the
// second lookup of the same name add nothing. hasTechnique("asked") is silent, and using the
// handle of "t" finds it. "other" is then reported, leaving exactly two entries.
TEST_F(EffectTest, AMissingTechniqueIsToldOncePerEffectAndName) {
  fx = load(
      "[fragment fs]\nvoid main() { oColor0 = vec4(1.0); }\n[technique t]\npass p\n vertex = vs_quad\n fragment = fs\n");
  ASSERT_NE(fx, nullptr);
  g_missing.clear();
  Effect::setMissingTechniqueHandler(&recordMissing);
  EXPECT_EQ(fx->GetTechniqueByName("gone"), nullptr);
  EXPECT_TRUE(FAILED(fx->SetTechnique("gone")));
  EXPECT_EQ(fx->GetTechniqueByName("gone"), nullptr);
  EXPECT_FALSE(fx->hasTechnique("asked"));
  EXPECT_TRUE(fx->hasTechnique("t"));
  EXPECT_EQ(fx->SetTechnique(fx->GetTechniqueByName("t")), D3D_OK);
  EXPECT_TRUE(FAILED(fx->SetTechnique("other")));
  Effect::setMissingTechniqueHandler(nullptr);
  EXPECT_EQ(g_missing, (std::vector<std::string>{dir + "/t.fx gone", dir + "/t.fx other"}));
}

TEST_F(EffectTest, BadFilesAreRefusedWithTheirPathAndReason) {
  const std::string good = std::string(kQuadVertex) + "[fragment fs]\nvoid main() { oColor0 = vec4(1.0); }\n";
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"unknown state", good + "[technique t]\npass p\n vertex = vs_quad\n fragment = fs\n ZEnabled = TRUE\n",
       "unknown render state 'ZEnabled'"},
      {"bad value", good + "[technique t]\npass p\n vertex = vs_quad\n fragment = fs\n CullMode = SIDEWAYS\n",
       "bad value 'SIDEWAYS'"},
      // Numbers a state cannot hold: not finite, or past 32 bits (which used to wrap to 0).
      {"bias not finite", good + "[technique t]\npass p\n vertex = vs_quad\n fragment = fs\n DepthBias = nan\n",
       ":13: bad value 'nan' for DepthBias"},
      {"bias past float", good + "[technique t]\npass p\n vertex = vs_quad\n fragment = fs\n SlopeScaleDepthBias = 1e39\n",
       ":13: bad value '1e39' for SlopeScaleDepthBias"},
      {"past 32 bits", good + "[technique t]\npass p\n vertex = vs_quad\n fragment = fs\n StencilRef = 4294967296\n",
       ":13: bad value '4294967296' for StencilRef"},
      {"missing stage", good + "[technique t]\npass p\n vertex = vs_quad\n fragment = fs_nope\n",
       "no fragment stage 'fs_nope'"},
      {"GLSL error", std::string(kQuadVertex) + "[fragment fs]\nvoid main() { oColor0 = vec3(1.0); }\n" +
                         "[technique t]\npass p\n vertex = vs_quad\n fragment = fs\n",
       "fragment stage"},
      {"no technique", good, "no technique"},
      {"precompiled garbage", std::string("NCFX\x01\x00\x00\x00\xff\xff\xff\x7f", 12), "truncated"},
      {"precompiled signature", "XXXXXXXXXXXX", "bad signature"},
  };
  for (const Case& c : cases) {
    // rfind with position 0 is a starts-with test. Cases named "precompiled..." are written as
    // .compfx so the loader reads them as the precompiled form.
    const bool precompiled = std::string(c.name).rfind("precompiled", 0) == 0;
    const std::string path = write(precompiled ? "bad.compfx" : "bad.fx", c.text);
    Effect* e = nullptr;
    TextBuffer* errors = nullptr;
    EXPECT_TRUE(FAILED(EffectFactory::createFromFile(dev, path, &e, &errors))) << c.name;
    EXPECT_EQ(e, nullptr) << c.name;
    ASSERT_NE(errors, nullptr) << c.name;
    const std::string msg = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_NE(msg.find(path), std::string::npos) << c.name << ": " << msg;
    EXPECT_NE(msg.find(c.expected), std::string::npos) << c.name << ": " << msg;
    errors->Release();
  }
  // The D3DX entry point, given a path that does not exist, fails with "cannot open" in its error
  // text.
  Effect* e = nullptr;
  TextBuffer* errors = nullptr;
  EXPECT_TRUE(FAILED(D3DXCreateEffectFromFileA(dev, (dir + "/missing.fx").c_str(), nullptr, nullptr, 0, nullptr, &e,
                                               &errors)));
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("cannot open"), std::string::npos);
  errors->Release();
}

}  // namespace
