#include <gtest/gtest.h>

#include "game/render/DebugDraw.h"
#include "tests/game/render/RenderTestDevice.h"

namespace {

using gfxtest::argbAt;

// 16 x 8 target; with identity world, view and projection, positions are clip space.
class DebugDrawGl : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    const D3DXMATRIX id(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    d3dDevice->SetTransform(D3DTS_VIEW, &id);
    d3dDevice->SetTransform(D3DTS_PROJECTION, &id);
    draw.setWorldTransform(id);
    d3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    d3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  }
  IDebugDraw& draw = RenderDebugDraw::instance();
};

TEST_F(DebugDrawGl, ALineLandsOnThePixelsOfItsRowAndNowhereElse) {
  // The device keeps the pixel centres at whole screen coordinates: row 3 at
  // screen y = 3, which is clip y = 1 - 3 / 4 = 0.25.
  draw.drawDebugLine(D3DXVECTOR3(-1.0f, 0.25f, 0.5f), D3DXVECTOR3(1.0f, 0.25f, 0.5f), 0xFFFF0000);
  for (int x = 1; x < int(kW) - 1; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(argbAt(back, x, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(argbAt(back, x, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(argbAt(back, x, 5) & 0xFFFFFF, 0u);
  }
}

TEST_F(DebugDrawGl, TrianglesDrawUnculledOnlyWhenCullingIsOff) {
  // One clockwise and one counter-clockwise triangle (as seen on screen) over the left and right halves.
  const float vertices[] = {-1, -1, 0.5f, -1, 1, 0.5f, 0, -1, 0.5f,   // left, clockwise
                            0, -1, 0.5f,  1, -1, 0.5f, 1, 1, 0.5f};   // right, counter-clockwise
  const uint32_t indices[] = {0, 1, 2, 3, 4, 5};
  struct Case {
    IDebugDraw::CullMode mode;
    bool left;
    bool right;
  } cases[] = {{IDebugDraw::kCullNone, true, true},
               {IDebugDraw::kCullCounterClockwise, true, false},
               {IDebugDraw::kCullClockwise, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<unsigned>(k.mode));
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    draw.setCullMode(k.mode);
    EXPECT_EQ(draw.getCullMode(), k.mode);
    draw.clearTexture(0);
    draw.drawIndexedTriangleList(vertices, 6, 12, indices, 2);
    EXPECT_EQ(argbAt(back, 1, 6) != 0xFF000000u, k.left);
    EXPECT_EQ(argbAt(back, 14, 6) != 0xFF000000u, k.right);
  }
}

TEST_F(DebugDrawGl, TheRendererInstallsItsDrawerWithTheDebugFontAndRemovesItOnRelease) {
  ASSERT_EQ(IDebugDraw::current(), nullptr);
  createDebugFont();
  EXPECT_EQ(IDebugDraw::current(), &RenderDebugDraw::instance());
  releaseDebugFont();
  EXPECT_EQ(IDebugDraw::current(), nullptr);
}

}  // namespace
