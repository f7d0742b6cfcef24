// Physics benchmarks: the manager's frame (step + parallel sync) against bare
// Bullet on the same scene, and the sync alone from one thread to all.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "game/core/MemoryDataProvider.h"
#include "game/core/DataProvider.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/CollisionMesh.h"
#include "game/physics/DynamicRigidbodyComp.h"

namespace {

constexpr int kBodies = 1000;
constexpr int kFrames = 600;
constexpr float kDt = 1.0f / 60.0f;

// A 100 x 100 floor of 40 x 40 cells as .collisionmesh bytes.
std::unique_ptr<CollisionMesh> makeFloor() {
  const int cells = 40;
  const float size = 100.0f;
  std::vector<float> v;
  std::vector<uint32_t> idx;
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) v.insert(v.end(), {-50 + i * size / cells, 0.0f, -50 + j * size / cells});
  }
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const uint32_t a = j * (cells + 1) + i;
      const uint32_t r = cells + 1;
      idx.insert(idx.end(), {a, a + r, a + r + 1, a, a + r + 1, a + 1});
    }
  }
  std::vector<unsigned char> bytes;
  auto word = [&bytes](uint32_t w) {
    for (int k = 0; k < 4; ++k) bytes.push_back((w >> (8 * k)) & 0xFF);
  };
  auto real = [&word](float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    word(w);
  };
  word(0x2233EE11u);
  word(2);
  word(uint32_t(idx.size() / 3));
  word(uint32_t(v.size() / 3));
  word(12);
  word(4);
  word(uint32_t(idx.size()));
  word(0);
  for (float f : {-50.0f, 0.0f, -50.0f, 50.0f, 0.0f, 50.0f}) real(f);
  word(0x2233EE11u);
  for (float f : v) real(f);
  for (uint32_t i : idx) word(i);
  word(0x2233EE11u);
  MemoryDataProvider provider(bytes, "bench floor");
  auto mesh = std::make_unique<CollisionMesh>("bench floor");
  mesh->read(provider);
  return mesh;
}

btVector3 spawnPoint(int i) {
  return btVector3(-40.0f + float(i % 25) * 3.2f, 2.0f + float(i / 625) * 1.5f, -40.0f + float((i / 25) % 25) * 3.2f);
}

// The scene through the manager: entities with colliders and rigid body components.
struct ManagerScene {
  explicit ManagerScene(CollisionMesh* mesh) {
    BulletPhysicsManager::get().init();
    auto floor = std::make_unique<Entity>();
    auto* floorCollider = new ColliderComp();
    floor->addComponent<ColliderComp>(floorCollider);
    floorCollider->createTriangleMesh(mesh);
    auto* floorBody = new DynamicRigidbodyComp();
    floorBody->mass = 0.0f;
    floor->addComponent<DynamicRigidbodyComp>(floorBody);
    floor->init();
    entities.push_back(std::move(floor));
    for (int i = 0; i < kBodies; ++i) {
      const btVector3 p = spawnPoint(i);
      auto e = std::make_unique<Entity>();
      e->getTransform()->setPosition(Vector3(p.x(), p.y(), p.z()));
      auto* c = new ColliderComp();
      e->addComponent<ColliderComp>(c);
      c->createBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
      auto* b = new DynamicRigidbodyComp();
      b->mass = 1.0f + float(i % 3);
      e->addComponent<DynamicRigidbodyComp>(b);
      e->init();
      entities.push_back(std::move(e));
    }
  }
  ~ManagerScene() {
    entities.clear();
    BulletPhysicsManager::get().clear();
  }
  std::vector<std::unique_ptr<Entity>> entities;
};

// The same scene on bare Bullet, stepped the same way, nothing copied back.
struct BareScene {
  explicit BareScene(CollisionMesh* mesh)
      : dispatcher(&configuration),
        broadphase(btVector3(-1000, -1000, -1000), btVector3(1000, 1000, 1000), 0x4000),
        world(&dispatcher, &broadphase, &solver, &configuration),
        meshInterface(int(mesh->getTriangleCount()), reinterpret_cast<int*>(const_cast<uint32_t*>(mesh->getIndices())),
                      12, int(mesh->getVertexCount()), const_cast<float*>(mesh->getVertices()), 12),
        floorShape(&meshInterface, true, btVector3(-1000, -1000, -1000), btVector3(1000, 1000, 1000), true),
        box(btVector3(0.5f, 0.5f, 0.5f)) {
    world.getDispatchInfo().m_allowedCcdPenetration = 0.0005f;
    world.getDispatchInfo().m_useContinuous = true;
    world.setGravity(btVector3(0, -39.2f, 0));
    floor = std::make_unique<btRigidBody>(0.0f, nullptr, &floorShape);
    world.addRigidBody(floor.get(), 10, -3);
    for (int i = 0; i < kBodies; ++i) {
      const float mass = 1.0f + float(i % 3);
      btVector3 inertia;
      box.calculateLocalInertia(mass, inertia);
      states.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), spawnPoint(i))));
      bodies.push_back(std::make_unique<btRigidBody>(mass, states.back().get(), &box, inertia));
      world.addRigidBody(bodies.back().get(), 9, -1);
    }
  }
  ~BareScene() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(floor.get());
  }
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btAxisSweep3 broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btTriangleIndexVertexArray meshInterface;
  btBvhTriangleMeshShape floorShape;
  btBoxShape box;
  std::unique_ptr<btRigidBody> floor;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 1,000 bodies falling onto the mesh and settling, 600 frames through each path.
void BM_ThousandBodiesManagerVsBareBullet(benchmark::State& state) {
  std::unique_ptr<CollisionMesh> mesh = makeFloor();
  GameTimer::get().timeScale = 1.0f;
  double managerTime = 0.0;
  double bareTime = 0.0;
  for (auto _ : state) {
    {
      ManagerScene scene(mesh.get());
      const auto start = std::chrono::steady_clock::now();
      for (int f = 0; f < kFrames; ++f) BulletPhysicsManager::get().stepFrame(kDt);
      managerTime += seconds(std::chrono::steady_clock::now() - start);
    }
    {
      BareScene scene(mesh.get());
      const auto start = std::chrono::steady_clock::now();
      for (int f = 0; f < kFrames; ++f) scene.world.stepSimulation(kDt, 10, kDt);
      bareTime += seconds(std::chrono::steady_clock::now() - start);
    }
  }
  const double runs = double(state.iterations());
  state.counters["manager_ms_per_frame"] = managerTime / runs / kFrames * 1000.0;
  state.counters["bare_ms_per_frame"] = bareTime / runs / kFrames * 1000.0;
  state.counters["ratio"] = managerTime / bareTime;
}
BENCHMARK(BM_ThousandBodiesManagerVsBareBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

// The copy back to 10,000 entities alone, at 1 thread and at all of them.
void BM_SyncThreads(benchmark::State& state) {
  const int threads = int(state.range(0));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
  std::unique_ptr<CollisionMesh> mesh = makeFloor();
  // Ten scenes' worth of bodies in one world: the manager is built once.
  ManagerScene scene(mesh.get());
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  std::vector<std::unique_ptr<Entity>> extra;
  for (int i = 0; i < 9 * kBodies; ++i) {
    auto e = std::make_unique<Entity>();
    e->getTransform()->setPosition(Vector3(float(i % 100), 50.0f + float(i / 100), 0));
    auto* c = new ColliderComp();
    e->addComponent<ColliderComp>(c);
    c->createSphere(0.4f);
    auto* b = new DynamicRigidbodyComp();
    e->addComponent<DynamicRigidbodyComp>(b);
    e->init();
    extra.push_back(std::move(e));
  }
  manager.stepFrame(kDt);
  for (auto _ : state) manager.syncTransforms();
  state.counters["objects"] = double(manager.getSyncList().size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(manager.getSyncList().size()));
  extra.clear();
}
BENCHMARK(BM_SyncThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(int(std::thread::hardware_concurrency()))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
