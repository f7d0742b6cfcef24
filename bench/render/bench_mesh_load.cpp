// The .mesh load (Mesh::load through the bounded reader, from a file) against
// a plain open/read/close of the same file's bytes, for sizes from 1.6 KB to
// 20 MB. Each iteration times both, one after the other, so the noise of a
// shared machine hits them alike; "ratio" is the median load time over the
// median plain-read time (the goal is 1.5 at most). "first_load_ms" is the first
// load of each size, into memory the process has not used for it before (the
// allocator's fresh pages cost their faults there, as in a game's first level
// load), and "first_ratio" the same over the median plain read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/CFileDataSaver.h"
#include "game/core/FileDataProvider.h"
#include "game/render/Mesh.h"
#include "game/render/MeshFile.h"

namespace {

struct MeshSize {
  const char* name;
  uint32_t vertices;
  uint32_t indices;
};
// 1.6 KB; 20, 73 (the sample level's largest), 150 and 300 KB, where the fixed costs
// weigh most against the read; about 1 MB and 20 MB (32-bit indices).
const MeshSize kSizes[] = {{"1.6KB", 24, 36},       {"20KB", 380, 1140},        {"73KB", 1380, 4140},
                           {"150KB", 2840, 8520},   {"300KB", 5690, 17070},     {"1MB", 16000, 48000},
                           {"20MB", 350000, 1050000}};
constexpr int kSizeCount = int(sizeof kSizes / sizeof kSizes[0]);

char g_paths[kSizeCount][128];

const char* meshPath(int which) {
  static bool made[kSizeCount] = {};
  if (made[which]) return g_paths[which];
  made[which] = true;
  const MeshSize& s = kSizes[which];
  std::snprintf(g_paths[which], sizeof g_paths[which], "/tmp/nerith_bench_mesh_%d_%s.mesh", int(getpid()), s.name);
  MeshFile mesh;
  mesh.header.vertexType = MeshFile::VERTEX_PNT_TANGENT;
  mesh.header.vertexSize = MeshFile::layoutSize(MeshFile::VERTEX_PNT_TANGENT);
  mesh.header.indexSize = s.vertices > 65535 ? 4 : 2;
  mesh.vertices.resize(size_t(s.vertices) * mesh.header.vertexSize);
  for (size_t i = 0; i < mesh.vertices.size(); ++i) mesh.vertices[i] = static_cast<uint8_t>(i * 13);
  const uint32_t width = mesh.header.indexSize;
  mesh.indices.resize(size_t(s.indices) * width);
  for (uint32_t i = 0; i < s.indices; ++i) {
    const uint32_t v = (i * 7919u) % s.vertices;
    std::memcpy(mesh.indices.data() + size_t(i) * width, &v, width);
  }
  MeshFile::Group group;
  group.indexCount = s.indices;
  group.bones = {0, 1, 2};
  mesh.groups = {group};
  mesh.updateHeader();
  CFileDataSaver saver(g_paths[which]);
  if (!mesh.write(saver) || !saver.close()) std::fprintf(stderr, "cannot write %s\n", g_paths[which]);
  return g_paths[which];
}

void removeMeshes() {
  for (const char* p : g_paths)
    if (p[0]) std::remove(p);
}

double loadSeconds(const char* path) {
  const auto t0 = std::chrono::steady_clock::now();
  Mesh mesh;
  FileDataProvider source(path);
  const bool ok = mesh.load(source);
  const auto t1 = std::chrono::steady_clock::now();
  if (!ok) std::abort();
  benchmark::DoNotOptimize(mesh.getVertexData().data());
  return std::chrono::duration<double>(t1 - t0).count();
}

// What any loader has to do at least: open, learn the size, get a buffer, read, close.
double plainReadSeconds(const char* path) {
  const auto t0 = std::chrono::steady_clock::now();
  const int fd = ::open(path, O_RDONLY);
  struct stat st;
  fstat(fd, &st);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(st.st_size)]);
  size_t done = 0;
  while (done < size_t(st.st_size)) {
    const ssize_t n = ::read(fd, bytes.get() + done, size_t(st.st_size) - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(bytes.get());
  return std::chrono::duration<double>(t1 - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_MeshLoadVsPlainRead(benchmark::State& state) {
  const int which = int(state.range(0));
  const char* path = meshPath(which);
  plainReadSeconds(path);  // warm the page cache for both
  std::vector<double> loads, reads;
  for (auto _ : state) {
    const double load = loadSeconds(path);
    state.SetIterationTime(load);
    loads.push_back(load);
    reads.push_back(plainReadSeconds(path));
  }
  struct stat st;
  stat(path, &st);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(st.st_size));
  state.SetLabel(kSizes[which].name);
  state.counters["load_ms"] = median(loads) * 1e3;
  state.counters["read_ms"] = median(reads) * 1e3;
  state.counters["ratio"] = median(reads) > 0 ? median(loads) / median(reads) : 0.0;
  // The benchmark library calls this more than once per size: the process's first load stays.
  static double firstLoad[kSizeCount] = {};
  if (firstLoad[which] == 0.0 && !loads.empty()) firstLoad[which] = loads.front();
  const double first = firstLoad[which];
  state.counters["first_load_ms"] = first * 1e3;
  state.counters["first_ratio"] = median(reads) > 0 ? first / median(reads) : 0.0;
}
BENCHMARK(BM_MeshLoadVsPlainRead)->DenseRange(0, kSizeCount - 1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeMeshes();
  return 0;
}
