// Per-frame cost of player-like controllers: hun's state machine reading the
// controls, the movement easing toward a camera-relative heading, and the
// attack timeline of a running attack, for 100 of them; against a baseline of
// 100 bare state machines with one empty state, in the same run.
// Run from the repository root: build-*/bench/ai/ai_bench_player_controllers
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/ai/AIPlayerHun.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/aicontroller.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"

namespace {

constexpr int kControllers = 100;

class Bare : public aicontroller {
 public:
  void registerStates() override {
    addState("idle", &Bare::idle);
    changeState("idle");
  }
  void update() override { runCurrentState(); }

 private:
  void idle() { benchmark::DoNotOptimize(this); }
};

void BM_BareStateMachines(benchmark::State& state) {
  std::vector<std::unique_ptr<Bare>> machines;
  for (int i = 0; i < kControllers; ++i) {
    machines.emplace_back(new Bare);
    machines.back()->registerStates();
  }
  for (auto _ : state)
    for (auto& m : machines) m->update();
  state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_BareStateMachines);

// One player-like group: hun's controller, his movement and his attacks on one entity.
struct PlayerLike {
  Entity entity;
  AIPlayerHun* hun = new AIPlayerHun;
  CharacterMovements* movements = new CharacterMovements;
  AttacksComp* attacks = new AttacksComp;
};

void BM_PlayerLikeControllers(benchmark::State& state) {
  GameTimer::get().delta = 1.0f / 60.0f;
  Entity camera;
  CameraComp* lens = new CameraComp;
  camera.addComponent(lens);
  lens->lookAt(Vector3(0, 2, -4), Vector3(0, 2, 0), Vector3(0, 1, 0));
  std::vector<std::unique_ptr<PlayerLike>> players;
  for (int i = 0; i < kControllers; ++i) {
    players.emplace_back(new PlayerLike);
    PlayerLike& p = *players.back();
    p.entity.addComponent(p.hun);
    p.entity.addComponent(p.movements);
    p.entity.addComponent(p.attacks);
    p.hun->registerStates();
    p.movements->registerStates();
    p.movements->playerTransform = p.entity.getTransform();
    p.movements->camera = lens;
    p.hun->movements = p.movements;
    p.hun->transform = p.entity.getTransform();
    p.attacks->loadFolder("data/IA/hun/attacks/");
  }
  float t = 0.0f;
  for (auto _ : state) {
    t = t > 0.09f ? 0.0f : t + 0.01f;  // inside attack1's trail window, before its collider opens
    for (auto& p : players) {
      p->hun->update();
      p->movements->moveRelativeToCamera(0.3f);
      p->movements->update();
      p->attacks->updateSteles("attack1", t);
      p->attacks->updateColliders("attack1", t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_PlayerLikeControllers);

}  // namespace

BENCHMARK_MAIN();
