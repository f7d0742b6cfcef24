/*
 * Exercises the physics manager. It checks how the fixed step and the sub-steps per frame are
 * chosen, bodies falling onto a mesh read from disk, and tearing down and rebuilding the world. It
 * also checks which objects join the sync list that copies body transforms to entities, and how
 * that copy treats a throwing step, sleeping bodies and moves made on other threads. The step
 * counts come from Bullet actions hooked into the world, which Bullet calls once per internal
 * step. The last two suites test the pure helpers that size the parallel sync's chunks and decide,
 * from measured cost, whether to split the sync over threads.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/Log.h"
#include "game/physics/CollisionMeshCache.h"
#include "tests/game/physics/MeshBytes.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

// Counts the internal steps the world runs.
struct StepCounter : btActionInterface {
  int steps = 0;
  void updateAction(btCollisionWorld*, btScalar) override { ++steps; }
  void debugDraw(btIDebugDraw*) override {}
};

struct Thrower : btActionInterface {
  // Throws out of the world's step, so the test can see the failure logged while the sync still
  // runs.
  void updateAction(btCollisionWorld*, btScalar) override { throw std::runtime_error("bad contact"); }
  void debugDraw(btIDebugDraw*) override {}
};

// From the cases: a time scale under 1 gives 1/480 whatever the frame. Otherwise frames under
// 0.008 s step at 1/60, and longer ones at 1/30 in fullscreen but still at 1/60 in a window.
TEST(FixedStep, ChosenFromFrameTimeScreenModeAndTimeScale) {
  struct Case {
    float frameTime;
    bool fullscreen;
    float timeScale;
    float step;
  } cases[] = {
      {0.007f, true, 1.0f, 1.0f / 60.0f},  {0.007f, false, 1.0f, 1.0f / 60.0f},
      {0.008f, true, 1.0f, 1.0f / 30.0f},  {0.008f, false, 1.0f, 1.0f / 60.0f},
      {0.1f, true, 1.0f, 1.0f / 30.0f},    {0.1f, true, 0.5f, 1.0f / 480.0f},
      {0.001f, false, 0.5f, 1.0f / 480.0f}, {0.008f, true, 0.0f, 1.0f / 480.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(BulletPhysicsManager::chooseFixedStep(c.frameTime, c.fullscreen, c.timeScale), c.step)
        << c.frameTime << " fullscreen " << c.fullscreen << " scale " << c.timeScale;
  }
}

using World = PhysicsFixture;

// The counts are the frame time over the chosen step, capped at 12. For example, 0.05 s at 1/60
// gives 3, 0.2 s gives 12 and 1 s is still 12. A 0.1 s fullscreen frame steps at 1/30, giving 3,
// and 0.004 s is under one step, so none runs.
TEST_F(World, SubStepsPerFrameDeltaCoverTheLongestFrameAndNoMore) {
  struct Case {
    float frameTime;
    bool fullscreen;
    int steps;
  } cases[] = {
      {1.0f / 60.0f, false, 1}, {0.05f, false, 3}, {0.2f, false, 12}, {1.0f, false, 12},
      {0.1f, true, 3},          {0.004f, false, 0},
  };
  for (const Case& c : cases) {
    manager.clear();
    manager.init();
    // The step choice reads this global; it is set back to windowed after the loop for the tests
    // that follow.
    Config::get().fullscreen = c.fullscreen;
    StepCounter counter;
    manager.addAction(&counter);
    manager.stepFrame(c.frameTime);
    EXPECT_EQ(counter.steps, c.steps) << c.frameTime;
    EXPECT_EQ(manager.getLastSubSteps(), c.steps) << c.frameTime;
    // The counter lives on the stack, so it is removed before the next case destroys it.
    manager.removeAction(&counter);
  }
  Config::get().fullscreen = false;
}

TEST_F(World, BoxesFallAndRestOnATriangleMeshReadFromAFileWhateverTheirMass) {
  // The mesh is written to a per-process temporary directory and read through a switched cache
  // root. The root is put back and the directory deleted before the null check, so a failed load
  // leaves neither behind.
  const std::string root =
      (std::filesystem::temp_directory_path() / ("nerith_world_" + std::to_string(::getpid()))).string() + "/";
  std::filesystem::create_directories(root + "default");
  MeshBytes::grid(40.0f, 20, 0.0f).writeTo(root + "default/ground.collisionmesh");
  CollisionMeshCache::get().setRoot(root);
  CollisionMesh* mesh = CollisionMeshCache::get().getMesh("ground");
  CollisionMeshCache::get().setRoot("data/mesh/");
  std::filesystem::remove_all(root);
  ASSERT_NE(mesh, nullptr);

  Entity* ground = makeEntity("ground", Vector3(0, 0, 0));
  ASSERT_TRUE(addCollider(ground)->createTriangleMesh(mesh));
  auto* groundBody = new DynamicRigidbodyComp();
  // Mass 0 makes the ground a static body, which the sync list leaves out.
  groundBody->mass = 0.0f;
  ground->addComponent<DynamicRigidbodyComp>(groundBody);
  ground->init();

  const float masses[] = {0.5f, 1.0f, 2.0f, 10.0f};
  std::vector<DynamicRigidbodyComp*> boxes;
  for (int i = 0; i < 4; ++i) {
    boxes.push_back(addBox("box" + std::to_string(i), Vector3(i * 2.0f - 3.0f, 1.5f + i * 0.5f, 0.3f), Vector3(0.5f, 0.5f, 0.5f),
                           masses[i]));
  }
  EXPECT_EQ(manager.getSyncList().size(), 4u) << "every simulated body is synced, the static mesh is not";
  frames(180);
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(masses[i]);
    // Boxes of half-size 0.5 come to rest with their centres 0.5 above the flat mesh, whatever
    // their mass or drop height.
    EXPECT_NEAR(bodyOrigin(boxes[i]).y, 0.5f, 0.03f);
    EXPECT_LT(boxes[i]->getRigidBody()->getLinearVelocity().length(), 0.05f) << "at rest";
    // The entity follows its body whatever the mass.
    EXPECT_NEAR(entityPosition(boxes[i]).y, 0.5f, 0.03f);
    EXPECT_NEAR(entityPosition(boxes[i]).x, i * 2.0f - 3.0f, 0.3f);
  }
  EXPECT_FLOAT_EQ(entityPosition(groundBody).y, 0.0f);
}

// init on a built world and clear on a cleared one do nothing. After clear and init the world is
// empty, the sync list is forgotten and gravity is 39.2 downward along y.
TEST_F(World, ClearThenInitGivesAnEmptyWorldAndForgetsTheSyncList) {
  addBox("crate", Vector3(0, 5, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  manager.init();  // already built: nothing happens
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), 1);
  manager.clear();
  EXPECT_EQ(manager.getWorld(), nullptr);
  EXPECT_FALSE(manager.isInitialized());
  manager.clear();  // no world: nothing happens
  manager.init();
  ASSERT_NE(manager.getWorld(), nullptr);
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), 0);
  EXPECT_TRUE(manager.getSyncList().empty());
  const btVector3 g = manager.getWorld()->getGravity();
  EXPECT_FLOAT_EQ(g.x(), 0.0f);
  EXPECT_FLOAT_EQ(g.y(), -39.2f);
  EXPECT_FLOAT_EQ(g.z(), 0.0f);
  // The crate's component outlives the world that deleted its body: it must not touch it.
  entities.clear();
}

// For ghosts, the last argument of addCollisionObject decides sync-list membership; removal takes
// an object out of both the world and the list.
TEST_F(World, GhostsJoinTheSyncListOnlyWhenAskedAndLeaveItByRemoval) {
  btSphereShape sphere(1.0f);
  btPairCachingGhostObject quiet;
  btPairCachingGhostObject synced;
  quiet.setCollisionShape(&sphere);
  synced.setCollisionShape(&sphere);
  manager.addCollisionObject(&synced, 1, 32, true);
  manager.addCollisionObject(&quiet, 1, 32, false);
  ASSERT_EQ(manager.getSyncList().size(), 1u);
  manager.removeCollisionObject(&quiet);
  EXPECT_EQ(manager.getSyncList().size(), 1u);
  manager.removeCollisionObject(&synced);
  EXPECT_TRUE(manager.getSyncList().empty());
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), 0);
}

// A mass-0 body from addBox stays off the sync list, while a rigid body flagged kinematic joins
// it.
TEST_F(World, KinematicBodiesAreSyncedStaticOnesNever) {
  DynamicRigidbodyComp* fixed = addBox("fixed", Vector3(0, 0, 0), Vector3(1, 1, 1), 0.0f);
  btRigidBody kinematic(0.0f, nullptr, fixed->getRigidBody()->getCollisionShape());
  kinematic.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  manager.addRigidBody(&kinematic, 10, -3);
  ASSERT_EQ(manager.getSyncList().size(), 1u);
  EXPECT_EQ(manager.getSyncList()[0], &kinematic);
  manager.removeRigidBody(&kinematic);
}

// A log sink that collects every message, shared by the two tests that swap it in.
std::vector<std::string> errors;
void collect(LogLevel, const char* text) { errors.push_back(text); }

// The action throws on every internal step over three frames, yet only one message is logged after
// resetOnce. The sink is put back before any assertion can end the test. The entity still matches
// the synced origin, so the sync ran after the failures.
TEST_F(World, AnExceptionInTheStepIsReportedOnceAndTheSyncStillRuns) {
  DynamicRigidbodyComp* crate = addBox("crate", Vector3(0, 5, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  Thrower thrower;
  manager.addAction(&thrower);
  Log::resetOnce();
  errors.clear();
  Log::Sink previous = Log::setSink(collect);
  frames(3);
  Log::setSink(previous);
  manager.removeAction(&thrower);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad contact"), std::string::npos) << errors[0];
  EXPECT_NEAR(entityPosition(crate).y, syncedOrigin(crate).y, 1e-5f);
  EXPECT_LT(bodyOrigin(crate).y, 5.0f) << "the steps ran up to the failing action";
}

// Calls on another thread only record the move, and the next step applies them in call order. The
// platform goes to (3,2,1), then 1 up to (3,3,1); the crate's two z moves add to 3, and its entity
// follows in the same step.
TEST_F(World, MovesFromWorkerThreadsWaitForTheNextStep) {
  DynamicRigidbodyComp* platform = addBox("platform", Vector3(0, 0, 0), Vector3(1, 0.1f, 1), 0.0f);
  DynamicRigidbodyComp* crate = addBox("crate", Vector3(5, 0.5f, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  std::thread worker([&] {
    platform->setTransform(Vector3(3, 2, 1), D3DXQUATERNION(0, 0, 0, 1));
    platform->translate(Vector3(0, 1, 0));
    crate->translate(Vector3(0, 0, 2));
    crate->translate(Vector3(0, 0, 1));
  });
  worker.join();
  EXPECT_FLOAT_EQ(bodyOrigin(platform).x, 0.0f) << "recorded only";
  EXPECT_FLOAT_EQ(bodyOrigin(crate).z, 0.0f) << "recorded only";
  manager.stepFrame(kDt);
  EXPECT_NEAR(bodyOrigin(platform).x, 3.0f, 1e-5f);
  EXPECT_NEAR(bodyOrigin(platform).y, 3.0f, 1e-5f);
  EXPECT_NEAR(bodyOrigin(crate).z, 3.0f, 0.05f);
  EXPECT_NEAR(entityPosition(crate).z, 3.0f, 0.05f);
}

// An event without a component parameter is ignored. One naming the crate deactivates it, so its
// body holds its height for 30 frames until activate lets it fall again.
TEST_F(World, ComponentRemovedDeactivatesTheComponentAndIgnoresEventsWithoutOne) {
  DynamicRigidbodyComp* crate = addBox("crate", Vector3(0, 5, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  Log::Sink previous = Log::setSink(collect);
  EventDispatcher::get().sendEvent(Event(EventNames::COMPONENT_REMOVED));
  Log::setSink(previous);
  EXPECT_TRUE(crate->isActive());
  Event removed(EventNames::COMPONENT_REMOVED);
  removed.params["component"] = static_cast<Component*>(crate);
  EventDispatcher::get().sendEvent(removed);
  EXPECT_FALSE(crate->isActive());
  const float y = bodyOrigin(crate).y;
  frames(30);
  EXPECT_FLOAT_EQ(bodyOrigin(crate).y, y) << "a deactivated body is frozen";
  crate->activate();
  frames(30);
  EXPECT_LT(bodyOrigin(crate).y, y - 1.0f);
}

TEST_F(World, ManyBodiesAreSyncedInParallelToTheirOwnEntities) {
  // More awake bodies than one chunk, so the loop really is split over threads.
  const int count = int(BulletPhysicsManager::kMinSyncChunk) * 3 / 2;
  std::vector<DynamicRigidbodyComp*> crates;
  for (int i = 0; i < count; ++i) {
    // Twenty crates per row, 3 apart along x, each row 3 higher, with masses from 1 to 3.
    crates.push_back(addBox("c" + std::to_string(i), Vector3(float(i % 20) * 3, 5.0f + float(i / 20) * 3, 0),
                            Vector3(0.5f, 0.5f, 0.5f), 1.0f + float(i % 3)));
  }
  frames(10);
  for (DynamicRigidbodyComp* c : crates) {
    const Vector3 e = entityPosition(c);
    const Vector3 b = syncedOrigin(c);
    ASSERT_NEAR(e.x, b.x, 1e-4f);
    ASSERT_NEAR(e.y, b.y, 1e-4f);
    // The bound is the top row's starting height.
    ASSERT_LT(e.y, 5.0f + float((count - 1) / 20) * 3);
  }
}

// Only awake bodies are copied: a sleeping crate's entity keeps a hand-written position while the
// falling box is still copied. An impulse wakes the crate, and setPosition on a sleeping crate
// wakes it too; after either, its entity follows again.
TEST_F(World, TheSyncLeavesASleepingBodysEntityAloneAndCopiesItAgainOnceWoken) {
  addFloor();
  DynamicRigidbodyComp* crate = addBox("crate", Vector3(0, 0.6f, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  DynamicRigidbodyComp* faller = addBox("faller", Vector3(5, 30, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  // At most 600 frames for the crate to fall asleep, so a body that never sleeps fails the
  // assertion instead of looping.
  for (int i = 0; i < 600 && crate->getRigidBody()->getActivationState() != ISLAND_SLEEPING; ++i) frames(1);
  ASSERT_EQ(crate->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
  ASSERT_TRUE(faller->getRigidBody()->isActive()) << "the second box must still be falling";
  const Vector3 rest = syncedOrigin(crate);

  // A mark on the sleeping crate's entity survives the frames: the sync did not write it.
  const Vector3 mark(7, 8, 9);
  crate->getOwner()->getTransform()->setPosition(mark);
  frames(3);
  EXPECT_FLOAT_EQ(entityPosition(crate).x, mark.x);
  EXPECT_FLOAT_EQ(entityPosition(crate).y, mark.y);
  EXPECT_EQ(manager.collectAwake(), 1u);
  EXPECT_NEAR(entityPosition(faller).y, syncedOrigin(faller).y, 1e-5f) << "the awake box is still copied";

  // Woken by a push, it is copied again.
  crate->applyImpulse(Vector3(0, 0.01f, 0), Vector3(0, 0, 0));
  frames(1);
  EXPECT_NEAR(entityPosition(crate).x, rest.x, 0.05f);
  EXPECT_NEAR(entityPosition(crate).y, syncedOrigin(crate).y, 1e-5f);

  // Moved by the game while asleep, it wakes and its entity follows.
  for (int i = 0; i < 600 && crate->getRigidBody()->getActivationState() != ISLAND_SLEEPING; ++i) frames(1);
  ASSERT_EQ(crate->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
  crate->setPosition(Vector3(-4, 0.5f, 2));
  frames(1);
  EXPECT_NEAR(entityPosition(crate).x, -4.0f, 0.05f);
  EXPECT_NEAR(entityPosition(crate).z, 2.0f, 0.05f);
}

// A chunk is never under kMinSyncChunk, there are at most 4 chunks per thread plus one, and up to
// kMinSyncChunk objects fit in one chunk (zero objects give zero chunks).
TEST(SyncChunk, SmallWorldsStayOnOneThreadAndBigOnesGetAFewChunksAThread) {
  const size_t kMin = BulletPhysicsManager::kMinSyncChunk;
  for (size_t threads : {1u, 2u, 4u, 8u, 64u}) {
    for (size_t count : {size_t(0), size_t(1), kMin, size_t(1000), size_t(10000), size_t(100000)}) {
      const size_t chunk = BulletPhysicsManager::syncChunkSize(count, threads);
      const size_t chunks = (count + chunk - 1) / chunk;
      EXPECT_GE(chunk, kMin) << count << " on " << threads;
      EXPECT_LE(chunks, std::max<size_t>(1, 4 * threads + 1)) << count << " on " << threads;
      if (count <= kMin) {
        EXPECT_LE(chunks, 1u) << count << " on " << threads;
      }
    }
  }
}

// split says whether the next sync should run over worker threads, and record feeds back its
// measured time. One thread never splits. With 8 threads the first sync runs on the caller alone;
// after one serial measurement the next splits. From then on the faster way is kept and the slower
// one is tried once every kProbeEvery syncs.
TEST(SyncPlanner, MeasuresBothWaysThenKeepsTheFasterAndTriesTheOtherNowAndThen) {
  // Seconds a sync of 1,000 objects takes on the caller alone and split, per phase.
  struct Phase {
    double serial, split;
    bool splitWins;
  };
  const Phase phases[] = {
      {1e-3, 3e-3, false},  // workers wake late on a loaded machine
      {1e-3, 3e-4, true},   // an idle one
      {1e-3, 2e-3, false},  // loaded again: the average follows within a few tries
  };
  SyncPlanner planner;
  EXPECT_FALSE(planner.split(1));  // one thread never splits
  EXPECT_FALSE(planner.split(8));  // nothing measured: the caller alone first
  planner.record(8, false, 1000, phases[0].serial);
  EXPECT_TRUE(planner.split(8));   // then the split, once
  for (const Phase& phase : phases) {
    int splits = 0;
    const int syncs = 20 * int(SyncPlanner::kProbeEvery);
    for (int i = 0; i < syncs; ++i) {
      const bool split = planner.split(8);
      splits += split;
      planner.record(8, split, 1000, split ? phase.split : phase.serial);
    }
    // The slower way runs only on its tries, one sync in kProbeEvery (and a couple while
    // the chosen way's average crosses over).
    const int slower = phase.splitWins ? syncs - splits : splits;
    // There are twenty probe periods per phase, so the slower way runs about twenty times; the
    // bounds allow one fewer and three more while the averages cross.
    EXPECT_LE(slower, syncs / int(SyncPlanner::kProbeEvery) + 3) << phase.serial << " " << phase.split;
    EXPECT_GE(slower, syncs / int(SyncPlanner::kProbeEvery) - 1) << phase.serial << " " << phase.split;
  }
  // cost holds the average seconds per object: 1e-3 s for 1,000 objects run serially gives 1e-6
  // under cost(1), and the last phase's 2e-3 s split over 8 threads gives 2e-6 under cost(8).
  EXPECT_NEAR(planner.cost(1), 1e-6, 1e-9);
  EXPECT_NEAR(planner.cost(8), 2e-6, 2e-7);
  EXPECT_EQ(planner.cost(4), 0.0);  // each thread count is measured apart
  EXPECT_EQ(planner.cost(1000), planner.cost(SyncPlanner::kMaxThreads));
  // A record with zero objects or a negative time is ignored, so the average stays as it was.
  planner.record(8, true, 0, 1.0);  // an empty or unmeasurable sync changes nothing
  planner.record(8, true, 10, -1.0);
  EXPECT_NEAR(planner.cost(8), 2e-6, 2e-7);
}

}  // namespace
