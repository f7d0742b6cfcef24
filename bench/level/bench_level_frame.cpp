// The sample level's frame at the game's default 1280x768 on Mesa, as the game's loop runs it with the
// clock stepping 1/60 s a frame: the main thread's CPU time per frame (update and
// render, including the driver's work on that thread) and the frame's wall time from
// the start of its drawing until the device has finished it, each as a multiple of the
// reference full-screen 16-tap pass timed in the same run (bench/common/SixteenTapPass.h).
// 300 frames, reported as medians (p50), p99 and max; every ratio is of the frame's median to
// the pass's median. frame_cpu_s is the frame's CPU seconds over all the process's threads
// (update, render and the wait for the device: Mesa's rasterizer threads do most of it), the
// figure a player's machine pays per frame. "lit" is the frame drawn with the post-processing chain switched off
// (its plain copy instead); "post" is the difference the chain makes.
// BENCH_PROFILE=1 also prints the game's profiler report (the "profilerEnabled" entries);
// BENCH_PROFILE=device makes each entry wait for the device, so it shows the device's time.
// BENCH_PASSES=1 also times the device per full-screen pass (each waited for), medians over
// frames, in ms and in reference passes (BENCH_PASSES=cpu: the CPU time of all threads per pass
// instead, steadier than the wall time on a loaded machine); BENCH_FRAMES=N runs N frames per series instead of 300;
// after_load_max_per_p50 is the slowest main-thread frame of the first 600 after the load
// (the frame that loads aside; set BENCH_FRAMES=600 for all 600) over the median;
// BENCH_SIZE=WxH draws the level at another size (a quick look on a busy machine: the main
// thread's CPU hardly depends on the size).
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/level/bench_level_frame 
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "bench/common/SixteenTapPass.h"
#include "bench/level/LevelBench.h"
#include "game/core/InputManager.h"
#include "game/core/GameTimer.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/RenderManager.h"
#include "platform/base/Clock.h"

namespace {

int g_width = 1280, g_height = 768;

levelbench::Level* g_level = nullptr;
benchpass::SixteenTapPass* g_pass = nullptr;
long g_frame = 0;

uint32_t frameClock() { return static_cast<uint32_t>(1000 + g_frame * 1000 / 60); }

bool ready() {
  if (g_level) return g_level->inLevel();
  g_level = new levelbench::Level;  // lives to the end, as in LevelBench.h
  if (const char* size = std::getenv("BENCH_SIZE")) {
    int w = 0, h = 0;
    if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 4096 && h <= 4096) {
      g_width = w;
      g_height = h;
    }
  }
  if (!g_level->open(g_width, g_height)) return false;
  platform::setClockSource(&frameClock);
  g_pass = new benchpass::SixteenTapPass;
  if (!g_pass->open(d3dDevice)) return false;
  g_level->switchTo(levelbench::kLevel);
  return g_level->inLevel();
}

struct FrameTimes {
  double cpu = 0, updateCpu = 0, renderCpu = 0, wall = 0, drawWall = 0, allCpu = 0;
};

// Called between the frame's update and its drawing (the per-pass timer starts there).
void (*g_beforeRender)(void*) = nullptr;
void* g_beforeRenderUser = nullptr;

// One frame as Application::runFrame runs it, timed in parts.
FrameTimes timedFrame() {
  FrameTimes t;
  ++g_frame;
  const double cpu0 = levelbench::threadCpu(), wall0 = levelbench::now(), all0 = levelbench::processCpu();
  GameTimer& timer = GameTimer::get();
  timer.update();
  InputManager::get().update(timer.delta);
  g_level->update();
  if (g_beforeRender != nullptr) g_beforeRender(g_beforeRenderUser);
  const double cpu1 = levelbench::threadCpu(), wall1 = levelbench::now();
  g_level->render();
  const double cpu2 = levelbench::threadCpu();
  levelbench::Level::finish();
  const double wall2 = levelbench::now();
  t.allCpu = levelbench::processCpu() - all0;
  t.updateCpu = cpu1 - cpu0;
  t.renderCpu = cpu2 - cpu1;
  t.cpu = cpu2 - cpu0;
  t.drawWall = wall2 - wall1;
  t.wall = wall2 - wall0;
  return t;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}
double median(const std::vector<double>& v) { return percentile(v, 0.5); }

// p50, p99 and max of one series, in ms, as counters named <name>_p50 etc.
void percentiles(benchmark::State& state, const char* name, const std::vector<double>& v) {
  const std::string n(name);
  state.counters[n + "_p50"] = 1e3 * percentile(v, 0.5);
  state.counters[n + "_p99"] = 1e3 * percentile(v, 0.99);
  state.counters[n + "_max"] = 1e3 * percentile(v, 1.0);
}

int framesPerSeries() {
  const char* n = std::getenv("BENCH_FRAMES");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 300;
}

// The device's time per full-screen pass: every pass is waited for before and after, so each
// segment between two waits is one pass (named technique@WxH) or the work between passes.
struct PassTimer {
  std::map<D3DXHANDLE, std::string> names;
  std::map<std::string, std::vector<double>> perFrame;  // a label's seconds in each frame
  std::map<std::string, double> frame;
  std::string label = "scene (no full-screen pass)";
  double start = 0;

  void nameTechniques() {
    const std::regex technique(R"(^\[technique\s+(\S+)\])");
    for (const char* file : {"deferred_lighting", "scene_techniques", "postprocess", "hdr", "techniques", "sky",
                             "particles", "menu", "looks", "glow"}) {
      std::ifstream in(std::string("data/shaders/ingame/") + file + ".fx");
      std::string line;
      std::smatch m;
      while (std::getline(in, line))
        if (std::regex_search(line, m, technique))
          if (D3DXHANDLE h = mainEffect->GetTechniqueByName(m[1].str().c_str())) names[h] = m[1].str();
    }
  }
  // BENCH_PASSES=cpu: the CPU seconds of all threads (Mesa's rasterizer threads among them)
  // instead of the wall time, which a loaded machine stretches.
  bool cpu = false;
  double clock() const { return cpu ? levelbench::processCpu() : levelbench::now(); }
  void mark(const std::string& next) {
    glFinish();
    const double t = clock();
    frame[label] += t - start;
    label = next;
    start = t;
  }
  void beginFrame() {
    glFinish();
    frame.clear();
    label = "scene (no full-screen pass)";
    start = clock();
  }
  void endFrame() {
    mark(label);
    for (const auto& e : frame) {
      std::vector<double>& v = perFrame[e.first];
      v.resize(size_t(frames), 0.0);  // 0 in the frames before the label first appeared
      v.push_back(e.second);
    }
    ++frames;
  }
  int frames = 0;
  static void onBegin(D3DXHANDLE technique, int w, int h, void* user) {
    auto* self = static_cast<PassTimer*>(user);
    const auto it = self->names.find(technique);
    self->mark((it == self->names.end() ? std::string("?") : it->second) + "@" + std::to_string(w) + "x" +
               std::to_string(h));
  }
  static void onEnd(D3DXHANDLE, int, int, void* user) { static_cast<PassTimer*>(user)->mark("between passes"); }
};

// kFrames frames of the level, then kFrames with the post-processing chain replaced by its
// plain copy ("lit"); the reference pass's median is taken before, between and after, and
// every ratio is of medians.
void BM_LevelFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the level did not load (device, effect or data missing)");
    return;
  }
  const int kFrames = framesPerSeries();
  // Past the load's first frames; their times count in the after-load figures below.
  std::vector<double> afterLoad;
  for (int i = 0; i < 3; ++i) afterLoad.push_back(timedFrame().cpu);
  std::vector<double> passes;
  const auto passSample = [&] {
    for (int i = 0; i < 5; ++i) passes.push_back(g_pass->seconds(1));
  };
  passSample();
  std::vector<double> cpu, updateCpu, renderCpu, draw, litDraw, litCpu, allCpu, litAllCpu;
  const uint64_t draws0 = d3dDevice->drawCount(), lights0 = DeferredRenderer::get().lightPassCount();
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      const FrameTimes t = timedFrame();
      cpu.push_back(t.cpu);
      updateCpu.push_back(t.updateCpu);
      renderCpu.push_back(t.renderCpu);
      draw.push_back(t.drawWall);
      allCpu.push_back(t.allCpu);
    }
  }
  const double frames = double(cpu.size());
  state.counters["draws"] = double(d3dDevice->drawCount() - draws0) / frames;
  state.counters["light_passes"] = double(DeferredRenderer::get().lightPassCount() - lights0) / frames;
  passSample();
  RenderManager& renderManager = RenderManager::get();
  const bool post = renderManager.enablePostProcess;
  renderManager.enablePostProcess = false;
  for (int i = 0; i < kFrames; ++i) {
    const FrameTimes t = timedFrame();
    litDraw.push_back(t.drawWall);
    litCpu.push_back(t.cpu);
    litAllCpu.push_back(t.allCpu);
  }
  renderManager.enablePostProcess = post;
  passSample();
  const double pass = median(passes);
  state.counters["pass16_ms"] = 1e3 * pass;
  state.counters["main_cpu_ms"] = 1e3 * median(cpu);
  state.counters["frame_cpu_s"] = median(allCpu);
  state.counters["lit_frame_cpu_s"] = median(litAllCpu);
  state.counters["update_cpu_ms"] = 1e3 * median(updateCpu);
  state.counters["render_cpu_ms"] = 1e3 * median(renderCpu);
  percentiles(state, "main_cpu", cpu);
  percentiles(state, "draw", draw);
  percentiles(state, "lit_draw", litDraw);
  state.counters["draw_per_pass16"] = pass > 0 ? median(draw) / pass : 0;
  state.counters["main_cpu_per_pass16"] = pass > 0 ? median(cpu) / pass : 0;
  state.counters["lit_per_pass16"] = pass > 0 ? median(litDraw) / pass : 0;
  // What the post-processing chain adds to the frame: the medians' difference.
  state.counters["post_per_pass16"] = pass > 0 ? (median(draw) - median(litDraw)) / pass : 0;
  state.counters["post_cpu_ms"] = 1e3 * (median(cpu) - median(litCpu));
  // The frames right after the load (the one that loads not among them): the slowest
  // main-thread CPU among the first 600 (fewer if the series is shorter) against the
  // series' median.
  for (size_t i = 0; i < cpu.size() && afterLoad.size() < 600; ++i) afterLoad.push_back(cpu[i]);
  state.counters["after_load_frames"] = double(afterLoad.size());
  state.counters["after_load_max_ms"] = 1e3 * percentile(afterLoad, 1.0);
  state.counters["after_load_max_per_p50"] = median(cpu) > 0 ? percentile(afterLoad, 1.0) / median(cpu) : 0;
  if (std::getenv("BENCH_PASSES")) {
    PassTimer timer;
    timer.cpu = std::string(std::getenv("BENCH_PASSES")) == "cpu";
    timer.nameTechniques();
    setPassObserver(&PassTimer::onBegin, &timer);
    setPassEndObserver(&PassTimer::onEnd, &timer);
    g_beforeRender = [](void* t) { static_cast<PassTimer*>(t)->beginFrame(); };
    g_beforeRenderUser = &timer;
    for (int i = 0; i < std::min(kFrames, 30); ++i) {
      timedFrame();
      timer.endFrame();
    }
    g_beforeRender = nullptr;
    setPassObserver(nullptr, nullptr);
    setPassEndObserver(nullptr, nullptr);
    std::vector<std::pair<std::string, double>> rows;
    double total = 0;
    for (const auto& e : timer.perFrame) {
      // A label missing from some frames counts 0 there.
      std::vector<double> v = e.second;
      v.resize(size_t(timer.frames), 0.0);
      rows.push_back({e.first, median(v)});
      total += median(v);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::fprintf(stderr, "%s per pass, median of frames (reference pass %.2f ms of wall time):\n",
                 timer.cpu ? "CPU time of all threads" : "device time", 1e3 * pass);
    for (const auto& r : rows)
      std::fprintf(stderr, "  %-52s %7.2f ms %6.2f\n", r.first.c_str(), 1e3 * r.second, r.second / pass);
    std::fprintf(stderr, "  %-52s %7.2f ms %6.2f\n", "sum", 1e3 * total, total / pass);
  }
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
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return levelbench::runAndExit(argc, argv); }
