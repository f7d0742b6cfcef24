// Level logic costs: events into a Lua handler through the script hook, and a
// command cascade of 1,000 entries stepped to its end.
// Run from the repository root: build-*/bench/logic/logic_bench_logic
#include <benchmark/benchmark.h>

#include <string>

#include "game/core/Log.h"
#include "game/logic/CascadeText.h"
#include "game/logic/LogicController.h"
#include "game/logic/LogicManager.h"

namespace {

void quiet(LogLevel, const char*) {}

// A level whose handlers count their calls.
void bootBenchLevel() {
  Log::setSink(&quiet);
  LogicManager& host = LogicManager::get();
  host.setDataFolder("tests/game/logic/data/");
  host.boot("testlevel");
  host.doString("hits = 0 function trigger_enter_door() hits = hits + 1 end function smash() hits = hits + 1 end");
}

// Events per second into a defined handler: name and type composed, looked up, called.
void BM_EventHookIntoLuaHandler(benchmark::State& state) {
  bootBenchLevel();
  LogicManager& host = LogicManager::get();
  const std::string name = "trigger_enter", type = "door", tag = "player";
  for (auto _ : state) host.onEvent(name, type, tag);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventHookIntoLuaHandler);

// An event whose handler the level does not define (stored as an error, reported once).
void BM_EventHookMissingHandler(benchmark::State& state) {
  bootBenchLevel();
  LogicManager& host = LogicManager::get();
  const std::string name = "collision_enter", type = "rock", tag = "player";
  for (auto _ : state) host.onEvent(name, type, tag);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventHookMissingHandler);

// An event for an enemy: skipped before any Lua work.
void BM_EventHookEnemySkipped(benchmark::State& state) {
  bootBenchLevel();
  LogicManager& host = LogicManager::get();
  const std::string name = "smash", type, tag = "enemy";
  for (auto _ : state) host.onEvent(name, type, tag);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventHookEnemySkipped);

// 1,000 recorded "set" commands with no wait, stepped until the cascade is empty
// (two updates per command: its start, then its removal).
void BM_Cascade1000Commands(benchmark::State& state) {
  bootBenchLevel();
  LogicController& lc = LogicController::get();
  bool target = false;
  lc.registerParam("benchSwitch", &target);
  for (auto _ : state) {
    state.PauseTiming();
    lc.resetCascade();
    lc.executeOnCascade = true;
    for (int i = 0; i < 1000; ++i) lc.set("benchSwitch", (i & 1) != 0);
    lc.executeOnCascade = false;
    state.ResumeTiming();
    int updates = 0;
    while (!lc.getCascade().empty()) {
      lc.stepCascade(1.0f / 60.0f);
      ++updates;
    }
    benchmark::DoNotOptimize(updates);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  lc.unregisterParam("benchSwitch", &target);
}
BENCHMARK(BM_Cascade1000Commands)->Unit(benchmark::kMillisecond);

// Recording alone: building the texts of 1,000 commands.
void BM_CascadeRecord1000(benchmark::State& state) {
  LogicController& lc = LogicController::get();
  for (auto _ : state) {
    lc.resetCascade();
    lc.executeOnCascade = true;
    for (int i = 0; i < 1000; ++i) lc.recordCommand(CascadeText("setParam").arg("playerSpeed").arg(0.05f * i).str(), 0.0f);
    lc.executeOnCascade = false;
  }
  lc.resetCascade();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CascadeRecord1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
