// Physics benchmarks: the manager's frame (step, trigger events, parallel sync)
// against bare Bullet on the same scene with the same triggers, and the sync
// alone from one thread to all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <tbb/global_control.h>

#include "game/core/MemoryDataProvider.h"
#include "game/core/DataProvider.h"
#include "game/core/Entity.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/CollisionMesh.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/TriggerbodyComp.h"

namespace {

constexpr int kBodies = 1000;
constexpr int kTriggers = 50;
// Triggers report their own contacts with the rigid bodies (group 9) and no others.
constexpr int16_t kTriggerGroup = 64;
constexpr int16_t kTriggerMask = 8;
const btVector3 kTriggerHalf(1.4f, 1.2f, 1.4f);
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

// Every 25th body falls through a trigger and comes to rest inside it; the
// triggers of the second layer's bodies see two bodies pass.
btVector3 triggerCentre(int t) { return spawnPoint(t * 12) * btVector3(1, 0, 1) + btVector3(0, 1.3f, 0); }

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
      auto* b = new DynamicRigidbodyComp();
      b->mass = 1.0f + float(i % 3);
      addBox(spawnPoint(i), btVector3(0.5f, 0.5f, 0.5f), b);
    }
    for (int t = 0; t < kTriggers; ++t) {
      auto* trigger = new TriggerbodyComp();
      trigger->setCollisionFilter(kTriggerGroup, kTriggerMask);
      addBox(triggerCentre(t), kTriggerHalf, trigger);
    }
    // A game listens to its triggers: count what reaches the global bus.
    EventDispatcher::get().subscribe(EventNames::TRIGGER_ENTER, [this](Event&) { ++enters; }, listenerKey(this));
    EventDispatcher::get().subscribe(EventNames::TRIGGER_EXIT, [this](Event&) { ++exits; }, listenerKey(this));
  }
  ~ManagerScene() {
    EventDispatcher::get().unsubscribe(EventNames::TRIGGER_ENTER, listenerKey(this));
    EventDispatcher::get().unsubscribe(EventNames::TRIGGER_EXIT, listenerKey(this));
    entities.clear();
    BulletPhysicsManager::get().clear();
  }
  // An entity at p with a box collider and the body.
  template <class Body>
  void addBox(const btVector3& p, const btVector3& half, Body* body) {
    auto e = std::make_unique<Entity>();
    e->getTransform()->setPosition(Vector3(p.x(), p.y(), p.z()));
    auto* c = new ColliderComp();
    e->addComponent<ColliderComp>(c);
    c->createBox(Vector3(-half.x(), -half.y(), -half.z()), Vector3(half.x(), half.y(), half.z()));
    e->addComponent<Body>(body);
    e->init();
    entities.push_back(std::move(e));
  }

  std::vector<std::unique_ptr<Entity>> entities;
  int enters = 0;
  int exits = 0;
};

// A ghost's contacts by bare Bullet calls, step by step: the pairs of the
// ghost, their manifolds, a point closer than 1 mm makes a contact; a contact
// not there the step before is an enter, one gone is an exit.
struct BareTrigger : btActionInterface {
  BareTrigger(btOverlappingPairCache* worldPairs, int* enters, int* exits)
      : worldPairs(worldPairs), enters(enters), exits(exits) {
    current.reserve(16);
    next.reserve(16);
  }
  void updateAction(btCollisionWorld*, btScalar) override {
    btBroadphasePairArray& pairs = ghost.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      btBroadphasePair* pair = worldPairs->findPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
      if (!pair || !pair->m_algorithm) continue;
      manifolds.resize(0);
      pair->m_algorithm->getAllContactManifolds(manifolds);
      for (int m = 0; m < manifolds.size(); ++m) {
        const btPersistentManifold* manifold = manifolds[m];
        const btCollisionObject* other = manifold->getBody0() == &ghost ? manifold->getBody1() : manifold->getBody0();
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
          if (manifold->getContactPoint(p).getDistance() >= 0.001f) continue;
          if (std::find(next.begin(), next.end(), other) != next.end()) break;
          if (std::find(current.begin(), current.end(), other) == current.end()) ++*enters;
          next.push_back(other);
          break;
        }
      }
    }
    for (const btCollisionObject* o : current)
      if (std::find(next.begin(), next.end(), o) == next.end()) ++*exits;
    current.swap(next);
    next.clear();
  }
  void debugDraw(btIDebugDraw*) override {}

  btPairCachingGhostObject ghost;
  btOverlappingPairCache* worldPairs;
  int* enters;
  int* exits;
  std::vector<const btCollisionObject*> current;
  std::vector<const btCollisionObject*> next;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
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
        box(btVector3(0.5f, 0.5f, 0.5f)),
        triggerBox(kTriggerHalf) {
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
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
    for (int t = 0; t < kTriggers; ++t) {
      triggers.push_back(std::make_unique<BareTrigger>(broadphase.getOverlappingPairCache(), &enters, &exits));
      btPairCachingGhostObject& ghost = triggers.back()->ghost;
      ghost.setCollisionShape(&triggerBox);
      ghost.setWorldTransform(btTransform(btQuaternion::getIdentity(), triggerCentre(t)));
      ghost.setCollisionFlags(ghost.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addCollisionObject(&ghost, kTriggerGroup, kTriggerMask);
      world.addAction(triggers.back().get());
    }
  }
  ~BareScene() {
    for (auto& t : triggers) {
      world.removeAction(t.get());
      world.removeCollisionObject(&t->ghost);
    }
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
  btBoxShape triggerBox;
  btGhostPairCallback ghostPairs;
  std::unique_ptr<btRigidBody> floor;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<BareTrigger>> triggers;
  int enters = 0;
  int exits = 0;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 1,000 bodies falling onto the mesh through 50 triggers and settling, 600
// frames through each path. The two worlds step frame by frame in turn (which
// one goes first alternates), so both see the same load on a shared machine.
void BM_ThousandBodiesManagerVsBareBullet(benchmark::State& state) {
  std::unique_ptr<CollisionMesh> mesh = makeFloor();
  GameTimer::get().timeScale = 1.0f;
  double managerTime = 0.0;
  double bareTime = 0.0;
  int managerEnters = 0;
  int bareEnters = 0;
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  for (auto _ : state) {
    ManagerScene managed(mesh.get());
    BareScene bare(mesh.get());
    for (int f = 0; f < kFrames; ++f) {
      for (int turn = 0; turn < 2; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        if ((turn + f) % 2 == 0) {
          manager.stepFrame(kDt);
          managerTime += seconds(std::chrono::steady_clock::now() - start);
        } else {
          bare.world.stepSimulation(kDt, 10, kDt);
          bareTime += seconds(std::chrono::steady_clock::now() - start);
        }
      }
    }
    managerEnters += managed.enters;
    bareEnters += bare.enters;
  }
  const double runs = double(state.iterations());
  state.counters["manager_ms_per_frame"] = managerTime / runs / kFrames * 1000.0;
  state.counters["bare_ms_per_frame"] = bareTime / runs / kFrames * 1000.0;
  state.counters["manager_trigger_enters"] = managerEnters / runs;
  state.counters["bare_trigger_enters"] = bareEnters / runs;
  state.counters["ratio"] = managerTime / bareTime;
}
BENCHMARK(BM_ThousandBodiesManagerVsBareBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

// The copy back to 10,000 entities alone, after a world step on the calling thread as in
// the game (the step leaves the bodies' lines in that thread's cache), at 1, 2, 4 and 8
// threads. Every iteration steps and syncs once per thread count, in an order that turns
// each iteration, so the load of a shared machine hits every count alike. Bodies float
// without gravity and never sleep, so every object is copied each time. Medians:
// ms_N the sync at N threads, per_1_N its ratio to one thread (goal: never above 1);
// split_N the share of syncs at N threads the manager split over the workers.
void BM_SyncThreads(benchmark::State& state) {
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
  btDiscreteDynamicsWorld* world = manager.getWorld();
  world->setGravity(btVector3(0, 0, 0));
  for (btCollisionObject* object : manager.getSyncList()) {
    object->setActivationState(DISABLE_DEACTIVATION);
    if (btRigidBody* body = btRigidBody::upcast(object)) body->setLinearVelocity(btVector3(0.1f, 0, 0));
  }
  const size_t counts[] = {1, 2, 4, 8};
  std::vector<double> times[4];
  double splits[4] = {};
  int turn = 0;
  for (auto _ : state) {
    double total = 0;
    for (int k = 0; k < 4; ++k) {
      const int which = (turn + k) % 4;
      world->stepSimulation(kDt, 1, kDt);
      tbb::global_control limit(tbb::global_control::max_allowed_parallelism, counts[which]);
      const auto start = std::chrono::steady_clock::now();
      manager.syncTransforms();
      const double t = seconds(std::chrono::steady_clock::now() - start);
      times[which].push_back(t);
      splits[which] += manager.lastSyncSplit() ? 1.0 : 0.0;
      total += t;
    }
    ++turn;
    state.SetIterationTime(total);
  }
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double one = median(times[0]);
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(counts[i]);
    state.counters["ms_" + n] = 1e3 * median(times[i]);
    if (i > 0) state.counters["per_1_" + n] = one > 0 ? median(times[i]) / one : 0;
    if (i > 0) state.counters["split_" + n] = times[i].empty() ? 0 : splits[i] / double(times[i].size());
  }
  state.counters["objects"] = double(manager.getSyncList().size());
  extra.clear();
}
BENCHMARK(BM_SyncThreads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
