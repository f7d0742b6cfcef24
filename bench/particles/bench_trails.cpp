// 200 trails of 40 segments built and drawn per frame on Mesa, against a
// baseline in the same run: the same number of vertices copied and drawn as
// one plain strip, without the trails' bookkeeping. A one-pixel read-back ends
// each frame so the driver has finished it.
//   SDL_VIDEODRIVER=offscreen ./particles_bench_trails
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/particles/Tail.h"
#include "game/particles/TailManager.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/VertexBuffer.h"
#include "platform/effect/EffectFactory.h"

namespace {

constexpr int kTrails = 200;
constexpr int kSegments = 40;  // committed point pairs per trail
constexpr UINT kSize = 512;

// The device, the shared effect and a camera over the trails.
struct Scene {
  bool open() {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    std::string err;
    if (FAILED(Device::CreateHeadless(pp, &d3dDevice, &err))) return false;
    if (FAILED(EffectFactory::createFromFile(d3dDevice, "data/shaders/ingame/techniques.fx", &mainEffect, nullptr)))
      return false;
    backend.reset(new EffectRenderBackend(d3dDevice, mainEffect));
    RenderBackend::install(backend.get());
    camera = new CameraComp;
    cameraHolder.addComponent(camera);
    camera->setPerspective(1.2f, 1.0f, 0.1f, 200.0f);
    camera->lookAt(Vector3(0, 10, 40), Vector3(0, 0, 0), Vector3(0, 1, 0));
    RenderManager::get().setCamera(camera);
    return true;
  }
  void finish() {
    Surface* back = nullptr;
    d3dDevice->GetBackBuffer(0, 0, 0, &back);
    D3DLOCKED_RECT lr{};
    if (back != nullptr && SUCCEEDED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) back->UnlockRect();
    if (back != nullptr) back->Release();
  }
  std::unique_ptr<EffectRenderBackend> backend;
  Entity cameraHolder;
  CameraComp* camera = nullptr;
};

Scene& scene() {
  static Scene s;
  static const bool opened = s.open();
  (void)opened;
  return s;
}

// kTrails trails moving along circles, each kept at kSegments pairs (a full strip starts again, as a fresh trail would).
struct Trails {
  Trails() {
    TailManager& tm = TailManager::get();
    tm.clear();
    tm.init();
    for (int i = 0; i < kTrails; ++i) {
      movers.emplace_back(new Entity);
      auto* tail = new Tail;
      tm.setupTail(tail, "tail_hun_hand");
      tail->tailDuration = 1e6f;
      tail->length = 100.0f;
      movers.back()->addComponent(tail);
      movers.back()->init();
    }
    // Full strips from the start.
    for (int f = 0; f < kSegments; ++f) step();
  }
  ~Trails() { TailManager::get().clear(); }
  void step() {
    ++frame;
    for (int i = 0; i < kTrails; ++i) {
      Tail* tail = movers[i]->getComponent<Tail>();
      if (tail->vertexCount >= 2 * kSegments) tail->vertexCount = 0;
      const float a = 0.05f * frame + 0.0314f * i;
      movers[i]->setPosition(Vector3(std::cos(a) * (5.0f + i * 0.1f), i * 0.05f, std::sin(a) * (5.0f + i * 0.1f)));
    }
    TailManager::get().update();
  }
  std::vector<std::unique_ptr<Entity>> movers;
  int frame = 0;
};

// The buffer holds 6000 vertices a frame: of 200 full trails, those that fit are drawn, the rest are cut.
void BM_TrailsBuiltAndDrawn(benchmark::State& state) {
  Scene& s = scene();
  if (mainEffect == nullptr) {
    state.SkipWithError("no device or effect");
    return;
  }
  Trails trails;
  TailManager& tm = TailManager::get();
  for (auto _ : state) {
    trails.step();
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d3dDevice->BeginScene();
    tm.render();
    d3dDevice->EndScene();
    s.finish();
  }
  state.counters["vertices"] = tm.getRenderer().getVertexCursor();
}
BENCHMARK(BM_TrailsBuiltAndDrawn)->Unit(benchmark::kMillisecond);

// Baseline: the vertices of one such trail frame, copied into a buffer and drawn as one strip.
void BM_BaselineOnePlainStrip(benchmark::State& state) {
  Scene& s = scene();
  if (mainEffect == nullptr) {
    state.SkipWithError("no device or effect");
    return;
  }
  Trails trails;
  const TailRenderer& r = TailManager::get().getRenderer();
  const unsigned count = r.getVertexCursor();
  const std::vector<TailVertex> vertices(r.getVertices().begin(), r.getVertices().begin() + count);
  VertexBuffer* vb = nullptr;
  d3dDevice->CreateVertexBuffer(count * sizeof(TailVertex), D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb);
  for (auto _ : state) {
    void* p = nullptr;
    vb->Lock(0, count * sizeof(TailVertex), &p, D3DLOCK_DISCARD);
    std::memcpy(p, vertices.data(), count * sizeof(TailVertex));
    vb->Unlock();
    d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d3dDevice->BeginScene();
    RenderBackend& fx = RenderBackend::current();
    fx.setTechnique("tech_tail");
    fx.commit();
    if (fx.beginTechnique() > 0) {
      fx.beginPass(0);
      d3dDevice->SetStreamSource(0, vb, 0, sizeof(TailVertex));
      d3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, count - 2);
      fx.endPass();
    }
    fx.endTechnique();
    d3dDevice->EndScene();
    s.finish();
  }
  vb->Release();
  state.counters["vertices"] = count;
}
BENCHMARK(BM_BaselineOnePlainStrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
