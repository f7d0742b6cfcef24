// Loading the sample level as the game does: from the title menu, the scene switch's
// boot of every manager, the parse and build of the level's scene files, the meshes,
// textures, script and sounds they name, and the first frame drawn and finished. Timed
// with the mesh caches (drawn and collision meshes) emptied before each load (cold) and
// kept from the load before (warm), against opening and reading every file the load
// opened, in the same run. The very first load of the process (shaders' programs,
// textures, everything cold) is reported once as first_load_ms.
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/level/bench_level_load --benchmark_repetitions=5
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench/level/LevelBench.h"
#include "game/core/EntityManager.h"
#include "game/physics/CollisionMeshCache.h"
#include "game/render/MeshManager.h"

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

constexpr int kWidth = 1280, kHeight = 720;

levelbench::Level* g_level = nullptr;
double g_firstLoad = 0;
std::vector<std::string> g_files;  // regular files the first load opened
size_t g_bytes = 0;

bool ready() {
  if (g_level) return g_level->inLevel();
  g_level = new levelbench::Level;  // lives to the end: the game's managers outlive main's benchmarks
  if (!g_level->open(kWidth, kHeight)) return false;
  std::set<std::string> opened;
  {
    std::lock_guard<std::mutex> hold(g_openedLock);
    g_opened = &opened;
  }
  const levelbench::Level::Split first = g_level->switchTo(levelbench::kLevel);
  g_firstLoad = first.load + first.draw;
  {
    std::lock_guard<std::mutex> hold(g_openedLock);
    g_opened = nullptr;
  }
  for (const std::string& f : opened) {
    struct stat st {};
    if (stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      g_files.push_back(f);
      g_bytes += size_t(st.st_size);
    }
  }
  return g_level->inLevel();
}

// The baseline: open, read whole and close each of the level's files once.
double readLevelFiles() {
  static std::vector<char> buffer(1 << 20);
  const double start = levelbench::now();
  size_t total = 0;
  for (const std::string& f : g_files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
    ::close(fd);
  }
  benchmark::DoNotOptimize(total);
  return levelbench::now() - start;
}

void BM_LevelLoad(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  if (!ready()) {
    state.SkipWithError("the level did not load (device, effect or data missing)");
    return;
  }
  double load = 0, read = 0, update = 0, draw = 0;
  size_t entities = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_level->switchTo(levelbench::kMenu);  // the level unloads, as when the player leaves it
    if (cold) {
      // Nothing holds the level's meshes once it is unloaded; leaked, not deleted, in case
      // a manager still keeps a pointer (this is a benchmark, a few hundred KB a load).
      MeshManager::get().forgetAll();
      CollisionMeshCache::get().clearForTests();
    }
    read += readLevelFiles();
    state.ResumeTiming();
    const levelbench::Level::Split split = g_level->switchTo(levelbench::kLevel);
    update += split.load;
    draw += split.draw;
    load += split.load + split.draw;
    entities = EntityManager::get().getEntities().size();
  }
  state.counters["files"] = double(g_files.size());
  state.counters["file_KB"] = double(g_bytes) / 1024.0;
  state.counters["entities"] = double(entities);
  state.counters["update_ms"] = 1e3 * update / double(state.iterations());
  state.counters["first_frame_ms"] = 1e3 * draw / double(state.iterations());
  state.counters["read_ms"] = 1e3 * read / double(state.iterations());
  state.counters["load_per_read"] = read > 0 ? load / read : 0;
  state.counters["first_load_ms"] = 1e3 * g_firstLoad;
  if (!g_level->inLevel()) state.SkipWithError("the level did not load again");
}

// Argument 1: mesh caches emptied before each load; 0: kept from the load before.
BENCHMARK(BM_LevelLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return levelbench::runAndExit(argc, argv); }
