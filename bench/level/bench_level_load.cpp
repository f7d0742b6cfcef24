// From process start to the sample level's first frame, as a player waits for it: a
// child process (this program again, with --child) creates the device, compiles the
// shared effect, boots the game to its title menu, switches to the level the way the
// menu does, draws the level's first frame and waits until the device has finished it.
// Timed by the parent from before the spawn to the child's report, with Mesa's shader
// cache warm (a cache directory of the bench's own, filled by a run before) and empty
// (a new directory each run), against opening and reading every file the child opened.
// The child also reports its peak resident memory at that frame; child_cpu_ms is the
// processor time of all its threads, for a look past a loaded machine. A third series times
// the title alone: from process start until a drawn title frame has a pixel that is not
// black (the title fades in from black; a channel above 8 of 255 counts as not black), the
// child running the title's frames on the real clock until then. A fourth goes from the title
// to the level and back five times, the level's peak resident memory taken on each visit
// (the kernel's peak counter reset before it), so a level that leaves something behind shows
// as a peak that grows from visit to visit. texture_MB is the GL storage the textures hold at
// the level's first frame.
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/level/bench_level_load
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/level/LevelBench.h"

extern char** environ;

// Every file the process opens by a relative path (the game's data) while recording is on.
// The level's code opens files through stdio, streams (stdio underneath) and open().
namespace {
std::mutex g_openedLock;
std::set<std::string>* g_opened = nullptr;

void noteOpened(const char* path) {
  if (path == nullptr || path[0] == '/') return;
  std::lock_guard<std::mutex> hold(g_openedLock);
  if (g_opened) g_opened->insert(path);
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
FILE* fopen(const char* path, const char* mode) {
  static auto real = next<FILE* (*)(const char*, const char*)>("fopen");
  noteOpened(path);
  return real(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  static auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
  noteOpened(path);
  return real(path, mode);
}
int open(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  noteOpened(path);
  return real(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open64");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  noteOpened(path);
  return real(path, flags, mode);
}
}

namespace {

constexpr int kWidth = 1280, kHeight = 768;  // the game's default screen

long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void report(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
}

// Whether a pixel of the finished back buffer shows something: a colour channel above kDark
// (of 255; the fade's first steps leave the whole frame at 1 or so, which reads as black).
constexpr uint32_t kDark = 8;
bool backBufferShowsSomething() {
  Surface* back = nullptr;
  if (FAILED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) || back == nullptr) return false;
  bool any = false;
  D3DLOCKED_RECT lr{};
  if (SUCCEEDED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    for (UINT y = 0; y < back->height() && !any; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch));
      for (UINT x = 0; x < back->width(); ++x)
        if ((row[x] & 0xFFu) > kDark || ((row[x] >> 8) & 0xFFu) > kDark || ((row[x] >> 16) & 0xFFu) > kDark) {
          any = true;
          break;
        }
    }
    back->UnlockRect();
  }
  back->Release();
  return any;
}

// The title child: boot, then the title's frames (on the real clock, as the game runs them)
// until one is not all black; "<ms to that frame> <frames drawn>" on fd, 4 on a timeout of 30 s.
int runTitleChild(int fd) {
  const double start = levelbench::now();
  auto* level = new levelbench::Level;  // never deleted: the process ends at once
  if (!level->open(kWidth, kHeight)) return 2;
  int frames = 1;
  for (levelbench::Level::finish(); !backBufferShowsSomething(); levelbench::Level::finish()) {
    if (levelbench::now() - start > 30.0) return 4;
    level->frame();
    ++frames;
  }
  std::ostringstream out;
  out << 1e3 * (levelbench::now() - start) << ' ' << frames << '\n';
  report(fd, out.str());
  std::fflush(nullptr);
  std::_Exit(0);
}

// The child: boot, title, level, first level frame; then "<ms to title> <peak KB> <texture
// storage KB> <textures>" and the files opened, one a line, on fd.
int runChild(int fd) {
  {
    std::lock_guard<std::mutex> hold(g_openedLock);
    g_opened = new std::set<std::string>;
  }
  const double start = levelbench::now();
  auto* level = new levelbench::Level;  // never deleted: the process ends at once
  if (!level->open(kWidth, kHeight)) return 2;
  levelbench::Level::finish();
  const double title = levelbench::now() - start;
  level->switchTo(levelbench::kLevel);
  if (!level->inLevel()) return 3;
  std::ostringstream out;
  out << 1e3 * title << ' ' << peakRssKb() << ' ' << BaseTexture::storageBytes() / 1024 << ' '
      << BaseTexture::liveCount() << '\n';
  {
    std::lock_guard<std::mutex> hold(g_openedLock);
    for (const std::string& f : *g_opened) out << f << '\n';
  }
  report(fd, out.str());
  std::fflush(nullptr);
  std::_Exit(0);
}

// The rounds child: boot, then five times the level (kRoundFrames frames) and back to the
// title, the kernel's peak counter reset before each level; "<peak KB of visit 1> ... <of 5>
// <textures on the title after visit 1> <after visit 5>" on fd.
constexpr int kRounds = 5, kRoundFrames = 20;
int runRoundsChild(int fd) {
  auto* level = new levelbench::Level;  // never deleted: the process ends at once
  if (!level->open(kWidth, kHeight)) return 2;
  std::ostringstream peaks, textures;
  for (int round = 0; round < kRounds; ++round) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak counter starts again from now
    level->switchTo(levelbench::kLevel);
    if (!level->inLevel()) return 3;
    for (int f = 0; f < kRoundFrames; ++f) level->frame();
    levelbench::Level::finish();
    peaks << peakRssKb() << ' ';
    level->switchTo(levelbench::kMenu);
    if (round == 0 || round == kRounds - 1) textures << BaseTexture::liveCount() << ' ';
  }
  report(fd, peaks.str() + textures.str() + "\n");
  std::fflush(nullptr);
  std::_Exit(0);
}

struct ChildRun {
  bool ok = false;
  double seconds = 0, cpuSeconds = 0, titleMs = 0;
  long peakKb = 0, textureKb = 0, textures = 0;
  std::vector<std::string> files;
};

// Spawns the child (mode --child or --title-child) with MESA_SHADER_CACHE_DIR=cacheDir and
// waits for its report; *seconds is the wall time to the report, *cpuSeconds (if given) the
// processor time the child used on all its threads, which a loaded machine inflates less.
std::string spawnReport(const std::string& cacheDir, const char* mode, double* seconds, double* cpuSeconds = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MESA_SHADER_CACHE_DIR=", 22) != 0 && std::strncmp(*e, "MESA_GLSL_CACHE_DIR=", 20) != 0)
      env.push_back(*e);
  env.push_back("MESA_SHADER_CACHE_DIR=" + cacheDir);
  env.push_back("MESA_GLSL_CACHE_DIR=" + cacheDir);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string fdText = std::to_string(fds[1]);
  char self[] = "/proc/self/exe";
  std::string child = mode;
  char* argv[] = {self, child.data(), fdText.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // The game's messages about its data are not the bench's; BENCH_VERBOSE=1 keeps them.
  if (!std::getenv("BENCH_VERBOSE")) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const double start = levelbench::now();
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  bool first = true;
  for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    if (first) *seconds = levelbench::now() - start;  // the report's first bytes: the frame is done
    first = false;
    text.append(buffer, size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  if (spawned == 0) wait4(pid, &status, 0, &usage);
  if (cpuSeconds)
    *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return text;
}

// The level's child and its report.
ChildRun spawnChild(const std::string& cacheDir) {
  ChildRun run;
  const std::string text = spawnReport(cacheDir, "--child", &run.seconds, &run.cpuSeconds);
  if (text.empty()) return run;
  std::istringstream in(text);
  in >> run.titleMs >> run.peakKb >> run.textureKb >> run.textures;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    struct stat st {};
    if (!line.empty() && stat(line.c_str(), &st) == 0 && S_ISREG(st.st_mode)) run.files.push_back(line);
  }
  run.ok = true;
  return run;
}

// The baseline: open, read whole and close each of the level's files once; bytes read in total.
double readFiles(const std::vector<std::string>& files, size_t* bytes) {
  static std::vector<char> buffer(1 << 20);
  const double start = levelbench::now();
  size_t total = 0;
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
    ::close(fd);
  }
  benchmark::DoNotOptimize(total);
  if (bytes) *bytes = total;
  return levelbench::now() - start;
}

std::string makeTempDir() {
  char dir[] = "/tmp/nerith_bench_shader_cache_XXXXXX";
  return mkdtemp(dir) ? dir : "/tmp";
}

void removeTree(const std::string& dir) {
  if (dir.rfind("/tmp/nerith_bench_shader_cache_", 0) != 0) return;
  const std::string command = "rm -rf '" + dir + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// The warm series' cache directory, filled by one untimed run of the level's child.
std::string g_warmDir;
bool warmCache() {
  if (!g_warmDir.empty()) return true;
  const std::string dir = makeTempDir();
  if (!spawnChild(dir).ok) {
    removeTree(dir);
    return false;
  }
  g_warmDir = dir;
  return true;
}

// Argument 0: the bench's own cache directory, filled by one untimed run first (warm);
// 1: a new empty cache directory for every run (cold).
void BM_StartToLevelFrame(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  if (!cold && !warmCache()) {
    state.SkipWithError("the child did not reach the level (run from the repository root, SDL_VIDEODRIVER=offscreen)");
    return;
  }
  const std::string& warmDir = g_warmDir;
  double start = 0, cpu = 0, title = 0, read = 0;
  long peak = 0, textureKb = 0, textures = 0;
  size_t files = 0, bytes = 0;
  for (auto _ : state) {
    const std::string dir = cold ? makeTempDir() : warmDir;
    const ChildRun run = spawnChild(dir);
    if (cold) removeTree(dir);
    if (!run.ok) {
      state.SkipWithError("the child did not reach the level (run from the repository root, SDL_VIDEODRIVER=offscreen)");
      return;
    }
    state.SetIterationTime(run.seconds);
    start += run.seconds;
    cpu += run.cpuSeconds;
    title += run.titleMs;
    peak = std::max(peak, run.peakKb);
    textureKb = run.textureKb;
    textures = run.textures;
    read += readFiles(run.files, &bytes);
    files = run.files.size();
  }
  const double n = double(state.iterations());
  state.counters["start_ms"] = 1e3 * start / n;
  state.counters["child_cpu_ms"] = 1e3 * cpu / n;
  state.counters["title_ms"] = title / n;
  state.counters["peak_rss_MB"] = double(peak) / 1024.0;
  state.counters["texture_MB"] = double(textureKb) / 1024.0;
  state.counters["textures"] = double(textures);
  state.counters["files"] = double(files);
  state.counters["file_KB"] = double(bytes) / 1024.0;
  state.counters["read_ms"] = 1e3 * read / n;
  state.counters["start_per_read"] = read > 0 ? start / read : 0;
  state.SetLabel(cold ? "empty shader cache" : "warm shader cache");
}
BENCHMARK(BM_StartToLevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// From process start to the first title frame that is not all black, with the warm cache
// of the series above.
void BM_StartToVisibleTitle(benchmark::State& state) {
  if (!warmCache()) {
    state.SkipWithError("the child did not reach the level (run from the repository root, SDL_VIDEODRIVER=offscreen)");
    return;
  }
  const std::string& dir = g_warmDir;
  double ms = 0, cpuMs = 0, frames = 0;
  for (auto _ : state) {
    double seconds = 0, cpu = 0;
    std::istringstream in(spawnReport(dir, "--title-child", &seconds, &cpu));
    double childMs = 0, childFrames = 0;
    if (!(in >> childMs >> childFrames)) {
      state.SkipWithError("the child's title stayed black or did not open");
      return;
    }
    state.SetIterationTime(seconds);
    ms += 1e3 * seconds;
    cpuMs += 1e3 * cpu;
    frames += childFrames;
  }
  const double n = double(state.iterations());
  state.counters["visible_ms"] = ms / n;
  state.counters["child_cpu_ms"] = cpuMs / n;
  state.counters["frames"] = frames / n;
  state.SetLabel("warm shader cache");
}
BENCHMARK(BM_StartToVisibleTitle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The level's peak resident memory on each of five visits from the title, with the warm cache.
void BM_LevelVisits(benchmark::State& state) {
  if (!warmCache()) {
    state.SkipWithError("the child did not reach the level (run from the repository root, SDL_VIDEODRIVER=offscreen)");
    return;
  }
  double first = 0, last = 0, highest = 0, texturesFirst = 0, texturesLast = 0;
  for (auto _ : state) {
    double seconds = 0;
    std::istringstream in(spawnReport(g_warmDir, "--rounds-child", &seconds));
    long kb[kRounds] = {}, t0 = 0, t1 = 0;
    for (long& k : kb) in >> k;
    if (!(in >> t0 >> t1)) {
      state.SkipWithError("the rounds child did not finish its visits");
      return;
    }
    state.SetIterationTime(seconds);
    first += double(kb[0]) / 1024.0;
    last += double(kb[kRounds - 1]) / 1024.0;
    for (long k : kb) highest = std::max(highest, double(k) / 1024.0);
    texturesFirst += double(t0);
    texturesLast += double(t1);
  }
  const double n = double(state.iterations());
  state.counters["peak_visit1_MB"] = first / n;
  state.counters["peak_visit5_MB"] = last / n;
  state.counters["peak_highest_MB"] = highest;
  state.counters["textures_after_visit1"] = texturesFirst / n;
  state.counters["textures_after_visit5"] = texturesLast / n;
  state.SetLabel("warm shader cache");
}
BENCHMARK(BM_LevelVisits)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return runChild(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--title-child") == 0) return runTitleChild(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--rounds-child") == 0) return runRoundsChild(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_warmDir.empty()) removeTree(g_warmDir);
  return 0;
}
