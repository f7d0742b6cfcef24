#pragma once
// The reference full-screen pass every bench's figures are multiples of: one
// triangle strip over a 1280x720 RGBA8 target whose fragment program averages the
// 16 texels of the 4x4 neighbourhood around its pixel in one 1280x720 RGBA8
// texture (point sampled, no mipmaps) and does nothing else, drawn through the
// device and effect layers. run() waits for the device (a one-pixel read-back)
// after each pass; seconds() is the median of several.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/d3d9/Device.h"
#include "platform/effect/EffectFactory.h"

namespace benchpass {

inline const char* const kSixteenTapEffect = R"(
[common]
uniform sampler2D source;
[sampler source]
MinFilter = POINT
MagFilter = POINT
MipFilter = NONE
AddressU = CLAMP
AddressV = CLAMP
[vertex vs_quad]
layout(location = POSITION0) in vec3 p;
layout(location = TEXCOORD0) in vec2 uv;
out vec2 v_uv;
void main() { gl_Position = vec4(p, 1.0); v_uv = uv; }
[fragment fs_sixteen_taps]
in vec2 v_uv;
#define TAP(x, y) textureOffset(source, v_uv, ivec2(x, y))
void main() {
  oColor0 = (TAP(-2, -2) + TAP(-1, -2) + TAP(0, -2) + TAP(1, -2) +
             TAP(-2, -1) + TAP(-1, -1) + TAP(0, -1) + TAP(1, -1) +
             TAP(-2, 0) + TAP(-1, 0) + TAP(0, 0) + TAP(1, 0) +
             TAP(-2, 1) + TAP(-1, 1) + TAP(0, 1) + TAP(1, 1)) * 0.0625;
}
[technique tech_sixteen_taps]
pass p0
  vertex = vs_quad
  fragment = fs_sixteen_taps
  ZEnable = FALSE
  ZWriteEnable = FALSE
  CullMode = NONE
  AlphaBlendEnable = FALSE
)";

class SixteenTapPass {
 public:
  static constexpr int kWidth = 1280, kHeight = 720;

  /// Compiles the pass and makes its target and texture on dev; false with a message.
  bool open(Device* dev) {
    dev_ = dev;
    char path[] = "/tmp/nerith_bench_pass16_XXXXXX.fx";
    const int fd = mkstemps(path, 3);
    if (fd < 0) return false;
    close(fd);
    std::ofstream(path) << kSixteenTapEffect;
    TextBuffer* errors = nullptr;
    const HRESULT hr = EffectFactory::createFromFile(dev, path, &fx_, &errors);
    std::remove(path);
    if (FAILED(hr)) {
      std::fprintf(stderr, "16-tap pass: %s\n", errors ? static_cast<const char*>(errors->GetBufferPointer()) : "no effect");
      return false;
    }
    if (errors) errors->Release();
    if (FAILED(dev->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                  &target_)))
      return false;
    if (FAILED(dev->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source_))) return false;
    D3DLOCKED_RECT lr{};
    if (FAILED(source_->LockRect(0, &lr, nullptr, 0))) return false;
    for (UINT y = 0; y < UINT(kHeight); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (UINT x = 0; x < UINT(kWidth); ++x) row[x] = 0xFF000000u | ((x * 7 + y * 13) * 2654435761u >> 8);
    }
    source_->UnlockRect(0);
    draw();
    finish();  // the first draw links the program
    return true;
  }

  ~SixteenTapPass() {
    for (Unknown* o : {static_cast<Unknown*>(target_), static_cast<Unknown*>(source_)})
      if (o) o->Release();
    if (fx_) fx_->Release();
  }

  /// Draws the pass into its target (render target 0 is restored afterwards).
  void draw() {
    Surface* old = nullptr;
    dev_->GetRenderTarget(0, &old);
    dev_->SetRenderTarget(0, target_->surfaceAt(0, 0));
    fx_->SetTexture("source", source_);
    fx_->SetTechnique("tech_sixteen_taps");
    struct V {
      float x, y, z, u, v;
    };
    const V quad[4] = {{-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    UINT passes = 0;
    fx_->Begin(&passes, 0);
    fx_->BeginPass(0);
    dev_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    fx_->EndPass();
    fx_->End();
    if (old) {
      dev_->SetRenderTarget(0, old);
      old->Release();
    }
  }

  /// Waits until the pass is drawn.
  void finish() {
    Surface* s = target_->surfaceAt(0, 0);
    D3DLOCKED_RECT lr{};
    const RECT one{0, 0, 1, 1};
    if (SUCCEEDED(s->LockRect(&lr, &one, D3DLOCK_READONLY))) s->UnlockRect();
  }

  /// Median seconds of one pass, drawn and finished, over n passes.
  double seconds(int n) {
    std::vector<double> times;
    for (int i = 0; i < std::max(n, 1); ++i) {
      const auto start = std::chrono::steady_clock::now();
      draw();
      finish();
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
  }

 private:
  Device* dev_ = nullptr;
  Effect* fx_ = nullptr;
  Texture* target_ = nullptr;
  Texture* source_ = nullptr;
};

}  // namespace benchpass
