#pragma once
// The sample level as the game runs it, in-process: one offscreen device and the
// shared effect for the program's life (as the game makes them before any level),
// the game's scene hooks, and the level reached from the title menu by the game's
// own scene switch. Run from the repository root with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/GameSceneHooks.h"
#include "game/core/Application.h"
#include "game/core/Config.h"
#include "game/core/DemoGame.h"
#include "game/core/Log.h"
#include "game/core/Profiler.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/Device.h"

namespace levelbench {

constexpr int kMenu = 0;
constexpr int kLevel = 1;

inline double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

/// CPU seconds all threads of the process have used (the driver's rasterizer threads among them).
inline double processCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

/// CPU seconds the calling thread has used.
inline double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

class Level {
 public:
  /// The device of w x h, the shared effect and the game booted to its title menu; false with a message.
  bool open(int w, int h) {
    Log::setSink([](LogLevel, const char*) {});
    D3DPRESENT_PARAMETERS pp = GraphicsDevice::presentParameters(w, h, false, 0);
    std::string err;
    if (FAILED(Device::CreateHeadless(pp, &d3dDevice, &err)) || d3dDevice == nullptr) {
      std::fprintf(stderr, "no device: %s (set SDL_VIDEODRIVER=offscreen)\n", err.c_str());
      return false;
    }
    RenderDevice::set(&adapter_);
    // Held throughout, so the GL context stays current on this thread between frames.
    lockRenderMutex();
    Application::width = w;
    Application::height = h;
    // The player's settings as the game reads them (the quality switches among them), at the bench's size.
    Config::get().load(Config::kDefaultPath);
    Config::get().x_res = w;
    Config::get().y_res = h;
    GameSceneHooks::installGlobals();
    if (!loadEffectFile("ingame/techniques", false)) {
      std::fprintf(stderr, "the shared effect did not compile (run from the repository root)\n");
      return false;
    }
    GameSceneHooks::installEffectBackend();
    SceneHooks::set(&hooks_);
    game_.setScreenSize(w, h);
    game_.boot();
    frame();  // the title menu, as data/demo.xml asks
    return SceneManager::get().getCurrentIndex() == kMenu;
  }

  /// One frame as the game's loop runs it: update, the profiler's frame end, render (with present).
  void frame() {
    update();
    render();
  }
  void update() {
    game_.update();
    Profiler::get().endFrame();
  }
  void render() { game_.render(); }

  /// Waits until the device has finished everything drawn so far (a one-pixel read-back).
  static void finish() {
    Surface* back = nullptr;
    if (FAILED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) || back == nullptr) return;
    D3DLOCKED_RECT lr{};
    const RECT one{0, 0, 1, 1};
    if (SUCCEEDED(back->LockRect(&lr, &one, D3DLOCK_READONLY))) {
      benchmark::DoNotOptimize(lr.pBits);
      back->UnlockRect();
    }
    back->Release();
  }

  /// Switches to scene `index` the way the menu does and runs the frame that loads it; the
  /// seconds of the load (the frame's update) and of its drawing (render and finish).
  struct Split {
    double load = 0, draw = 0;
  };
  Split switchTo(int index) {
    SceneManager::get().changeScene(index);
    const double start = now();
    game_.update();
    Profiler::get().endFrame();
    const double loaded = now();
    game_.render();
    finish();
    return Split{loaded - start, now() - loaded};
  }

  bool inLevel() const { return SceneManager::get().getCurrentIndex() == kLevel; }

 private:
  GraphicsDevice adapter_;
  GameSceneHooks hooks_;
  DemoGame game_;
};

/// Runs the registered benchmarks and ends the process without the managers' exit-time
/// teardown (the game ends through its window, which a benchmark does not have).
inline int runAndExit(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace levelbench
