// A vegetation patch of 2,000 grass tufts (the level's "grass_tuft" mesh, the
// game's "tech_deferred_vegetation") drawn the game's way, gathered into the
// instance batch list and drawn in one instanced call, against the baseline of
// one draw per instance (the same technique and instance stream, one matrix a
// draw). Both are timed in every iteration, one after the other, each to a
// finished frame on Mesa at 1280 x 720, so the noise of a shared machine hits
// them alike; "ratio" is the median per-instance frame over the median
// instanced frame (how many times faster the instanced patch draws).
//   SDL_VIDEODRIVER=offscreen build/bench/render/bench_vegetation_instancing
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/render/GameEffectBench.h"
#include "game/render/InstanceBatchList.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"
#include "game/render/MeshRenderComp.h"

namespace {

constexpr int kInstances = 2000;

// A 50 x 40 patch, 0.5 apart, each tuft turned and sized its own way.
std::vector<D3DXMATRIX> patch() {
  std::vector<D3DXMATRIX> worlds;
  uint32_t state = 12345u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  };
  for (int i = 0; i < kInstances; ++i) {
    const float yaw = next() * 6.2831853f, scale = 0.8f + 0.4f * next();
    const float c = std::cos(yaw) * scale, s = std::sin(yaw) * scale;
    const float x = float(i % 50) * 0.5f - 12.5f + next() * 0.2f, z = float(i / 50) * 0.5f - 10.0f + next() * 0.2f;
    worlds.push_back(D3DXMATRIX(c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, x, 0, z, 1));
  }
  return worlds;
}

void BM_VegetationPatch(benchmark::State& state) {
  benchgl::GameEffectBench gl;
  std::string error;
  if (!gl.open(1280, 720, Vector3(0, 8, -22), Vector3(0, 0, 0), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const Mesh* tuft = MeshManager::get().getMesh("grass_tuft");
  if (!tuft->hasBuffers() || tuft->getHeader().vertexType != 1013) {
    state.SkipWithError("data/mesh/default/grass_tuft.mesh missing or not a vegetation mesh (build the sample data)");
    return;
  }
  const std::vector<D3DXMATRIX> worlds = patch();
  const char* technique = MeshRenderComp::kTechVegetation;
  RenderBackend& fx = *gl.backend;
  InstanceBatchList batches;

  auto instanced = [&] {
    gl.beginFrame();
    batches.clear();
    for (const D3DXMATRIX& w : worlds) batches.add(tuft, nullptr, technique, w);
    batches.draw(fx);
    gl.finishFrame();
  };
  auto perInstance = [&] {
    gl.beginFrame();
    fx.setTechnique(technique);
    for (const D3DXMATRIX& w : worlds) fx.drawInstanced(*tuft, &w, 1);
    gl.finishFrame();
  };
  instanced();  // buffers, declarations and the program made before timing
  state.counters["covered_instanced"] = gl.coveredFraction();
  perInstance();
  state.counters["covered_per_instance"] = gl.coveredFraction();

  std::vector<double> one, each;
  for (auto _ : state) {
    const double t = benchgl::seconds(instanced);
    state.SetIterationTime(t);
    one.push_back(t);
    each.push_back(benchgl::seconds(perInstance));
  }
  state.counters["instanced_ms"] = benchgl::median(one) * 1e3;
  state.counters["per_instance_ms"] = benchgl::median(each) * 1e3;
  state.counters["ratio"] = benchgl::median(one) > 0 ? benchgl::median(each) / benchgl::median(one) : 0.0;
  state.counters["instances"] = kInstances;
  state.counters["instanced_draws"] = double(batches.getBatchCount());
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_VegetationPatch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
