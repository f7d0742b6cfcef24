// Overlay quads: drawn in window pixels with blending, skipped when hidden, and
// an empty list leaves the device alone.
#include <gtest/gtest.h>

#include "game/core/Application.h"
#include "game/render/OverlayQuadList.h"
#include "tests/game/render/RenderTestDevice.h"

using namespace gfxtest;

namespace {

// Application width and height are set to the test target's kW by kH so window pixels map onto
// target pixels, and depth testing is off so quads are never rejected by depth.
class OverlayQuadsTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    Application::width = int(kW);
    Application::height = int(kH);
    d3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  void TearDown() override {
    // The quad list is a singleton, so it is emptied before the device goes away and the next test
    // starts with no quads.
    OverlayQuadList::get().clear();
    RenderDeviceTest::TearDown();
  }
};

TEST_F(OverlayQuadsTest, EmptyListOrHiddenQuadsChangeNothing) {
  D3DXMATRIX before, after;
  // A projection no renderer would set, so any overwrite by render() shows up.
  const D3DXMATRIX marker(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1);
  d3dDevice->SetTransform(D3DTS_PROJECTION, &marker);
  d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  // First pass with an empty list, second with one hidden quad; both must leave the draw count,
  // projection and cull mode as they were.
  for (int hiddenQuads = 0; hiddenQuads < 2; ++hiddenQuads) {
    if (hiddenQuads) OverlayQuadList::get().add("hidden", OverlayQuad::rect(nullptr, -8, 4, 8, -4))->visible = false;
    const uint64_t draws = d3dDevice->drawCount();
    OverlayQuadList::get().render();
    EXPECT_EQ(d3dDevice->drawCount(), draws);
    d3dDevice->GetTransform(D3DTS_PROJECTION, &after);
    EXPECT_EQ(after, marker);
    DWORD cull;
    d3dDevice->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CW));
  }
  (void)before;
}

TEST_F(OverlayQuadsTest, VisibleQuadBlendsItsTextureOverItsPixelRectangle) {
  Texture* tex = nullptr;
  ASSERT_EQ(d3dDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  *static_cast<D3DCOLOR*>(lr.pBits) = 0x80FF0000;
  tex->UnlockRect(0);
  d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
  d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  // The left half of the 16x8 window; the centre is the origin and y points up.
  OverlayQuadList::get().add("left", OverlayQuad::rect(tex, -8, 4, 0, -4));
  OverlayQuadList::get().render();
  const D3DCOLOR blended = argbAt(back, 2, 3);
  // Half-alpha red over opaque blue: red is about 0x80, and blue is 0xFF times (1 - 0x80/0xFF),
  // about 0x7F.
  EXPECT_NEAR(int((blended >> 16) & 0xFF), 0x80, 1);
  EXPECT_NEAR(int(blended & 0xFF), 0x7F, 1);
  // The rectangle from -8 to 0 in centred coordinates covers columns 0 to 7 of the 16-wide target,
  // so column 8 keeps the clear colour.
  EXPECT_EQ(argbAt(back, 7, 3), blended);  // up to the centre column
  EXPECT_EQ(argbAt(back, 8, 3), 0xFF0000FFu);
  DWORD cull, blend;
  d3dDevice->GetRenderState(D3DRS_CULLMODE, &cull);
  d3dDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  // After drawing, render() puts the cull mode back, leaves alpha blending off and unbinds texture
  // stage 0.
  EXPECT_EQ(cull, DWORD(D3DCULL_CW));
  EXPECT_EQ(blend, 0u);
  BaseTexture* bound = nullptr;
  d3dDevice->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  OverlayQuadList::get().clear();
  EXPECT_EQ(OverlayQuadList::get().size(), 0u);
  tex->Release();
}

}  // namespace
