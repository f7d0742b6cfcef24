// The post-processing chain of a level at 1280 x 720 offscreen (the fog stage, a running
// colour fade and SMAA's three passes into the back buffer), reported as a multiple of one
// full-screen 16-tap pass timed in the same
// run (bench/common/SixteenTapPass.h, medians of both). A one-pixel read-back ends each
// frame so the driver has finished it.
//   SDL_VIDEODRIVER=offscreen ./bench_post_chain
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/SixteenTapPass.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"
#include "platform/effect/EffectFactory.h"

namespace {

// The back buffer, the Config resolution and the scene texture all use this one size, so every
// pass of the chain runs at the size of its input.
constexpr int kWidth = 1280, kHeight = 720;

// Everything the chain needs. BM_PostChain keeps one in a static, so it is opened once per process
// however often the library calls the benchmark.
struct Bench {
  Device* dev = nullptr;
  Effect* fx = nullptr;
  RenderTexture scene;
  Surface* back = nullptr;

  // Publishes the device and effect through the globals d3dDevice and mainEffect and sets Config's
  // resolution, all before PostProcessManager::init; returns false if the device or the effect
  // cannot be made.
  bool open() {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    std::string err;
    if (FAILED(Device::CreateHeadless(pp, &dev, &err))) {
      std::fprintf(stderr, "no device: %s\n", err.c_str());
      return false;
    }
    d3dDevice = dev;
    Config::get().x_res = kWidth;
    Config::get().y_res = kHeight;
    TextBuffer* errors = nullptr;
    if (FAILED(EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors))) return false;
    mainEffect = fx;
    dev->GetBackBuffer(0, 0, 0, &back);
    // A 16-bit float RGBA target with no depth, filled with one constant colour; it is the input
    // of every chain run.
    scene.create(kWidth, kHeight, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
    scene.clearToColor(0xFF406080);
    PostProcessManager::get().init();
    // A fade that never ends keeps the component phase drawing every frame.
    PostProcessManager::get().trigger("FinalWhiteFadein", 0.0f, nullptr, nullptr);
    GameTimer::get().delta = 0.0f;
    return true;
  }

  // Locking one pixel read-only makes the caller wait until the surface has been drawn; with a
  // null surface or a failed lock nothing waits, and the timing then covers only submission.
  static void finish(Surface* s) {
    D3DLOCKED_RECT lr{};
    RECT one{0, 0, 1, 1};
    if (s && SUCCEEDED(s->LockRect(&lr, &one, D3DLOCK_READONLY))) s->UnlockRect();
  }
  void finish() { finish(back); }

  benchpass::SixteenTapPass pass;

  void chain() {
    PostProcessManager::get().render(&scene);
    finish();
  }
};

// Mean wall time over n back-to-back calls; n must be positive.
template <class F>
double secondsPerCall(F f, int n) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

void BM_PostChain(benchmark::State& state) {
  static Bench bench;
  // The result of open is kept, so a failure is reported once and every later call skips at once.
  static bool ready = bench.open();
  if (!ready) {
    state.SkipWithError("no device or effect");
    return;
  }
  static const bool passReady = bench.pass.open(bench.dev);
  if (!passReady) {
    state.SkipWithError("the 16-tap pass did not compile");
    return;
  }
  bench.chain();  // first use compiles the programs
  const double baseline = bench.pass.seconds(11);
  // The library's own timing; the counters below come from separate samples taken afterwards.
  for (auto _ : state) bench.chain();
  // With BENCH_PASSES set, each stage is timed alone as a mean of three calls. Fog waits on the
  // swap target it writes, the other two on the back buffer.
  if (std::getenv("BENCH_PASSES")) {
    PostProcessManager& m = PostProcessManager::get();
    std::fprintf(stderr, "fog %.1f ms\n", 1e3 * secondsPerCall([&] { m.getHdrChain().run(&bench.scene, &m.getSwapTarget()); Bench::finish(m.getSwapTarget().surface); }, 3));
    std::fprintf(stderr, "smaa %.1f ms\n", 1e3 * secondsPerCall([&] { m.getSmaa().run(&bench.scene, nullptr); bench.finish(); }, 3));
    std::fprintf(stderr, "fxaa %.1f ms\n", 1e3 * secondsPerCall([&] { m.getFxaa().render(&bench.scene, nullptr); bench.finish(); }, 3));
  }
  std::vector<double> chains;
  for (int i = 0; i < 11; ++i) chains.push_back(secondsPerCall([] { bench.chain(); }, 1));
  // With eleven samples, index 5 is the middle one (five below, five above); nth_element puts it
  // there without sorting the whole vector.
  std::nth_element(chains.begin(), chains.begin() + 5, chains.end());
  const double chain = chains[5];
  state.counters["pass16_ms"] = baseline * 1e3;
  state.counters["multiple_of_pass16"] = chain / baseline;
}

}  // namespace

// Real time, because the read-back makes the thread wait on the GPU, and that wait is not CPU
// time.
BENCHMARK(BM_PostChain)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
