// Entity-manager frame work over a level-sized registry (10,000 entities),
// reported per entity, and event dispatch through 10 listeners.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/services/ScriptHooks.h"

namespace {

constexpr int kEntities = 10000;
constexpr int kTags = 10;

// One registry shared by the look-up benchmarks; built once.
EntityManager& level() {
  static EntityManager* manager = [] {
    auto* m = new EntityManager();
    for (int i = 0; i < kEntities; ++i) {
      Entity* e = new Entity();
      e->setName("entity_" + std::to_string(i));
      e->setTag("tag_" + std::to_string(i % kTags));
      e->setPosition(Vector3(static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)));
      m->addEntity(e);
    }
    return m;
  }();
  return *manager;
}

// Reports the time per registered entity alongside the time per call.
void perEntity(benchmark::State& state) {
  state.counters["per_entity"] =
      benchmark::Counter(kEntities, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GetEntityByName(benchmark::State& state) {
  EntityManager& m = level();
  const std::string name = "entity_" + std::to_string(kEntities - 1);  // the last one: a full walk
  for (auto _ : state) benchmark::DoNotOptimize(m.getEntityByName(name));
  perEntity(state);
}
BENCHMARK(BM_GetEntityByName);

void BM_GetEntitiesByTag(benchmark::State& state) {
  EntityManager& m = level();
  const std::string tag = "tag_3";
  std::vector<Entity*> out;
  out.reserve(kEntities);
  for (auto _ : state) {
    out.clear();
    m.getEntitiesByTag(out, tag);
    benchmark::DoNotOptimize(out.data());
  }
  perEntity(state);
}
BENCHMARK(BM_GetEntitiesByTag);

void BM_GetEntitiesByTagInRadius(benchmark::State& state) {
  EntityManager& m = level();
  const std::string tag = "tag_3";
  const Vector3 centre(50.0f, 0.0f, 50.0f);
  std::vector<Entity*> out;
  out.reserve(kEntities);
  for (auto _ : state) {
    out.clear();
    m.getEntitiesByTagInRadius(out, tag, centre, 20.0f);
    benchmark::DoNotOptimize(out.data());
  }
  perEntity(state);
}
BENCHMARK(BM_GetEntitiesByTagInRadius);

// One removal pass per iteration: 10 entities queued in the frame before
// leave a 10,000-entity registry while the next 10 get their components marked.
void BM_RemovalPass(benchmark::State& state) {
  EntityManager m;
  for (int i = 0; i < kEntities; ++i) m.addEntity(new Entity());
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 10; ++i) {
      Entity* e = new Entity();
      m.addEntity(e);
      m.removeEntity(e);
    }
    state.ResumeTiming();
    m.update();
  }
  perEntity(state);
}
BENCHMARK(BM_RemovalPass)->Iterations(2000);

int counter = 0;

void dispatchThroughTenListeners(benchmark::State& state, EventDispatcher& dispatcher) {
  for (int i = 0; i < 10; ++i) dispatcher.subscribe("impact", [](Event&) { ++counter; }, i + 1);
  Event event("impact");
  event.params["type"] = std::string("heavy");
  for (auto _ : state) dispatcher.sendEvent(event);
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations());
}

void BM_ComponentDispatch10Listeners(benchmark::State& state) {
  EventDispatcher dispatcher;
  dispatchThroughTenListeners(state, dispatcher);
}
BENCHMARK(BM_ComponentDispatch10Listeners);

// The level's bus also composes the script function name for every event.
void BM_GlobalDispatch10Listeners(benchmark::State& state) {
  ScriptHooks::setEventFunctionCaller([](const char* name, Event&) { benchmark::DoNotOptimize(name); });
  dispatchThroughTenListeners(state, EventDispatcher::get());
  EventDispatcher::get().clear();
  ScriptHooks::setEventFunctionCaller(nullptr);
}
BENCHMARK(BM_GlobalDispatch10Listeners);

}  // namespace

BENCHMARK_MAIN();
