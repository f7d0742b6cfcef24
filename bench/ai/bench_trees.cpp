// 500 behaviour trees ticked per frame, reported per tree, against a baseline
// in the same run: the same actions called straight, without a tree around
// them. Each tree is a guardian-like shape: a priority root choosing between a
// random pick of two attacks and a sequence of three steps.
//   ./ai_bench_trees
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/ai/bt.h"

namespace {

constexpr int kTrees = 500;

class BenchTree : public bt {
 public:
  BenchTree() {
    createTree("bench");
    createRoot("root", BT_PRIORITY, nullptr, nullptr);
    addChild("root", "fight", BT_RANDOM, makeCondition(&BenchTree::inReach), nullptr);
    addWeightedChild("fight", "jab", BT_ACTION, nullptr, makeAction(&BenchTree::step), 40);
    addWeightedChild("fight", "kick", BT_ACTION, nullptr, makeAction(&BenchTree::step), 60);
    addChild("root", "patrol", BT_SEQUENCE, nullptr, nullptr);
    addChild("patrol", "walk", BT_ACTION, nullptr, makeAction(&BenchTree::walk));
    addChild("patrol", "look", BT_ACTION, nullptr, makeAction(&BenchTree::step));
    addChild("patrol", "turn", BT_ACTION, nullptr, makeAction(&BenchTree::step));
  }
  bool inReach() { return (++frame & 7) == 0; }
  // Runs for three ticks, then is done.
  int walk() { return (++walked % 3) == 0 ? 1 : 0; }
  int step() { return ++steps > 0 ? 1 : 0; }
  int frame = 0, walked = 0, steps = 0;
};

void BM_TreesTickedPerFrame(benchmark::State& state) {
  std::vector<std::unique_ptr<BenchTree>> trees;
  for (int i = 0; i < kTrees; ++i) trees.emplace_back(new BenchTree);
  for (auto _ : state)
    for (auto& t : trees) t->tick();
  state.SetItemsProcessed(state.iterations() * kTrees);
  state.counters["ns_per_tree"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTrees,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TreesTickedPerFrame)->Unit(benchmark::kMicrosecond);

// Baseline: the decisions and actions of a tick called directly.
void BM_BaselineActionsCalledStraight(benchmark::State& state) {
  std::vector<std::unique_ptr<BenchTree>> trees;
  for (int i = 0; i < kTrees; ++i) trees.emplace_back(new BenchTree);
  for (auto _ : state)
    for (auto& t : trees) benchmark::DoNotOptimize(t->inReach() ? t->step() : t->walk());
  state.SetItemsProcessed(state.iterations() * kTrees);
  state.counters["ns_per_tree"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTrees,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BaselineActionsCalledStraight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
