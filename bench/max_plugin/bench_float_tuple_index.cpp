// One million 8-float tuples (position, normal, texture coordinates of 250,000
// distinct vertices, each met four times in a shuffled order, as an exporter
// walks a mesh's faces) numbered by orlek's tolerant index, against a baseline
// in the same run: a plain std::map of exact tuples doing the same numbering.
// The iteration time is the index's; the counters give both per tuple and their
// ratio (index / map).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <vector>

#include "max_plugin/FloatTupleIndex.h"

namespace {

constexpr int kDistinct = 250000;
constexpr int kUses = 4;
constexpr int kTuples = kDistinct * kUses;
constexpr int kFloats = 8;

const std::vector<std::vector<float>>& tuples() {
  static const std::vector<std::vector<float>> all = [] {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> position(-100.0f, 100.0f), unit(-1.0f, 1.0f), uv(0.0f, 1.0f);
    std::vector<std::vector<float>> distinct(kDistinct);
    for (auto& t : distinct)
      t = {position(random), position(random), position(random), unit(random), unit(random), unit(random), uv(random), uv(random)};
    std::vector<std::vector<float>> uses;
    uses.reserve(kTuples);
    for (int use = 0; use < kUses; ++use) uses.insert(uses.end(), distinct.begin(), distinct.end());
    std::shuffle(uses.begin(), uses.end(), random);
    return uses;
  }();
  return all;
}

// The same numbering an exporter would do with exact keys.
int exactIndexOf(std::map<std::vector<float>, int>& indices, const std::vector<float>& key) {
  const auto found = indices.lower_bound(key);
  if (found != indices.end() && found->first == key) return found->second;
  const int index = static_cast<int>(indices.size());
  indices.emplace_hint(found, key, index);
  return index;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_IndexMillionTuples(benchmark::State& state) {
  const auto& input = tuples();
  double indexTime = 0.0, mapTime = 0.0;
  size_t indexDistinct = 0, mapDistinct = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      FloatTupleIndex index;
      for (const auto& t : input) benchmark::DoNotOptimize(index.indexOf(t));
      indexDistinct = index.size();
    }
    const double thisIndex = seconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    {
      std::map<std::vector<float>, int> exact;
      for (const auto& t : input) benchmark::DoNotOptimize(exactIndexOf(exact, t));
      mapDistinct = exact.size();
    }
    mapTime += seconds(std::chrono::steady_clock::now() - start);
    indexTime += thisIndex;
    state.SetIterationTime(thisIndex);
  }
  if (indexDistinct != kDistinct || mapDistinct != kDistinct) state.SkipWithError("the two did not find the same tuples");
  const double n = double(state.iterations()) * kTuples;
  state.counters["index_ns_per_tuple"] = 1e9 * indexTime / n;
  state.counters["map_ns_per_tuple"] = 1e9 * mapTime / n;
  state.counters["ratio"] = indexTime / mapTime;
  state.SetItemsProcessed(state.iterations() * kTuples);
}
BENCHMARK(BM_IndexMillionTuples)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
