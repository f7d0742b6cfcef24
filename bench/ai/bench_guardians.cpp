// 50 guardians deciding and moving each frame, reported per guardian, against
// a baseline in the same run: the same 50 bodies moved by their movement
// controllers alone, without a tree deciding for them. Real Bullet: a floor,
// the character bodies and the ground probes of the trees.
//   ./ai_bench_guardians
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIMovementGuardian.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/BTGuardian.h"
#include "game/ai/btnodeDecorator.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicCharacterRigidbodyComp.h"
#include "game/physics/DynamicRigidbodyComp.h"

namespace {

constexpr int kGuardians = 50;
constexpr float kDt = 1.0f / 60.0f;

struct Level {
  std::vector<BTGuardian*> trees;
  std::vector<AIMovementGuardian*> movements;

  Level() {
    BulletPhysicsManager::get().init();
    AIManager::get().clear();
    GameTimer::get().delta = kDt;
    auto* floor = new Entity;
    floor->setName("arena");
    floor->getTransform()->setPosition(Vector3(0, 0, 0));
    auto* floorShape = new ColliderComp;
    floorShape->createBox(Vector3(-60, -0.05f, -60), Vector3(60, 0.05f, 60));
    floor->addComponent(floorShape);
    auto* floorBody = new DynamicRigidbodyComp;
    floorBody->mass = 0.0f;
    floor->addComponent(floorBody);
    EntityManager::get().addEntity(floor);
    floor->init();

    auto* player = new Entity;
    player->setName("player");
    player->setTag("player");
    auto* ai = new AIPlayer;
    player->addComponent(ai);
    ai->resetFields();
    EntityManager::get().addEntity(player);

    // A ring of guardians around the player at 3 to 12 units: some chase, some turn,
    // three hold slots and the rest stay back or close in.
    for (int i = 0; i < kGuardians; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / kGuardians;
      const float radius = 3.0f + static_cast<float>(i % 10);
      auto* e = new Entity;
      e->setTag("enemy");
      e->getTransform()->setPosition(Vector3(radius * std::sin(angle), 0.05f, radius * std::cos(angle)));
      auto* collider = new ColliderComp;
      collider->createCapsule(0.35f, 1.6f);
      collider->offsetTranslation = Vector3(0, 1.15f, 0);
      e->addComponent(collider);
      e->addComponent(new DynamicCharacterRigidbodyComp);
      auto* tree = new BTGuardian;
      e->addComponent(tree);
      auto* movement = new AIMovementGuardian;
      e->addComponent(movement);
      EntityManager::get().addEntity(e);
      e->init();
      Event loaded(EventNames::SCENE_LOADED);
      tree->onSceneLoadedEvent(loaded);
      e->enable();
      static_cast<btnodeDecorator*>(tree->findNode("wakeUp"))->done = true;
      tree->clearCurrentNode();
      trees.push_back(tree);
      movements.push_back(movement);
    }
  }
  ~Level() {
    EntityManager::get().clear();
    AIManager::get().clear();
    BulletPhysicsManager::get().clear();
  }
};

void perGuardian(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kGuardians);
  state.counters["ns_per_guardian"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kGuardians,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GuardiansDecideAndMove(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    for (int i = 0; i < kGuardians; ++i) {
      level.trees[static_cast<size_t>(i)]->update();
      level.movements[static_cast<size_t>(i)]->update();
    }
    BulletPhysicsManager::get().stepFrame(kDt);
  }
  perGuardian(state);
}
BENCHMARK(BM_GuardiansDecideAndMove)->Unit(benchmark::kMicrosecond);

// Baseline: the same bodies and physics step, moved without a tree deciding.
void BM_BaselineMovementOnly(benchmark::State& state) {
  Level level;
  for (AIMovementGuardian* m : level.movements) m->requestState("run");
  for (auto _ : state) {
    for (AIMovementGuardian* m : level.movements) m->update();
    BulletPhysicsManager::get().stepFrame(kDt);
  }
  perGuardian(state);
}
BENCHMARK(BM_BaselineMovementOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
