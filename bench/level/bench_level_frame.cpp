// The sample level's frame at 1280x720 on Mesa, as the game's loop runs it with the
// clock stepping 1/60 s a frame: the main thread's CPU time per frame (update and
// render, including the driver's work on that thread) and the frame's wall time from
// the start of its drawing until the device has finished it, each as a multiple of the
// reference full-screen 16-tap pass timed in the same run (bench/common/SixteenTapPass.h).
// "lit" is the frame drawn with the post-processing chain switched off (its plain copy instead).
// BENCH_PROFILE=1 also prints the game's profiler report (the "profilerEnabled" entries);
// BENCH_PROFILE=device makes each entry wait for the device, so it shows the device's time.
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/level/bench_level_frame --benchmark_repetitions=5
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "bench/common/SixteenTapPass.h"
#include "bench/level/LevelBench.h"
#include "game/core/InputManager.h"
#include "game/core/GameTimer.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/RenderManager.h"
#include "platform/base/Clock.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

levelbench::Level* g_level = nullptr;
benchpass::SixteenTapPass* g_pass = nullptr;
long g_frame = 0;

uint32_t frameClock() { return static_cast<uint32_t>(1000 + g_frame * 1000 / 60); }

bool ready() {
  if (g_level) return g_level->inLevel();
  g_level = new levelbench::Level;  // lives to the end, as in LevelBench.h
  if (!g_level->open(kWidth, kHeight)) return false;
  platform::setClockSource(&frameClock);
  g_pass = new benchpass::SixteenTapPass;
  if (!g_pass->open(d3dDevice)) return false;
  g_level->switchTo(levelbench::kLevel);
  return g_level->inLevel();
}

struct FrameTimes {
  double cpu = 0, updateCpu = 0, renderCpu = 0, wall = 0, drawWall = 0;
};

// One frame as Application::runFrame runs it, timed in parts.
FrameTimes timedFrame() {
  FrameTimes t;
  ++g_frame;
  const double cpu0 = levelbench::threadCpu(), wall0 = levelbench::now();
  GameTimer& timer = GameTimer::get();
  timer.update();
  InputManager::get().update(timer.delta);
  g_level->update();
  const double cpu1 = levelbench::threadCpu(), wall1 = levelbench::now();
  g_level->render();
  const double cpu2 = levelbench::threadCpu();
  levelbench::Level::finish();
  const double wall2 = levelbench::now();
  t.updateCpu = cpu1 - cpu0;
  t.renderCpu = cpu2 - cpu1;
  t.cpu = cpu2 - cpu0;
  t.drawWall = wall2 - wall1;
  t.wall = wall2 - wall0;
  return t;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void BM_LevelFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the level did not load (device, effect or data missing)");
    return;
  }
  for (int i = 0; i < 3; ++i) timedFrame();  // past the load's first frames
  const double passBefore = g_pass->seconds(5);
  std::vector<double> cpu, updateCpu, renderCpu, draw;
  const uint64_t draws0 = d3dDevice->drawCount(), lights0 = DeferredRenderer::get().lightPassCount();
  for (auto _ : state) {
    const FrameTimes t = timedFrame();
    cpu.push_back(t.cpu);
    updateCpu.push_back(t.updateCpu);
    renderCpu.push_back(t.renderCpu);
    draw.push_back(t.drawWall);
  }
  const double frames = double(state.iterations());
  state.counters["draws"] = double(d3dDevice->drawCount() - draws0) / frames;
  state.counters["light_passes"] = double(DeferredRenderer::get().lightPassCount() - lights0) / frames;
  // The lit frame: the same frame with the post-processing chain replaced by its plain copy.
  RenderManager& renderManager = RenderManager::get();
  const bool post = renderManager.enablePostProcess;
  renderManager.enablePostProcess = false;
  std::vector<double> litDraw;
  for (int i = 0; i < int(state.iterations()); ++i) litDraw.push_back(timedFrame().drawWall);
  renderManager.enablePostProcess = post;
  const double pass = std::min(passBefore, g_pass->seconds(5));
  state.counters["pass16_ms"] = 1e3 * pass;
  state.counters["main_cpu_ms"] = 1e3 * median(cpu);
  state.counters["update_cpu_ms"] = 1e3 * median(updateCpu);
  state.counters["render_cpu_ms"] = 1e3 * median(renderCpu);
  state.counters["draw_ms"] = 1e3 * median(draw);
  state.counters["draw_per_pass16"] = pass > 0 ? median(draw) / pass : 0;
  state.counters["main_cpu_per_pass16"] = pass > 0 ? median(cpu) / pass : 0;
  state.counters["lit_draw_ms"] = 1e3 * median(litDraw);
  state.counters["lit_per_pass16"] = pass > 0 ? median(litDraw) / pass : 0;
  if (std::getenv("BENCH_PROFILE")) {
    // The entries keep whole milliseconds, so one report (10 frames) is coarse on a frame
    // of a few ms; the mean of kReports reports is finer.
    constexpr int kReports = 5;
    // BENCH_PROFILE=device waits for the device around each timed block: the device's time per phase.
    const bool device = std::string(std::getenv("BENCH_PROFILE")) == "device";
    Profiler& profiler = Profiler::get();
    profiler.enabled = true;
    if (device) profiler.settle = [] { glFinish(); };
    std::vector<std::pair<std::string, double>> sums;
    for (int r = 0; r < kReports; ++r) {
      for (int i = 0; i < Profile::kSamples; ++i) timedFrame();
      for (const Profile* p : profiler.getReport()) {
        auto it = std::find_if(sums.begin(), sums.end(), [p](const auto& e) { return e.first == p->name; });
        if (it == sums.end()) it = sums.insert(sums.end(), {p->name, 0.0});
        it->second += p->getAverage();
      }
    }
    profiler.enabled = false;
    profiler.settle = nullptr;
    std::stable_sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::fprintf(stderr, "the game's profiler (\"profilerEnabled\"), %s ms a frame, mean of %d frames:\n",
                 device ? "the device's" : "the main thread's wall", kReports * Profile::kSamples);
    for (const auto& e : sums) std::fprintf(stderr, "  %-28s %7.2f\n", e.first.c_str(), e.second / kReports);
  }
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return levelbench::runAndExit(argc, argv); }
