// The device against real Mesa pixels: clears, targets, input layouts, states and
// Direct3D 9's half-pixel rasterisation.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/GlProgram.h"
#include "platform/d3d9/ShaderPrelude.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

using namespace gfxtest;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = makeDevice(kW, kH);
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(dev->GetBackBuffer(0, 0, 0, &back), D3D_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
  }
  void TearDown() override {
    if (back) back->Release();
    if (depth) depth->Release();
    if (dev) dev->Release();
  }
  static constexpr UINT kW = 16, kH = 8;
  Device* dev = nullptr;
  Surface* back = nullptr;
  Surface* depth = nullptr;
};

TEST_F(DeviceTest, ClearsOnlyTheRequestedBuffers) {
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 1.0f, 3),
            D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 0.25f, 0);  // depth only
  float z;
  int st;
  depthStencilAt(depth, 5, 5, &z, &st);
  EXPECT_NEAR(z, 0.25f, 1e-6);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(argbAt(back, 5, 5), 0xFF102030u);
  dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0xFFFFFFFF, 0.9f, 7);  // stencil only
  depthStencilAt(depth, 0, 7, &z, &st);
  EXPECT_NEAR(z, 0.25f, 1e-6);
  EXPECT_EQ(st, 7);
  EXPECT_EQ(argbAt(back, 0, 7), 0xFF102030u);
  // A clear is limited to the viewport, whose origin is the top-left corner.
  D3DVIEWPORT9 vp = {0, 0, kW, 2, 0, 1};
  dev->SetViewport(&vp);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
  EXPECT_EQ(argbAt(back, 3, 1), 0xFF00FF00u);
  EXPECT_EQ(argbAt(back, 3, 2), 0xFF102030u);
}

TEST_F(DeviceTest, ClearReachesAllFourTargetsAndSetTargetZeroResetsTheViewport) {
  Texture* t[4] = {};
  Surface* s[4] = {};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(dev->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT, &t[i]),
              D3D_OK);
    t[i]->GetSurfaceLevel(0, &s[i]);
  }
  D3DVIEWPORT9 small = {1, 1, 2, 2, 0, 1};
  dev->SetViewport(&small);
  for (int i = 0; i < 4; ++i) dev->SetRenderTarget(DWORD(i), s[i]);
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, kW);
  EXPECT_EQ(vp.X, 0u);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1, 0);
  for (int i = 0; i < 4; ++i) {
    const Rgba p = halfAt(s[i], kW - 1, kH - 1);
    EXPECT_FLOAT_EQ(p.r, 1.0f) << i;
    EXPECT_NEAR(p.a, 128.0f / 255.0f, 1e-3) << i;
  }
  Surface* got = nullptr;
  EXPECT_EQ(dev->GetRenderTarget(2, &got), D3D_OK);
  EXPECT_EQ(got, s[2]);
  got->Release();
  for (int i = 3; i >= 1; --i) dev->SetRenderTarget(DWORD(i), nullptr);
  EXPECT_TRUE(FAILED(dev->GetRenderTarget(1, &got)));
  EXPECT_EQ(got, nullptr);
  dev->SetRenderTarget(0, back);
  for (int i = 0; i < 4; ++i) {
    s[i]->Release();
    EXPECT_EQ(t[i]->Release(), 0u);
  }
}

// The G-buffer's clear: each target gets its own value in one framebuffer pass and the GL
// write masks and scissor the clear borrows go back to what the render states say.
TEST_F(DeviceTest, PerTargetClearAndTargetColorFillKeepTheWriteMasks) {
  Texture* t[4] = {};
  Surface* s[4] = {};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(dev->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t[i]), D3D_OK);
    t[i]->GetSurfaceLevel(0, &s[i]);
    dev->SetRenderTarget(DWORD(i), s[i]);
  }
  const DWORD maskState[4] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
                              D3DRS_COLORWRITEENABLE3};
  const DWORD masks[4] = {0x0, 0x1, 0x6, 0xF};  // D3D bits: 1 red, 2 green, 4 blue, 8 alpha
  for (int i = 0; i < 4; ++i) dev->SetRenderState(maskState[i], masks[i]);
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  const RECT sc = {1, 1, 3, 3};
  dev->SetScissorRect(&sc);
  auto expectMasksAsSet = [&](const char* after) {
    for (int i = 0; i < 4; ++i) {
      GLboolean m[4] = {};
      glGetBooleani_v(GL_COLOR_WRITEMASK, GLuint(i), m);
      EXPECT_EQ(m[0] != 0, (masks[i] & 1) != 0) << after << " target " << i;
      EXPECT_EQ(m[1] != 0, (masks[i] & 2) != 0) << after << " target " << i;
      EXPECT_EQ(m[2] != 0, (masks[i] & 4) != 0) << after << " target " << i;
      EXPECT_EQ(m[3] != 0, (masks[i] & 8) != 0) << after << " target " << i;
    }
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << after;
  };
  const D3DCOLOR values[4] = {0x00000000, 0x11223344, 0xFFFFFFFF, 0x80FF0000};
  ASSERT_EQ(dev->ClearRenderTargets(values, 4), D3D_OK);
  for (int i = 0; i < 4; ++i) {
    // Masked targets and pixels outside the scissor rectangle are cleared all the same.
    EXPECT_EQ(argbAt(s[i], 0, 0), values[i]) << i;
    EXPECT_EQ(argbAt(s[i], kW - 1, kH - 1), values[i]) << i;
  }
  expectMasksAsSet("ClearRenderTargets");
  const RECT corner = {kW - 2, kH - 2, kW, kH};
  ASSERT_EQ(dev->ColorFill(s[0], &corner, 0xFF00FF00), D3D_OK);
  EXPECT_EQ(argbAt(s[0], kW - 1, kH - 1), 0xFF00FF00u);
  EXPECT_EQ(argbAt(s[0], kW - 3, kH - 1), values[0]);
  EXPECT_EQ(argbAt(s[1], kW - 1, kH - 1), values[1]);  // only the named surface is filled
  expectMasksAsSet("ColorFill");
  EXPECT_EQ(dev->ClearRenderTargets(nullptr, 4), D3DERR_INVALIDCALL);
  for (int i = 3; i >= 1; --i) dev->SetRenderTarget(DWORD(i), nullptr);
  dev->SetRenderTarget(0, back);
  for (int i = 0; i < 4; ++i) {
    s[i]->Release();
    EXPECT_EQ(t[i]->Release(), 0u);
  }
}

TEST_F(DeviceTest, HalfPixelQuadCoversExactlyTheTargetAndSamplesTexelCentres) {
  // A 16x8 texture with a different value per texel, drawn 1:1 with linear filtering:
  // Direct3D 9's half-pixel rule puts each pixel centre on a texel centre, so no
  // texel bleeds into its neighbour and the edge rows and columns are covered.
  Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(kW, kH, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < kH; ++y)
    for (UINT x = 0; x < kW; ++x)
      reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
          D3DCOLOR_ARGB(255, x * 16, y * 32, 7);
  tex->UnlockRect(0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1, 0);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // the strip's first triangle is counter-clockwise
  dev->SetTexture(0, tex);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  drawHalfPixelQuad(dev, kW, kH);
  for (UINT y = 0; y < kH; ++y)
    for (UINT x = 0; x < kW; ++x)
      ASSERT_EQ(argbAt(back, int(x), int(y)), D3DCOLOR_ARGB(255, x * 16, y * 32, 7)) << x << "," << y;
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(DeviceTest, StatesReachGlAtTheDrawAndOnlyWhenTheyChanged) {
  // An effect sets its states and puts the old ones back around every object: between two
  // draws that leaves GL as it was, so nothing may reach GL for it.
  const auto solid = [&](D3DCOLOR c) {
    Texture* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    if (t && SUCCEEDED(t->LockRect(0, &lr, nullptr, 0))) {
      std::memcpy(lr.pBits, &c, 4);
      t->UnlockRect(0);
    }
    return t;
  };
  Texture* green = solid(0xFF00FF00);
  Texture* other = solid(0xFFFF00FF);
  ASSERT_TRUE(green && other);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTexture(0, green);
  drawHalfPixelQuad(dev, kW, kH);
  const uint64_t before = dev->glStateChangeCount();
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  dev->SetTexture(0, other);
  dev->SetTexture(3, other);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev->setProgram(0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTexture(0, green);
  dev->SetTexture(3, nullptr);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  drawHalfPixelQuad(dev, kW, kH);
  EXPECT_EQ(dev->glStateChangeCount(), before);
  EXPECT_EQ(argbAt(back, 3, 3), 0xFF00FF00u);

  // A change that stays reaches GL before the draw, after a clear that borrowed the same state.
  dev->SetTexture(0, other);
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  const RECT left = {0, 0, 4, int(kH)};
  dev->SetScissorRect(&left);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  drawHalfPixelQuad(dev, kW, kH);
  EXPECT_EQ(argbAt(back, 2, 3), 0xFFFF00FFu);
  EXPECT_EQ(argbAt(back, 8, 3), 0xFF000000u) << "outside the scissor rectangle";
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);

  // A texture deleted while GL still had it on a unit, and a new one (maybe at its address,
  // maybe with its GL name) set there: the new one is what the draw samples.
  for (int round = 0; round < 4; ++round) {
    dev->SetTexture(0, nullptr);
    other->Release();
    other = solid(round % 2 ? 0xFFFF0000 : 0xFF00FFFF);
    ASSERT_NE(other, nullptr);
    dev->SetTexture(0, other);
    drawHalfPixelQuad(dev, kW, kH);
    EXPECT_EQ(argbAt(back, 3, 3), round % 2 ? 0xFFFF0000u : 0xFF00FFFFu) << round;
  }
  dev->SetTexture(0, nullptr);
  green->Release();
  other->Release();
}

TEST_F(DeviceTest, EdgesThroughPixelCentresGiveEachPixelToOneShape) {
  // Two quads sharing edges that pass exactly through pixel centres (Direct3D centres are
  // integers), drawn additively: no pixel is drawn twice and none is left out. Columns
  // follow Direct3D's top-left rule; with GL's top-left origin the tie on horizontal
  // edges goes to the lower shape, one row down from Direct3D.
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
  };
  const D3DCOLOR g = 0xFF008000;
  const V a[4] = {{2, 2, 0, 1, g}, {6, 2, 0, 1, g}, {2, 6, 0, 1, g}, {6, 6, 0, 1, g}};
  const V b[4] = {{6, 2, 0, 1, g}, {10, 2, 0, 1, g}, {6, 6, 0, 1, g}, {10, 6, 0, 1, g}};
  const V c[4] = {{2, 6, 0, 1, g}, {10, 6, 0, 1, g}, {2, 7, 0, 1, g}, {10, 7, 0, 1, g}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  for (const V* q : {a, b, c}) dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  int covered = 0;
  for (int y = 0; y < int(kH); ++y)
    for (int x = 0; x < int(kW); ++x) {
      const D3DCOLOR p = argbAt(back, x, y);
      ASSERT_TRUE(p == 0xFF000000u || p == 0xFF008000u) << "drawn twice at " << x << "," << y;
      if (p == 0xFF008000u) {
        ++covered;
        EXPECT_TRUE(x >= 2 && x < 10) << x << "," << y;
      }
    }
  EXPECT_EQ(covered, 8 * 5);
}

TEST_F(DeviceTest, RenderStatesFollowDirect3D) {
  // Triangle covering the top-left half of the target, in both windings.
  const D3DCOLOR red = 0x80FF0000;
  const ColorVertex cw[3] = {{-1, 1, 0.5f, red}, {1, 1, 0.5f, red}, {-1, -1, 0.5f, red}};
  const ColorVertex ccw[3] = {cw[0], cw[2], cw[1]};
  struct Case {
    const char* name;
    const ColorVertex* tri;
    DWORD cull, blend, alphaTest, alphaFunc, zfunc;
    D3DCOLOR expected;
  };
  const Case cases[] = {
      {"clockwise is front", cw, D3DCULL_CCW, FALSE, FALSE, D3DCMP_ALWAYS, D3DCMP_ALWAYS, 0x80FF0000},
      {"counter-clockwise culled by default", ccw, D3DCULL_CCW, FALSE, FALSE, D3DCMP_ALWAYS, D3DCMP_ALWAYS, 0xFF0000FF},
      {"cull clockwise", cw, D3DCULL_CW, FALSE, FALSE, D3DCMP_ALWAYS, D3DCMP_ALWAYS, 0xFF0000FF},
      {"no culling", ccw, D3DCULL_NONE, FALSE, FALSE, D3DCMP_ALWAYS, D3DCMP_ALWAYS, 0x80FF0000},
      {"alpha blend over blue", cw, D3DCULL_NONE, TRUE, FALSE, D3DCMP_ALWAYS, D3DCMP_ALWAYS, 0xC0800080},
      {"alpha test rejects 0x80 > 0x90", cw, D3DCULL_NONE, FALSE, TRUE, D3DCMP_GREATER, D3DCMP_ALWAYS, 0xFF0000FF},
      {"alpha test keeps 0x80 <= 0x90", cw, D3DCULL_NONE, FALSE, TRUE, D3DCMP_LESSEQUAL, D3DCMP_ALWAYS, 0x80FF0000},
      {"depth test fails behind 0.25", cw, D3DCULL_NONE, FALSE, FALSE, D3DCMP_ALWAYS, D3DCMP_LESS, 0xFF0000FF},
  };
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  for (const Case& c : cases) {
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 0.25f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, c.cull);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x90);
    dev->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc);
    dev->SetRenderState(D3DRS_ZFUNC, c.zfunc);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.tri, sizeof(ColorVertex));
    const D3DCOLOR got = argbAt(back, 1, 1);
    // Blending rounds differently per driver; allow one step per channel.
    for (int sh = 0; sh < 32; sh += 8)
      EXPECT_NEAR(int((got >> sh) & 0xFF), int((c.expected >> sh) & 0xFF), 1) << c.name;
    EXPECT_EQ(argbAt(back, kW - 1, kH - 1) & 0xFFFFFF, 0x0000FFu) << c.name << " (outside)";
  }
}

TEST_F(DeviceTest, InstancedDrawReadsTwoStreams) {
  // Stream 0: a one-pixel-ish quad at the origin; stream 1: per-instance offset and colour.
  const char* vs = R"(
layout(location = POSITION0) in vec3 pos;
layout(location = POSITION1) in vec4 offset;
layout(location = COLOR1) in vec4 tint;
out vec4 v_tint;
void main() { gl_Position = vec4(pos + offset.xyz, 1.0); v_tint = tint; })";
  const char* fs = R"(
in vec4 v_tint;
void main() { oColor0 = v_tint; })";
  std::string log;
  const unsigned prog = GlProgram::link(ShaderPrelude::build(ShaderPrelude::Vertex, "", 1, vs, 1),
                                        ShaderPrelude::build(ShaderPrelude::Fragment, "", 1, fs, 1), &log);
  ASSERT_NE(prog, 0u) << log;
  const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 1},
                                    {1, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
                                    D3DDECL_END()};
  VertexDeclaration* vd = nullptr;
  ASSERT_EQ(dev->CreateVertexDeclaration(decl, &vd), D3D_OK);
  // Quad covering pixel column 0..1 of the 16-wide target: x in [-1, -0.75].
  const float quad[4][3] = {{-1, 1, 0}, {-0.75f, 1, 0}, {-1, -1, 0}, {-0.75f, -1, 0}};
  const uint32_t idx[6] = {0, 1, 2, 2, 1, 3};
  struct Inst {
    float off[4];
    D3DCOLOR c;
  };
  // A leading unused instance checks that the stream-1 byte offset is honoured.
  const Inst inst[4] = {{{9, 9, 9, 0}, 0xFFFFFFFF},
                        {{0.0f, 0, 0, 0}, 0xFFFF0000},
                        {{0.5f, 0, 0, 0}, 0xFF00FF00},
                        {{1.0f, 0, 0, 0}, 0xFF0000FF}};
  VertexBuffer *vb0 = nullptr, *vb1 = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_DEFAULT, &vb0), D3D_OK);
  ASSERT_EQ(dev->CreateVertexBuffer(sizeof inst, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb1), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(sizeof idx, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &ib), D3D_OK);
  void* p;
  vb0->Lock(0, 0, &p, 0);
  std::memcpy(p, quad, sizeof quad);
  vb0->Unlock();
  vb1->Lock(0, 0, &p, D3DLOCK_DISCARD);
  std::memcpy(p, inst, sizeof inst);
  vb1->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, idx, sizeof idx);
  ib->Unlock();

  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->setProgram(prog);
  dev->SetVertexDeclaration(vd);
  dev->SetStreamSource(0, vb0, 0, 12);
  dev->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 3);
  dev->SetStreamSource(1, vb1, sizeof(Inst), sizeof(Inst));
  dev->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
  dev->SetIndices(ib);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  dev->SetStreamSourceFreq(0, 1);
  dev->SetStreamSourceFreq(1, 1);
  dev->setProgram(0);
  EXPECT_EQ(argbAt(back, 0, 4), 0xFFFF0000u);
  EXPECT_EQ(argbAt(back, 4, 4), 0xFF00FF00u);
  EXPECT_EQ(argbAt(back, 8, 4), 0xFF0000FFu);
  EXPECT_EQ(argbAt(back, 12, 4), 0xFF000000u);
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetStreamSource(1, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  dev->SetVertexDeclaration(nullptr);
  vb0->Release();
  vb1->Release();
  ib->Release();
  vd->Release();
}

TEST_F(DeviceTest, ColorFillAndStretchRectWorkOnSurfacesThatAreNotBound) {
  Texture *a = nullptr, *b = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &a), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &b), D3D_OK);
  Surface *sa, *sb;
  a->GetSurfaceLevel(0, &sa);
  b->GetSurfaceLevel(0, &sb);
  ASSERT_EQ(dev->ColorFill(sa, nullptr, 0xFF112233), D3D_OK);
  const RECT topRow = {0, 0, 4, 1};
  dev->ColorFill(sa, &topRow, 0xFFFFFFFF);
  ASSERT_EQ(dev->StretchRect(sa, nullptr, sb, nullptr, D3DTEXF_POINT), D3D_OK);
  EXPECT_EQ(argbAt(sb, 7, 0), 0xFFFFFFFFu);
  EXPECT_EQ(argbAt(sb, 7, 1), 0xFFFFFFFFu);  // scaled x2
  EXPECT_EQ(argbAt(sb, 0, 2), 0xFF112233u);
  EXPECT_EQ(dev->ColorFill(depth, nullptr, 0), D3DERR_INVALIDCALL);
  sa->Release();
  sb->Release();
  a->Release();
  b->Release();
}

TEST_F(DeviceTest, ALockReadsAndWritesTheRectangleItAsksFor) {
  // Only the rectangle is fetched from the target, so every texel of it must land at its own
  // place behind pBits at the level's pitch; writing one back leaves the rest of the level alone.
  Texture* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  Surface* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  ASSERT_EQ(dev->ColorFill(s, nullptr, 0xFF112233), D3D_OK);
  const RECT inner = {3, 2, 7, 5};
  dev->ColorFill(s, &inner, 0xFFAABBCC);
  const auto at = [](const D3DLOCKED_RECT& lr, int x, int y) {
    return reinterpret_cast<const D3DCOLOR*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
  };
  const RECT around = {2, 1, 8, 6};
  D3DLOCKED_RECT lr;
  ASSERT_EQ(s->LockRect(&lr, &around, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(lr.Pitch, int(kW * 4));
  // (x, y) inside the lock: (0, 0) is texel (2, 1).
  const struct {
    int x, y;
    D3DCOLOR want;
  } cases[] = {{0, 0, 0xFF112233}, {1, 1, 0xFFAABBCC}, {4, 3, 0xFFAABBCC}, {5, 3, 0xFF112233}, {4, 4, 0xFF112233}};
  for (const auto& c : cases) EXPECT_EQ(at(lr, c.x, c.y), c.want) << c.x << "," << c.y;
  s->UnlockRect();
  const RECT one = {6, 4, 7, 5};
  ASSERT_EQ(s->LockRect(&lr, &one, 0), D3D_OK);
  EXPECT_EQ(at(lr, 0, 0), 0xFFAABBCCu);
  *static_cast<D3DCOLOR*>(lr.pBits) = 0xFF445566;
  s->UnlockRect();
  EXPECT_EQ(argbAt(s, 6, 4), 0xFF445566u);
  EXPECT_EQ(argbAt(s, 5, 4), 0xFFAABBCCu);
  EXPECT_EQ(argbAt(s, 7, 4), 0xFF112233u);
  s->Release();
  t->Release();
}

TEST_F(DeviceTest, CubeFacesAndStandAloneSurfacesAreTargets) {
  CubeTexture* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube), D3D_OK);
  Surface* depth768 = nullptr;
  ASSERT_EQ(dev->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, 0, 0, TRUE, &depth768), D3D_OK);
  for (int f = 0; f < 6; ++f) dev->ColorFill(cube->surfaceAt(UINT(f), 0), nullptr, 0xFF000000);
  Surface* face = nullptr;
  ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face), D3D_OK);
  dev->SetDepthStencilSurface(depth768);
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);  // whole 8x8 through the 16x8 back buffer
  dev->SetRenderTarget(0, face);
  dev->SetDepthStencilSurface(depth768);  // larger than the target, as Direct3D allows
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 0.5f, 0);
  EXPECT_EQ(argbAt(face, 3, 3), 0xFF00FF00u);
  EXPECT_EQ(argbAt(cube->surfaceAt(D3DCUBEMAP_FACE_POSITIVE_Y, 0), 3, 3), 0xFF000000u);
  float z;
  int st;
  depthStencilAt(depth768, 7, 7, &z, &st);  // the clear covers the viewport, i.e. the 4x4 target
  EXPECT_NEAR(z, 1.0f, 1e-6);
  depthStencilAt(depth768, 1, 1, &z, &st);
  EXPECT_NEAR(z, 0.5f, 1e-6);
  dev->SetRenderTarget(0, back);
  dev->SetDepthStencilSurface(depth);
  face->Release();
  depth768->Release();
  EXPECT_EQ(cube->Release(), 0u);
}

// A target's storage is made when it is first drawn into, read or sampled, so one a level
// never uses costs no memory; a whole-surface fill before that is applied with the storage.
TEST_F(DeviceTest, TargetsGetTheirStorageOnFirstUseWithTheFillsMadeBefore) {
  const uint64_t bytes0 = BaseTexture::storageBytes(), live0 = BaseTexture::liveCount();
  Texture* rt = nullptr;
  CubeTexture* cube = nullptr;
  Surface* z = nullptr;
  ASSERT_EQ(dev->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  ASSERT_EQ(dev->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube), D3D_OK);
  ASSERT_EQ(dev->CreateDepthStencilSurface(64, 32, D3DFMT_D24S8, 0, 0, TRUE, &z), D3D_OK);
  EXPECT_EQ(BaseTexture::liveCount(), live0 + 3);
  EXPECT_EQ(dev->ColorFill(rt->surfaceAt(0, 0), nullptr, 0xFF112233), D3D_OK);
  EXPECT_EQ(dev->ColorFill(cube->surfaceAt(2, 0), nullptr, 0xFF445566), D3D_OK);
  EXPECT_FALSE(rt->hasStorage());
  EXPECT_FALSE(cube->hasStorage());
  EXPECT_EQ(BaseTexture::storageBytes(), bytes0);

  // Drawn into (a clear of its top-left corner): the rest shows the fill made before.
  dev->SetRenderTarget(0, rt->surfaceAt(0, 0));
  dev->SetDepthStencilSurface(z);
  D3DVIEWPORT9 corner = {0, 0, 4, 4, 0, 1};
  dev->SetViewport(&corner);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0);
  EXPECT_TRUE(rt->hasStorage());
  EXPECT_TRUE(z->container()->hasStorage());
  EXPECT_EQ(argbAt(rt->surfaceAt(0, 0), 1, 1), 0xFF00FF00u);
  EXPECT_EQ(argbAt(rt->surfaceAt(0, 0), 40, 20), 0xFF112233u);
  EXPECT_EQ(BaseTexture::storageBytes(), bytes0 + 2 * 64 * 32 * 4);

  // Read: each face as filled (face 0 never was).
  EXPECT_EQ(argbAt(cube->surfaceAt(2, 0), 7, 7), 0xFF445566u);
  EXPECT_EQ(argbAt(cube->surfaceAt(0, 0), 7, 7) & 0x00FFFFFFu, 0u);
  EXPECT_EQ(BaseTexture::storageBytes(), bytes0 + 2 * 64 * 32 * 4 + 6 * 8 * 8 * 4);

  dev->SetRenderTarget(0, back);
  dev->SetDepthStencilSurface(depth);
  z->Release();
  rt->Release();
  cube->Release();
  EXPECT_EQ(BaseTexture::storageBytes(), bytes0);
  EXPECT_EQ(BaseTexture::liveCount(), live0);
}

TEST_F(DeviceTest, RefusesWhatItCannotCreate) {
  Texture* t = nullptr;
  EXPECT_TRUE(FAILED(dev->CreateTexture(4, 4, 1, 0, D3DFORMAT(12345), D3DPOOL_DEFAULT, &t)));
  EXPECT_TRUE(FAILED(dev->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t)));
  EXPECT_TRUE(FAILED(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_D24S8, D3DPOOL_DEFAULT, &t)));
  EXPECT_TRUE(FAILED(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT, &t)));
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(FAILED(dev->SetRenderTarget(0, nullptr)));
  EXPECT_TRUE(FAILED(dev->SetRenderTarget(0, depth)));
  EXPECT_TRUE(FAILED(dev->SetFVF(0x12345678)));
  EXPECT_TRUE(FAILED(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1)));  // no index buffer
  // A texture lock outside the level is refused rather than handing out a wild pointer.
  ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  D3DLOCKED_RECT lr;
  const RECT outside = {2, 2, 5, 3};
  EXPECT_TRUE(FAILED(t->LockRect(0, &lr, &outside, 0)));
  EXPECT_TRUE(FAILED(t->LockRect(3, &lr, nullptr, 0)));
  t->Release();
}

// Caches of GL objects tell devices apart by serial: a device made after another was released
// may get the same address (it did, and the particle drawing read a dead context's buffers).
TEST(DeviceSerial, EveryDeviceHasItsOwnEvenAtAReusedAddress) {
  std::vector<uint64_t> serials;
  for (int i = 0; i < 3; ++i) {
    Device* d = makeDevice(4, 4);
    ASSERT_NE(d, nullptr);
    serials.push_back(d->serial());
    d->Release();
  }
  EXPECT_NE(serials[0], 0u);
  EXPECT_NE(serials[0], serials[1]);
  EXPECT_NE(serials[1], serials[2]);
  EXPECT_NE(serials[0], serials[2]);
}

}  // namespace
