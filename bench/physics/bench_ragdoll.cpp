// Ragdoll benchmark: 20 thrown ragdolls stepped with their characters (the
// bodies drive each character's skeleton every substep), against the same
// bodies and joints stepped by Bullet alone, in the same run. Reports the time
// per ragdoll per frame of both and their ratio. Run from the repository root
// after a build (it needs the generated character data/animation/hun).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include <cal3d/loader.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/RagdollComp.h"

namespace {

constexpr int kRagdolls = 20;
constexpr int kFramesPerThrow = 120;  // two seconds: thrown, falling, landing
constexpr float kDt = 1.0f / 60.0f;

// One world with a static floor and twenty ragdoll heroes; each timed run builds its own and tears
// it down, so the manager and animation singletons start empty for both paths.
struct Scene {
  std::vector<std::unique_ptr<Entity>> entities;
  std::vector<RagdollComp*> ragdolls;
  std::vector<std::pair<btRigidBody*, btTransform>> starts;  // every body's pose before the first throw

  // With skeletonSync false, each ragdoll's action is taken out of the world after activation, so
  // Bullet steps the same bodies and joints without driving the skeleton.
  explicit Scene(bool skeletonSync) {
    BulletPhysicsManager& manager = BulletPhysicsManager::get();
    manager.init();
    auto floor = std::make_unique<Entity>();
    // The floor box spans -0.5 to 0.5 in y around a centre at -0.5, so its top face lies at y = 0,
    // where the heroes stand.
    floor->getTransform()->setPosition(Vector3(0, -0.5f, 0));
    auto* collider = new ColliderComp;
    collider->createBox(Vector3(-50, -0.5f, -50), Vector3(50, 0.5f, 50));
    floor->addComponent(collider);
    auto* body = new DynamicRigidbodyComp;
    body->mass = 0.0f;
    floor->addComponent(body);
    floor->init();
    entities.push_back(std::move(floor));
    for (int i = 0; i < kRagdolls; ++i) {
      auto hero = std::make_unique<Entity>();
      // Heroes stand on a 5 x 4 grid three units apart: hero 7 is at (6, 0, 3).
      hero->getTransform()->setPosition(Vector3(float(i % 5) * 3.0f, 0, float(i / 5) * 3.0f));
      auto* anim = new AnimationComp;
      anim->createCoreModel("hun");
      anim->loadAnimationParams("hun");
      anim->createModelInstance();
      hero->addComponent(anim);
      auto* ragdoll = new RagdollComp;
      hero->addComponent(ragdoll);
      hero->init();
      // Posing the model before the first physics step gives the bodies an animated pose to take.
      anim->update();
      entities.push_back(std::move(hero));
      ragdolls.push_back(ragdoll);
    }
    manager.stepFrame(kDt);  // the bodies take the animated pose
    for (RagdollComp* ragdoll : ragdolls) {
      ragdoll->activateRagdoll();
      // Removal comes after activateRagdoll, so both paths activate alike and differ only in the
      // per-substep skeleton drive.
      if (!skeletonSync) manager.removeAction(ragdoll);
      for (const auto& entry : ragdoll->getBodies())
        if (entry.second.body) starts.emplace_back(entry.second.body, entry.second.body->getWorldTransform());
    }
  }
  ~Scene() {
    entities.clear();
    BulletPhysicsManager::get().clear();
    AnimationManager::get().clear();
  }
  // Each throw restarts from the recorded pose: transform and motion state are both reset,
  // velocities are zeroed, and activate(true) wakes bodies that slept after the last landing.
  void throwAll() {
    for (auto& [body, start] : starts) {
      body->setWorldTransform(start);
      body->getMotionState()->setWorldTransform(start);
      body->setLinearVelocity(btVector3(0, 0, 0));
      body->setAngularVelocity(btVector3(0, 0, 0));
      body->activate(true);
    }
    // The head impulse acts 0.025 below its centre of mass, so it adds spin as well as the push
    // (2, 1, 3).
    for (RagdollComp* ragdoll : ragdolls)
      ragdoll->getRagdollBody("Bip001 Head").body->applyImpulse(btVector3(2, 1, 3), btVector3(0, -0.025f, 0));
  }
};

// Timing starts after the scene is built, so setup is left out but each throw's reset is counted;
// 3 throws give 3 * 120 * 20 = 7200 ragdoll frames to divide by.
double secondsPerRagdollFrame(bool skeletonSync, int throws) {
  Scene scene(skeletonSync);
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < throws; ++t) {
    scene.throwAll();
    for (int f = 0; f < kFramesPerThrow; ++f) manager.stepFrame(kDt);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / (double(throws) * kFramesPerThrow * kRagdolls);
}

void BM_TwentyActiveRagdollsWithSkeletonsVsBareBullet(benchmark::State& state) {
  // The character data is read through this relative path, so a missing file skips the run instead
  // of failing later.
  if (!std::ifstream("data/animation/hun/hun.csf").good()) {
    state.SkipWithError("data/animation/hun not generated: build first and run from the repository root");
    return;
  }
  Config::get().fullscreen = false;
  GameTimer::get().timeScale = 1.0f;
  // Code that reads the timer's delta sees the same 1/60 s that each stepFrame is given.
  GameTimer::get().delta = kDt;
  CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
  double withSkeletons = 0.0, bare = 0.0;
  // Each iteration runs both paths back to back on fresh scenes; the ratio divides the summed
  // times, so the iteration count cancels.
  for (auto _ : state) {
    withSkeletons += secondsPerRagdollFrame(true, 3);
    bare += secondsPerRagdollFrame(false, 3);
  }
  const double runs = double(state.iterations());
  state.counters["us_per_ragdoll_frame"] = withSkeletons / runs * 1e6;
  state.counters["bare_us_per_ragdoll_frame"] = bare / runs * 1e6;
  state.counters["ratio"] = withSkeletons / bare;
}
// Two iterations, each running three throws per path.
BENCHMARK(BM_TwentyActiveRagdollsWithSkeletonsVsBareBullet)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
