#pragma once
// What the draw benchmarks share: a headless Mesa device, the game's shared
// effect (data/shaders/ingame/techniques.fx) behind the game's render backend,
// a camera whose parameters the scene techniques read, white material maps,
// and a frame end that waits for the GPU (a one-pixel read-back). Run from the
// repository root with SDL_VIDEODRIVER=offscreen.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/EffectFactory.h"

namespace benchgl {

class GameEffectBench {
 public:
  /// Opens everything at width x height looking from eye at target; false with the reason in error.
  bool open(UINT width, UINT height, const Vector3& eye, const Vector3& target, std::string& error) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (FAILED(Device::CreateHeadless(pp, &dev, &error))) return false;
    d3dDevice = dev;
    TextBuffer* errors = nullptr;
    if (FAILED(EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors))) {
      error = errors ? static_cast<const char*>(errors->GetBufferPointer())
                     : "the shared effect does not compile (run from the repository root)";
      return false;
    }
    if (errors) errors->Release();
    mainEffect = fx;
    backend.reset(new EffectRenderBackend(dev, fx));
    RenderBackend::install(backend.get());
    camera = new CameraComp;
    cameraHolder.addComponent(camera);
    camera->setPerspective(1.0f, float(width) / float(height), 0.1f, 500.0f);
    camera->lookAt(eye, target, Vector3(0, 1, 0));
    if (SUCCEEDED(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white))) {
      D3DLOCKED_RECT lr{};
      const D3DCOLOR c = 0xFFFFFFFF;
      if (SUCCEEDED(white->LockRect(0, &lr, nullptr, 0))) {
        std::memcpy(lr.pBits, &c, 4);
        white->UnlockRect(0);
      }
    }
    dev->GetBackBuffer(0, 0, 0, &back);
    return true;
  }

  /// Clears the frame and sets what every scene technique reads from the camera.
  void beginFrame() {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    RenderBackend& r = *backend;
    r.setMatrix("view", camera->view);
    r.setMatrix("view_proj", camera->viewProjection);
    r.setFloat("camera_zfar", camera->zfar);
    r.setTexture("texture_diffuse", white);
    // What a material without those maps binds: they multiply the albedo.
    r.setTexture("texture_rgb_multiply", white);
    r.setTexture("texture_lightmap", white);
    r.setBool("useChannel2", false);
  }

  /// Waits until the GPU has drawn the frame.
  void finishFrame() {
    const RECT one{0, 0, 1, 1};
    D3DLOCKED_RECT lr{};
    if (back && SUCCEEDED(back->LockRect(&lr, &one, D3DLOCK_READONLY))) {
      volatile uint8_t sink = *static_cast<uint8_t*>(lr.pBits);
      (void)sink;
      back->UnlockRect();
    }
  }

  /// The share of the frame's pixels drawn over the black clear (shows a baseline draws the same picture).
  double coveredFraction() {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT lr{};
    if (!back || FAILED(back->GetDesc(&desc)) || FAILED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return 0.0;
    size_t covered = 0;
    for (UINT y = 0; y < desc.Height; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) covered += (row[x] & 0xFFFFFFu) != 0;
    }
    back->UnlockRect();
    return double(covered) / double(desc.Width * desc.Height);
  }

  ~GameEffectBench() {
    RenderBackend::install(nullptr);
    backend.reset();
    if (back) back->Release();
    if (white) white->Release();
    mainEffect = nullptr;
    if (fx) fx->Release();
    d3dDevice = nullptr;
    if (dev) dev->Release();
  }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  std::unique_ptr<EffectRenderBackend> backend;
  Entity cameraHolder;
  CameraComp* camera = nullptr;
  Texture* white = nullptr;
  Surface* back = nullptr;
};

/// Seconds that f takes.
template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// The middle of the samples (0 for none).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace benchgl
