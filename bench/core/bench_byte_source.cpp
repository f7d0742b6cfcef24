// Reading a file through FileDataProvider in the chunk sizes the mesh readers
// use, against memcpy of the same bytes already in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/FileDataProvider.h"

namespace {

// 8 MiB, which 12 does not divide: 12-byte chunks leave an 8-byte tail.
constexpr size_t kFileSize = 8u * 1024u * 1024u;
char g_removeAtExit[256];

// The file is written once, on the first call, by the static initialiser; the process id in the
// name keeps concurrent runs apart.
const std::string& benchFile() {
  static const std::string path = [] {
    std::string p = "/tmp/nerith_bench_bytes_" + std::to_string(getpid());
    std::vector<char> bytes(kFileSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    // The removal must not read the string, which may be destroyed before atexit handlers run.
    std::snprintf(g_removeAtExit, sizeof(g_removeAtExit), "%s", p.c_str());
    // A lambda with no captures converts to the plain function pointer atexit takes.
    std::atexit([] { std::remove(g_removeAtExit); });
    return p;
  }();
  return path;
}

void BM_FileDataProviderRead(benchmark::State& state) {
  const size_t chunk = static_cast<size_t>(state.range(0));
  std::vector<char> buffer(chunk);
  for (auto _ : state) {
    // The provider is reopened every iteration, so each timing includes opening the file; the loop
    // stops when read returns zero.
    FileDataProvider p(benchFile());
    size_t total = 0;
    while (size_t n = p.read(buffer.data(), chunk)) total += n;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_FileDataProviderRead)->Arg(12)->Arg(4096)->Arg(1 << 20);

void BM_MemcpySameBytes(benchmark::State& state) {
  const size_t chunk = static_cast<size_t>(state.range(0));
  std::vector<char> source(kFileSize, 7);
  std::vector<char> buffer(chunk);
  for (auto _ : state) {
    for (size_t pos = 0; pos < kFileSize; pos += chunk) {
      // The min cuts the last copy short: with 12-byte chunks it copies the final 8 bytes at
      // offset 8388600.
      std::memcpy(buffer.data(), source.data() + pos, std::min(chunk, kFileSize - pos));
      // Without this the copies into a buffer nobody reads could be dropped.
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(12)->Arg(4096)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
