// Fifty characters (the sample "hun", each posed at its own point of its idle)
// drawn the game's way: per character the skinned technique, and per submesh
// the bone palette filled from the pose, uploaded to "bones" and skinned on the
// GPU ("tech_deferred_gbuffer_skin"). The baseline in the same iteration draws
// the same meshes rigid, in their bind pose, with "tech_deferred_gbuffer": the
// same vertices, triangles and fragment stage, without the palette and the
// skinning. Both go to a finished frame on Mesa at 1280 x 720; "ratio" is the
// median skinned frame over the median rigid frame (what skinning costs).
//   SDL_VIDEODRIVER=offscreen build/bench/render/bench_skinned_draw
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/render/GameEffectBench.h"
#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/core/GameTimer.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"

namespace {

constexpr int kCharacters = 50;
const char* const kSkinned = "tech_deferred_gbuffer_skin";
const char* const kRigid = "tech_deferred_gbuffer";

void BM_SkinnedCharacters(benchmark::State& state) {
  benchgl::GameEffectBench gl;
  std::string error;
  if (!gl.open(1280, 720, Vector3(0, 7, -20), Vector3(0, 1.5f, 0), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  AnimationManager::get().init();  // the game's loading mode for the character files
  std::vector<std::unique_ptr<Entity>> characters;
  std::vector<AnimationComp*> animations;
  for (int i = 0; i < kCharacters; ++i) {
    characters.emplace_back(new Entity);
    Entity& e = *characters.back();
    e.getTransform()->setPosition(Vector3(float(i % 10) * 3.0f - 13.5f, 0, float(i / 10) * 3.0f - 6.0f));
    auto* anim = new AnimationComp;
    anim->createCoreModel("hun");
    anim->loadAnimationParams("hun");
    if (!anim->createModel()) {
      delete anim;
      state.SkipWithError("data/animation/hun missing (build the sample characters)");
      return;
    }
    anim->playCycle("idle");
    e.addComponent(anim);
    e.init();
    GameTimer::get().delta = 0.03f * float(i + 1);  // each at its own point of the cycle
    anim->update();
    animations.push_back(anim);
  }
  const Mesh* meshes[2] = {MeshManager::get().getMesh("hun"), MeshManager::get().getMesh("hun2")};
  RenderBackend& fx = *gl.backend;

  auto draw = [&](bool skinned) {
    gl.beginFrame();
    fx.setTechnique(skinned ? kSkinned : kRigid);
    for (int i = 0; i < kCharacters; ++i) {
      fx.setWorld(characters[size_t(i)]->getTransform()->getMatrix());
      fx.commit();
      const int passes = fx.beginTechnique();
      for (int p = 0; p < passes; ++p) {
        fx.beginPass(p);
        if (skinned) {
          animations[size_t(i)]->render();
        } else {
          for (const Mesh* m : meshes)
            for (int g = 0; m->hasBuffers() && g < m->getGroupCount(); ++g) {
              if (m->getGroups()[size_t(g)].indexCount == 0) continue;
              m->bind(g, fx);
              m->drawBoundGroup(g, fx);
            }
        }
        fx.endPass();
      }
      fx.endTechnique();
    }
    gl.finishFrame();
  };
  draw(true);  // buffers, declarations and programs made before timing
  state.counters["covered_skinned"] = gl.coveredFraction();
  draw(false);
  state.counters["covered_rigid"] = gl.coveredFraction();

  std::vector<double> skinnedTimes, rigidTimes;
  for (auto _ : state) {
    const double t = benchgl::seconds([&] { draw(true); });
    state.SetIterationTime(t);
    skinnedTimes.push_back(t);
    rigidTimes.push_back(benchgl::seconds([&] { draw(false); }));
  }
  size_t triangles = 0;
  for (const Mesh* m : meshes)
    for (const MeshGroup& g : m->getGroups()) triangles += g.indexCount / 3;
  state.counters["skinned_ms"] = benchgl::median(skinnedTimes) * 1e3;
  state.counters["rigid_ms"] = benchgl::median(rigidTimes) * 1e3;
  state.counters["ratio"] = benchgl::median(rigidTimes) > 0 ? benchgl::median(skinnedTimes) / benchgl::median(rigidTimes) : 0.0;
  state.counters["characters"] = kCharacters;
  state.counters["triangles_each"] = double(triangles);
  state.SetItemsProcessed(state.iterations() * kCharacters);
  characters.clear();
  AnimationManager::get().clear();
}
BENCHMARK(BM_SkinnedCharacters)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
