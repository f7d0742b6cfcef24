#pragma once
// The reference full-screen pass the frame's figures are multiples of: one
// triangle strip over a 1280x720 RGBA16F target whose fragment program takes 16
// texture taps per pixel, 8 from each of two mipmapped 1024x1024 RGBA8 textures
// with trilinear filtering, plus a little arithmetic, drawn through the device and
// effect layers. run() waits for the device (a one-pixel read-back) after each pass.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/d3d9/Device.h"
#include "platform/effect/EffectFactory.h"

namespace benchpass {

inline const char* const kSixteenTapEffect = R"(
[common]
uniform sampler2D texture_a;
uniform sampler2D texture_b;
[sampler texture_a]
MinFilter = LINEAR
MagFilter = LINEAR
MipFilter = LINEAR
AddressU = WRAP
AddressV = WRAP
[sampler texture_b]
MinFilter = LINEAR
MagFilter = LINEAR
MipFilter = LINEAR
AddressU = WRAP
AddressV = WRAP
[vertex vs_quad]
layout(location = POSITION0) in vec3 p;
layout(location = TEXCOORD0) in vec2 uv;
out vec2 v_uv;
void main() { gl_Position = vec4(p, 1.0); v_uv = uv; }
[fragment fs_sixteen_taps]
in vec2 v_uv;
void main() {
  vec4 c = vec4(0.0);
  for (int i = 0; i < 8; ++i) {
    vec2 o = vec2(cos(float(i) * 0.785), sin(float(i) * 0.785)) * 0.004;
    c += texture(texture_a, v_uv * 1.7 + o);
    c += texture(texture_b, v_uv * 0.9 - o);
  }
  oColor0 = pow(c * 0.0625, vec4(1.1)) + vec4(sin(v_uv.x * 12.0) * 0.01);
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

  /// Compiles the pass and makes its target and textures on dev; false with a message.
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
    if (FAILED(dev->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT,
                                  &target_)))
      return false;
    for (Texture** t : {&a_, &b_}) {
      if (FAILED(dev->CreateTexture(1024, 1024, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t))) return false;
      for (UINT level = 0, size = 1024; size > 0; ++level, size /= 2) {
        D3DLOCKED_RECT lr{};
        if (FAILED((*t)->LockRect(level, &lr, nullptr, 0))) break;
        for (UINT y = 0; y < size; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
          for (UINT x = 0; x < size; ++x) row[x] = 0xFF000000u | ((x * 7 + y * 13 + level * 31) * 2654435761u >> 8);
        }
        (*t)->UnlockRect(level);
      }
    }
    draw();
    finish();  // the first draw links the program
    return true;
  }

  ~SixteenTapPass() {
    for (Unknown* o : {static_cast<Unknown*>(target_), static_cast<Unknown*>(a_), static_cast<Unknown*>(b_)})
      if (o) o->Release();
    if (fx_) fx_->Release();
  }

  /// Draws the pass into its target (the device's render target 0 is left pointing at it).
  void draw() {
    Surface* old = nullptr;
    dev_->GetRenderTarget(0, &old);
    dev_->SetRenderTarget(0, target_->surfaceAt(0, 0));
    fx_->SetTexture("texture_a", a_);
    fx_->SetTexture("texture_b", b_);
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
    double best[64];
    n = n < 1 ? 1 : (n > 64 ? 64 : n);
    for (int i = 0; i < n; ++i) {
      const auto start = std::chrono::steady_clock::now();
      draw();
      finish();
      best[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0 && best[j] < best[j - 1]; --j) std::swap(best[j], best[j - 1]);
    return best[n / 2];
  }

 private:
  Device* dev_ = nullptr;
  Effect* fx_ = nullptr;
  Texture* target_ = nullptr;
  Texture* a_ = nullptr;
  Texture* b_ = nullptr;
};

}  // namespace benchpass
