// Loading the sample level's scene files into entities (entities per second),
// with the render side reading meshes and materials.
#include <benchmark/benchmark.h>

#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/XMLSceneParser.h"
#include "game/render/MeshElementBuilder.h"
#include "game/render/MeshManager.h"

namespace {

const char* const kFiles[] = {"scene0", "scene0_collision", "scene0_extra", "scene0_lights", "scene0_logic",
                              "scene0_particles", "scene0_fabricks", "scene0_foliage", "scene0_rocks",
                              "scene0_vasijas"};

void BM_LoadScene0(benchmark::State& state) {
  // Log output is discarded, so it is not part of the timed load.
  Log::setSink([](LogLevel, const char*) {});
  MeshElementBuilder::install();
  MeshManager::get().setSceneName("scene0");
  size_t entities = 0;
  for (auto _ : state) {
    {
      XMLSceneParser parser;
      for (const char* f : kFiles) parser.xmlParseFile(std::string("data/scenes/scene0/") + f + ".xml");
    }
    // Counted before the clear below, which is kept out of the timing so each iteration starts
    // from an empty manager.
    entities += EntityManager::get().getEntities().size();
    state.PauseTiming();
    EntityManager::get().clear();
    state.ResumeTiming();
  }
  // kIsRate divides the total by elapsed time, giving entities per second.
  state.counters["entities/s"] = benchmark::Counter(double(entities), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadScene0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
