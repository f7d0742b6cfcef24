#pragma once
// A headless device with the game's shared effect for the post-processing tests,
// plus small picture helpers: textures filled from a function, a bound back target,
// read-back of 8-bit and half-float pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/postprocess/PostProcessManager.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderTexture.h"
#include "game/render/RenderUtils.h"
#include "game/render/TextureManager.h"
#include "tests/game/render/GameEffectGL.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

class PostGL : public ::testing::Test {
 public:
  /// A grey level as an opaque ARGB value.
  static uint32_t grey(int v) { return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

 protected:
  static constexpr int kW = 32, kH = 16;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(fixtures::openGameEffect(kW, kH, dev, fx));
    ASSERT_EQ(back.create(kW, kH, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN), true);
    dev->SetRenderTarget(0, back.surface);
  }

  void TearDown() override {
    PostProcessManager::get().releaseDeviceResources();
    TextureManager::get().releaseAll();  // the displacement ring's texture
    for (RenderTexture* t : owned_) t->release();
    for (RenderTexture* t : owned_) delete t;
    back.release();
    mainEffect = nullptr;
    if (fx) fx->Release();
    if (dev) dev->Release();
    d3dDevice = nullptr;
  }

  /// A kW x kH (or w x h) 8-bit texture whose pixel (x, y) is the ARGB value of f.
  RenderTexture* picture(const std::function<uint32_t(int x, int y)>& f, int w = kW, int h = kH) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = f(x, y);
    RenderTexture* t = new RenderTexture;
    owned_.push_back(t);
    EXPECT_TRUE(t->upload(px.data(), w, w, h));
    return t;
  }
  /// A render target owned by the test.
  RenderTexture* target(D3DFORMAT format, int w = kW, int h = kH) {
    RenderTexture* t = new RenderTexture;
    owned_.push_back(t);
    EXPECT_TRUE(t->create(w, h, format, D3DFMT_UNKNOWN));
    return t;
  }

  /// Red channel (0..255) of the bound back target at (x, y).
  int backRed(int x, int y) { return int((gfxtest::argbAt(back.surface, x, y) >> 16) & 0xFF); }

  /// Sets a named float parameter of the shared effect.
  void setFloat(const char* name, float v) { fx->SetFloat(fx->GetParameterByName(nullptr, name), v); }
  /// Sets a named float array parameter.
  void setFloats(const char* name, std::vector<float> v) {
    fx->SetFloatArray(fx->GetParameterByName(nullptr, name), v.data(), UINT(v.size()));
  }
  /// Sets a named texture parameter.
  void setTexture(const char* name, RenderTexture* t) {
    fx->SetTexture(fx->GetParameterByName(nullptr, name), t ? t->getTexture() : nullptr);
  }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  RenderTexture back;

 private:
  std::vector<RenderTexture*> owned_;
};
