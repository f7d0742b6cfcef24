// Particle simulation and drawing.
//   BM_Simulate: 100,000 live particles (100 systems of 1,000) advanced one frame,
//   serial and one system per task on every thread, each against the same
//   particles moved by a plain loop in the same run (per_plain); items are particles.
//   BM_UpdateAndDraw: 200 active groups (ten kinds, 30 particles each) updated by
//   the particle manager's parallel loop and drawn by its stage 0 batch on Mesa at
//   1280 x 720, the clear and the read-back outside the timed part; the counters
//   give the time per group and the draw calls per frame (one per system name).
#include <benchmark/benchmark.h>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/particles/ParticleDevice.h"
#include "game/particles/ParticleEnv.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleRenderBatch.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/EffectFactory.h"

namespace {

float g_now = 0.0f;
float now() { return g_now; }
float delta() { return 1.0f / 60.0f; }

void looping(ParticleSystem& s, int n) {
  s.emitterMaxParticles.orVal = n;
  s.autoSpawnTime = false;
  s.particleSpawnTime.orVal = 0.0f;
  s.particleLifeTime.orVal = 1e6f;  // nobody dies: the count stays
  s.particleSpeed.orVal = 1.0f;
  s.particleGravityScale.orVal = 0.2f;
  s.particleEmitAngle.orVal = 30.0f;
  s.prototype.alpha.strengths[3].strength = 0.0f;  // life curves switched on
  s.prototype.size.strengths[2].strength = 2.0f;
}

std::vector<ParticleSystem> makeSystems() {
  ParticleEnv::setClock(&now, &delta);
  std::vector<ParticleSystem> systems(100);
  for (ParticleSystem& s : systems) {
    looping(s, 1000);
    s.activate();
    s.update(Vector3(), Vector3(), 0.0f);
  }
  return systems;
}

// The baseline: the same 100,000 particles as plain structs moved by a plain loop that does
// the work the systems above ask for (age, two keyed curves, gravity, the move, the instance
// written out), nothing else.
struct PlainParticle {
  float px, py, pz, vx, vy, vz, age, life, alpha, size;
};
struct PlainInstance {
  float px, py, pz, scale, alpha, rotation;
};
struct PlainSystem {
  std::vector<PlainParticle> particles;
  std::vector<PlainInstance> instances;
  PlainSystem() : particles(1000), instances(1000) {
    for (size_t i = 0; i < particles.size(); ++i) {
      PlainParticle& p = particles[i];
      p = PlainParticle{0, 0, 0, 0.1f * float(i % 7), 1.0f, 0.1f * float(i % 5), 0, 1e6f, 1, 1};
    }
  }
  static float keyed(float t, float a, float b) { return t < 0.5f ? a + (b - a) * 2.0f * t : b; }
  void update(float dt) {
    for (size_t i = 0; i < particles.size(); ++i) {
      PlainParticle& p = particles[i];
      p.age += dt;
      const float t = p.age / p.life;
      const float alpha = p.alpha * keyed(t, 1.0f, 0.0f);
      const float size = p.size * keyed(t, 1.0f, 2.0f);
      p.vy -= 9.81f * 0.2f * dt;
      p.px += p.vx * dt;
      p.py += p.vy * dt;
      p.pz += p.vz * dt;
      instances[i] = PlainInstance{p.px, p.py, p.pz, size, alpha, instances[i].rotation + dt};
    }
  }
};

// Argument 0: serial, 1: one system per task on every thread. Each iteration advances the
// game's systems (timed) and then the plain ones the same way; per_plain is the ratio of
// the two medians.
void BM_Simulate(benchmark::State& state) {
  std::vector<ParticleSystem> systems = makeSystems();
  std::vector<PlainSystem> plain(systems.size());
  const bool parallel = state.range(0) != 0;
  std::vector<double> game, baseline;
  const auto timed = [](auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    g_now += 1.0f / 60.0f;
    const double g = timed([&] {
      if (parallel) {
        tbb::parallel_for(size_t(0), systems.size(), [&](size_t i) { systems[i].update(Vector3(), Vector3(), 0.0f); });
      } else {
        for (ParticleSystem& s : systems) s.update(Vector3(), Vector3(), 0.0f);
      }
    });
    const double b = timed([&] {
      if (parallel) {
        tbb::parallel_for(size_t(0), plain.size(), [&](size_t i) { plain[i].update(1.0f / 60.0f); });
      } else {
        for (PlainSystem& s : plain) s.update(1.0f / 60.0f);
      }
    });
    benchmark::DoNotOptimize(plain[0].instances.data());
    state.SetIterationTime(g);
    game.push_back(g);
    baseline.push_back(b);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  state.SetLabel(parallel ? "all threads" : "serial");
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["plain_ms"] = 1e3 * median(baseline);
  state.counters["per_plain"] = median(baseline) > 0 ? median(game) / median(baseline) : 0;
}
BENCHMARK(BM_Simulate)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UpdateAndDraw(benchmark::State& state) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 1280;
  pp.BackBufferHeight = 720;
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  Device* dev = nullptr;
  std::string error;
  if (FAILED(Device::CreateHeadless(pp, &dev, &error))) {
    state.SkipWithError(error.c_str());
    return;
  }
  d3dDevice = dev;
  Effect* fx = nullptr;
  TextBuffer* errors = nullptr;
  if (FAILED(EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors))) {
    state.SkipWithError("the shared effect does not compile (run from the repository root)");
    return;
  }
  mainEffect = fx;
  {
    EffectRenderBackend backend(dev, fx);
    RenderBackend::install(&backend);
    ParticleEnv::setClock(&now, &delta);

    Entity cameraHolder;
    CameraComp* camera = new CameraComp;
    cameraHolder.addComponent(camera);
    camera->setPerspective(1.0f, 1280.0f / 720.0f, 0.1f, 500.0f);
    camera->lookAt(Vector3(0, 10, 40), Vector3(0, 0, 0), Vector3(0, 1, 0));
    RenderManager::get().setCamera(camera);

    // The game's manager: its parallel update and its stage 0 batch (depth
    // sorted, 12288 instances, three frames), with the sample data loaded.
    ParticleSystemManager& manager = ParticleSystemManager::get();
    manager.init();
    std::vector<std::unique_ptr<Entity>> owners;
    for (int i = 0; i < 200; ++i) {
      owners.emplace_back(new Entity);
      owners.back()->getTransform()->setPosition(Vector3(float(i % 20) * 3 - 30, 0, float(i / 20) * -3));
      ParticleGroupComp* g = new ParticleGroupComp;
      owners.back()->addComponent(g);
      ParticleSystem& s = g->addSystem();
      looping(s, 30);
      s.name = "kind_" + std::to_string(i % 10);
      s.blendType = i % 2;
      s.textureName = "glow";
      g->isAutoPlay = true;
      owners.back()->init();  // registers with the manager: list 0, stage 0
    }
    ParticleRenderBatch& batch = manager.renderBatches[0];
    int draws = 0;
    for (auto _ : state) {
      state.PauseTiming();
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
      state.ResumeTiming();
      g_now += 1.0f / 60.0f;
      manager.update();
      manager.renderStage(0);
      draws = batch.frames[size_t(batch.currentFrame)].rangeCount;
      // The read-back waits for the device: the submission is timed, the drawing is not.
      state.PauseTiming();
      Surface* back = nullptr;
      dev->GetBackBuffer(0, 0, 0, &back);
      D3DLOCKED_RECT lr{};
      if (back && SUCCEEDED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {  // waits for the GPU
        D3DCOLOR sink = *static_cast<D3DCOLOR*>(lr.pBits);
        benchmark::DoNotOptimize(sink);
        back->UnlockRect();
      }
      if (back) back->Release();
      state.ResumeTiming();
    }
    state.counters["draws_per_frame"] = draws;
    state.counters["groups"] = 200;
    // Seconds per group: the frame's update and draw shared out over its groups.
    state.counters["time_per_group"] =
        benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * 200);
    owners.clear();
    manager.clear();
    RenderManager::get().setCamera(nullptr);
    ParticleDevice::install(nullptr);
    RenderBackend::install(nullptr);
  }
  fx->Release();
  mainEffect = nullptr;
  d3dDevice = nullptr;
  dev->Release();
}
BENCHMARK(BM_UpdateAndDraw)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
