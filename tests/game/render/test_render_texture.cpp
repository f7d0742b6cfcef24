// Render textures: nested begin/end brackets, targets above index 0, clearing,
// the clamped upload used for video frames, and partial creation.
#include <gtest/gtest.h>

#include <vector>

#include "game/render/RenderTexture.h"
#include "tests/game/render/RenderTestDevice.h"

using namespace gfxtest;

namespace {

class RenderTextureTest : public RenderDeviceTest {};

// Get adds a reference; releasing it at once leaves a raw pointer used only for comparison while
// the device keeps the surface bound.
Surface* boundTarget(DWORD i) {
  Surface* s = nullptr;
  d3dDevice->GetRenderTarget(i, &s);
  if (s) s->Release();
  return s;
}

Surface* boundDepth() {
  Surface* s = nullptr;
  d3dDevice->GetDepthStencilSurface(&s);
  if (s) s->Release();
  return s;
}

// b.end() brings back a's colour and depth surfaces, and a.end() brings back the back buffer and
// the depth surface bound before a.begin(); the saved pointers are emptied after the last end.
TEST_F(RenderTextureTest, NestedBracketsRestoreTheBackBufferAndTheFirstDepthSurface) {
  RenderTexture a, b;
  ASSERT_TRUE(a.create(8, 8, D3DFMT_A16B16G16R16F, D3DFMT_D24S8));
  ASSERT_TRUE(b.create(4, 4, D3DFMT_A8R8G8B8, D3DFMT_D24S8));
  a.begin();
  EXPECT_EQ(boundTarget(0), a.surface);
  EXPECT_EQ(boundDepth(), a.depthSurface);
  b.begin();
  EXPECT_EQ(boundTarget(0), b.surface);
  EXPECT_EQ(boundDepth(), b.depthSurface);
  b.end();
  EXPECT_EQ(boundTarget(0), a.surface);
  EXPECT_EQ(boundDepth(), a.depthSurface);
  a.end();
  EXPECT_EQ(boundTarget(0), back);
  EXPECT_EQ(boundDepth(), depth);
  EXPECT_EQ(a.savedTarget, nullptr);
  EXPECT_EQ(a.savedDepth, nullptr);
  a.release();
  b.release();
}

TEST_F(RenderTextureTest, TargetAboveZeroWithoutDepthLeavesDepthAndUnbindsAtEnd) {
  RenderTexture t;
  ASSERT_TRUE(t.create(16, 8, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN));
  // beginAt(1) binds only slot 1 and, with no depth format, leaves slot 0 and the depth surface
  // alone; end() then unbinds slot 1.
  t.beginAt(1);
  EXPECT_EQ(boundTarget(1), t.surface);
  EXPECT_EQ(boundTarget(0), back);
  EXPECT_EQ(boundDepth(), depth);
  // Both targets receive a clear while bound.
  d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1, 0);
  t.end();
  EXPECT_EQ(boundTarget(1), nullptr);
  // The clear reached the bound texture's far corner (15, 7) as well as the back buffer.
  EXPECT_EQ(argbAt(t.surface, 15, 7), 0xFF123456u);
  t.clearToColor(0xFFFFFFFF);
  EXPECT_EQ(argbAt(t.surface, 0, 0), 0xFFFFFFFFu);
  t.clear();
  // clear() writes zero to every channel, alpha included.
  EXPECT_EQ(argbAt(t.surface, 0, 0), 0u);
  t.release();
  // release() zeroes the size but keeps the format for a later create.
  EXPECT_EQ(t.width, 0);
  EXPECT_EQ(t.format, D3DFMT_A8R8G8B8);  // format stays for a later create
}

TEST_F(RenderTextureTest, UploadCopiesAtMostTheStoredSize) {
  std::vector<uint32_t> frame(640 * 360), big(800 * 600);
  // Each pixel carries its own index in the low 24 bits, which fits since 640*360 and 800*600 are
  // below 2^24; alpha 0xFF or 0xFE tells the two frames apart.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000u | uint32_t(i);
  for (size_t i = 0; i < big.size(); ++i) big[i] = 0xFE000000u | uint32_t(i);
  RenderTexture t;
  ASSERT_TRUE(t.upload(frame.data(), 640, 640, 360));
  EXPECT_EQ(t.width, 640);
  EXPECT_EQ(t.height, 360);
  Surface* s = nullptr;
  t.texture->GetSurfaceLevel(0, &s);
  EXPECT_EQ(argbAt(s, 639, 359), frame[359 * 640 + 639]);
  // A larger frame later: 360 rows of 640 pixels, each read with the source's own pitch.
  ASSERT_TRUE(t.upload(big.data(), 800, 800, 600));
  EXPECT_EQ(argbAt(s, 639, 359), big[359 * 800 + 639]);
  EXPECT_EQ(argbAt(s, 5, 200), big[200 * 800 + 5]);
  // A smaller one leaves the rest as it was.
  ASSERT_TRUE(t.upload(frame.data(), 320, 320, 10));
  EXPECT_EQ(argbAt(s, 0, 1), frame[320]);
  EXPECT_EQ(argbAt(s, 600, 1), big[800 + 600]);
  s->Release();
  // A zero third argument makes upload fail.
  EXPECT_FALSE(t.upload(frame.data(), 640, 0, 360));
  t.release();
}

TEST_F(RenderTextureTest, ReleaseOfNothingIsHarmlessAndFailedCreationKeepsWhatWasMade) {
  RenderTexture empty;
  // release() and end() on a RenderTexture that was never created change no binding.
  empty.release();
  empty.end();
  EXPECT_EQ(boundTarget(0), back);
  RenderTexture partial;
  // The colour texture and surface are made before the depth format fails, and they stay set until
  // release().
  EXPECT_FALSE(partial.create(8, 8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8));  // not a depth format
  EXPECT_NE(partial.texture, nullptr);
  EXPECT_NE(partial.surface, nullptr);
  EXPECT_EQ(partial.depthTexture, nullptr);
  partial.release();
  RenderTexture bad;
  EXPECT_FALSE(bad.create(8, 8, D3DFORMAT(999), D3DFMT_UNKNOWN));
  // With creation failed, begin() and end() leave the back buffer bound.
  bad.begin();  // binds nothing
  EXPECT_EQ(boundTarget(0), back);
  bad.end();
  EXPECT_EQ(boundTarget(0), back);
}

}  // namespace
