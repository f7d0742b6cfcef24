// The particle run-time with a hand-driven clock and random stream: emission,
// ageing, motion, magnets, the player's and a smash's push, the death
// generator and the spawn points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleAdvancedPhysics.h"
#include "game/particles/ParticleMeshCache.h"
#include "game/particles/ParticleSystem.h"
#include "tests/game/particles/ParticleFixtures.h"

namespace {

// Group requests from the death generator go to record through ParticleEnv. spawned is cleared in
// SetUp and the spawner is unset in TearDown, so no later test writes into this fixture's vector.
class ParticleSimulation : public ::testing::Test {
 protected:
  void SetUp() override {
    ptest::install();
    spawned.clear();
    ParticleEnv::setSpawner(&record);
  }
  void TearDown() override { ParticleEnv::setSpawner(nullptr); }
  // record is static because it is handed over as a plain function pointer and cannot capture a
  // fixture.
  static void record(const std::string& group, const Vector3& at) { spawned.push_back({group, at}); }
  struct Spawn {
    std::string group;
    Vector3 at;
  };
  static inline std::vector<Spawn> spawned;
};

// Worked cases: an auto interval of 2 s over 100 particles is 0.02 s, so a 0.1 s frame would be
// owed 5, but the carry cap lets only 1 through. A 0.001 s interval over a 0.5 s frame is owed
// 500, and only 5 are added. With interval 0, the first update already fills all 40 slots, so the
// second adds none.
TEST_F(ParticleSimulation, EmissionFollowsTheIntervalWithACappedCarry) {
  // Particles added by one update of `frame` seconds after the first update.
  const struct {
    const char* what;
    bool autoSpawn;
    float interval;
    int maxParticles;
    float frame;
    int added;
  } cases[] = {
      {"interval 0 fills the storage in one update", false, 0.0f, 40, 1.0f / 60.0f, 0},
      {"auto interval 2 s / 100: the carry cap allows one a frame", true, 0.0f, 100, 0.1f, 1},
      {"a 0.5 s frame at 0.001 s gives 5, not 500", false, 0.001f, 1000, 0.5f, 5},
      {"the maximum bounds a long frame", false, 0.001f, 7, 0.5f, 2},
  };
  // Each case re-installs the test state and builds a fresh system, then compares the live count
  // after one frame of c.frame seconds with the count after the first update.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ptest::install();
    ParticleSystem s;
    s.emitterMaxParticles.orVal = c.maxParticles;
    s.autoSpawnTime = c.autoSpawn;
    s.particleSpawnTime.orVal = c.interval;
    s.activate();
    ptest::step(s);
    const int first = s.liveCount;
    EXPECT_GE(first, 1);  // the first particle is due at once
    ptest::advance(c.frame);
    ptest::step(s);
    EXPECT_EQ(s.liveCount - first, c.added);
  }
}

// The particle at slot 0 dies exactly at 0.5 s. It is removed by moving the last particle and its
// instance record into its slot, and the rotation of 7 marks that record so the move can be seen.
TEST_F(ParticleSimulation, AgeingRemovesTheDeadAndKeepsTheLivePacked) {
  ParticleSystem s;
  ptest::burst(s, 3, 1.0f);
  s.emitterIsLooping = false;
  s.activate();
  ptest::step(s);
  ASSERT_EQ(s.liveCount, 3);
  s.particles[0].life = 0.5f;   // dies at 0.5 s exactly (life - age <= 0)
  s.instances[2].rotation = 7.0f;  // marks the last particle's record
  ptest::advance(0.5f);
  ptest::step(s);
  EXPECT_EQ(s.liveCount, 2);
  EXPECT_FLOAT_EQ(s.instances[0].rotation, 7.0f);  // the last moved into the freed slot, with its record
  EXPECT_EQ(s.spawnedCount, 3);  // a non-looping emitter counts spawns, not survivors: no refill
}

// With speed 2 straight up, half a second raises y by 2 × 0.5 = 1. Passing the group position (10,
// 0, 0) to step puts the instance at x = 10.
TEST_F(ParticleSimulation, ParticlesMoveAlongTheirCurvesAndGravity) {
  ParticleSystem s;
  ptest::burst(s, 1);
  s.particleSpeed.orVal = 2.0f;  // emit and focus angles 0: straight up
  s.prototype.vel.strengths[2].time = 1.0f;  // time keys only: the curve stays at its base
  s.activate();
  ptest::step(s, Vector3(10, 0, 0));
  ASSERT_EQ(s.liveCount, 1);
  EXPECT_NEAR(s.particles[0].vel.base.y, 2.0f, 1e-5f);
  const float y0 = s.particles[0].position.y;
  ptest::advance(0.5f);
  ptest::step(s, Vector3(10, 0, 0));
  EXPECT_NEAR(s.particles[0].position.y - y0, 1.0f, 1e-4f);
  EXPECT_NEAR(s.instances[0].position.x, 10.0f, 1e-5f);  // spawned at the group, in world space

  ptest::install();
  ParticleSystem heavy;
  ptest::burst(heavy, 1);
  heavy.particleGravityScale.orVal = 1.0f;
  heavy.activate();
  ptest::step(heavy);
  ptest::advance(0.5f);
  ptest::step(heavy);
  // Gravity acts over the first update's 1/60 s plus the 0.5 s frame: -9.8 × (1/60 + 0.5) ≈
  // -5.063.
  EXPECT_NEAR(heavy.particles[0].vel.base.y, -9.8f * (1.0f / 60.0f + 0.5f), 1e-4f);
}

// The emitter lives 1 s and its particles live 3 s. At 1.5 s the emitter is done but its particles
// still move. At 3.5 s every particle is dead, yet the system only finishes after a further 4 s,
// at 7.5 s.
TEST_F(ParticleSimulation, AnEmitterPastItsLifeLetsItsParticlesLiveOn) {
  ParticleSystem s;
  ptest::burst(s, 4, 3.0f);
  s.emitterIsLooping = false;
  s.emitterLifeTime.orVal = 1.0f;
  s.particleSpeed.orVal = 1.0f;
  s.activate();
  ptest::step(s);
  ptest::advance(1.5f);  // past the emitter's life, not yet its end (1 + 2 x 3 s)
  const float before = s.particles[0].position.y;
  ptest::step(s);
  EXPECT_TRUE(s.emitterDone);
  EXPECT_FALSE(s.finished);
  EXPECT_GT(s.particles[0].position.y, before);  // still moving, not frozen in mid-air
  ptest::advance(2.0f);  // 3.5 s: their life is over
  ptest::step(s);
  EXPECT_EQ(s.liveCount, 0);
  ptest::advance(4.0f);
  ptest::step(s);
  EXPECT_TRUE(s.finished);
}

TEST_F(ParticleSimulation, ParticlesOfAnEmitterThatNoLongerSpawnsMoveByEachFramesOwnStep) {
  ParticleSystem s;
  ptest::burst(s, 1);
  s.emitterIsLooping = false;  // one particle, then the emitter is done
  s.particleSpeed.orVal = 2.0f;
  s.activate();
  ptest::step(s);
  ptest::advance(1.0f / 60.0f);
  ptest::step(s);
  ASSERT_TRUE(s.emitterDone);
  for (float dt : {0.5f, 1.0f / 60.0f, 0.25f}) {
    const float y0 = s.particles[0].position.y;
    ptest::advance(dt);
    ptest::step(s);
    EXPECT_NEAR(s.particles[0].position.y - y0, 2.0f * dt, 1e-4f) << dt;
  }
}

// A strength of 3 on a base of 4 raises the computed limit to 12, but only the 4 slots sized from
// the base ever fill. A negative burst size leaves the storage empty and no particle alive.
TEST_F(ParticleSimulation, TheSpawnLimitStaysWithinTheStorage) {
  ParticleSystem raised;
  ptest::burst(raised, 4);
  raised.emitterMaxParticles.strengths[0].strength = 3.0f;  // the curve asks for 3 x 4 = 12
  raised.emitterMaxParticles.strengths[1].strength = 3.0f;
  raised.activate();
  ptest::step(raised);
  EXPECT_EQ(raised.emitterMaxParticles.value, 12);
  EXPECT_EQ(raised.liveCount, 4);

  ParticleSystem negative;
  ptest::burst(negative, -5);
  negative.activate();
  ptest::step(negative);
  EXPECT_EQ(negative.particles.size(), 0u);
  EXPECT_EQ(negative.liveCount, 0);
}

// With a 1 s fade, alpha is about 0.5 halfway through. After 1.1 s the system has finished, and
// play starts again with no particles.
TEST_F(ParticleSimulation, StopFadesOutThenFinishes) {
  ParticleSystem s;
  ptest::burst(s, 2);
  s.stopFadeDuration = 1.0f;
  s.activate();
  ptest::step(s);
  s.stop();
  ptest::advance(0.5f);
  ptest::step(s);
  EXPECT_FALSE(s.finished);
  EXPECT_NEAR(s.instances[0].alpha, 0.5f, 0.02f);
  ptest::advance(0.6f);
  ptest::step(s);
  EXPECT_TRUE(s.finished);
  s.play();  // a finished system restarts from zero particles
  EXPECT_FALSE(s.finished);
  EXPECT_EQ(s.liveCount, 0);
}

// Four frames at one frame a second over a 100 s life. Cycle 0 holds the last frame, cycle 1 wraps
// back to 0, and cycle 2 runs back down, showing frame 3 twice at the turn.
TEST_F(ParticleSimulation, TextureAnimationCyclesAsItsTypeSays) {
  const struct {
    int cycle;
    int frames[8];
  } cases[] = {{0, {0, 1, 2, 3, 3, 3, 3, 3}}, {1, {0, 1, 2, 3, 0, 1, 2, 3}}, {2, {0, 1, 2, 3, 3, 2, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cycle);
    ptest::install();
    ParticleSystem s;
    ptest::burst(s, 1, 100.0f);
    s.animFrames = 4;
    s.animFramerate = 1;
    s.animCycleType = c.cycle;
    s.activate();
    ptest::step(s);
    for (int k = 0; k < 8; ++k) {
      if (k > 0) {
        ptest::advance(1.0f);
        ptest::step(s);
      }
      EXPECT_EQ(static_cast<int>(s.instances[0].tile), c.frames[k]) << "at " << k;
    }
  }
}

TEST_F(ParticleSimulation, AMagnetPullsAndCatchesWithinItsStopDistance) {
  ParticleSystem s;
  ptest::burst(s, 1);
  s.magnetsPosition[0] = Vector3(0, 0, 5);
  s.magnetsForce[0].orVal = 10.0f;
  s.magnetStopDistance.orVal = 2.0f;
  s.activate();
  ptest::step(s);
  EXPECT_GT(s.particles[0].vel.base.z, 0.0f);  // pulled toward +z
  s.particles[0].position = Vector3(0, 0, 3.5f);  // 1.5 away: q = 2.25 < 4
  s.instances[0].position = s.particles[0].position;
  s.particles[0].vel.base = Vector3(3, 3, 3);
  s.applyMagnets();
  EXPECT_EQ(s.particles[0].position, Vector3(0, 0, 5));
  EXPECT_NEAR(s.particles[0].vel.base.x, 0.0f, 1e-6f);
}

// Moving the player from z = -0.2 to 0 gives a squared step of 0.2² = 0.04, which sets the push
// strength used below.
TEST_F(ParticleSimulation, ThePlayerAndASmashPushParticles) {
  Entity player;
  ParticleAdvancedPhysics physics;
  physics.playerTransform = player.getTransform();
  player.getTransform()->setPosition(Vector3(0, 0, -0.2f));
  physics.update();
  player.getTransform()->setPosition(Vector3(0, 0, 0));  // a step of squared length 0.04
  physics.update();
  ASSERT_NEAR(physics.playerStepLengthSq, 0.04f, 1e-6f);

  const float r2 = std::sqrt(0.5f);
  const struct {
    const char* what;
    Vector3 at;
    Vector3 vel;
    bool touched;
  } cases[] = {
      {"inner ring, l = 1: f 0.5, k 0.02", Vector3(1, 0, 0), Vector3(0.02f, 0.02f, 0), false},
      {"l = 2 exactly is the outer ring: k 0.16", Vector3(1, 1, 0), Vector3(0.16f * r2, 0.04f, 0), false},
      {"l = 10 exactly is untouched", Vector3(3, 1, 0), Vector3(), true},
  };
  // l is the particle's squared distance from the player: (1,0,0) gives 1, (1,1,0) gives 2, and
  // (3,1,0) gives 10, which is left alone. Each pushed particle loses touchedFloor, and the
  // unpushed one keeps it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Particle p;
    p.position = c.at;
    p.touchedFloor = true;
    physics.pushFromPlayer(p);
    EXPECT_NEAR(p.vel.base.x, c.vel.x, 1e-5f);
    EXPECT_NEAR(p.vel.base.y, c.vel.y, 1e-5f);
    EXPECT_EQ(p.touchedFloor, c.touched);
  }

  // The smash comes from the origin. At (0,3,0), l = 9, so the upward push is (1 - 9/25) × 0.02 =
  // 0.0128. At (5,0,0), l = 25, and the factor falls to zero.
  Event smash("smash");
  smash.params["source"] = Vector3(0, 0, 0);
  physics.onSmash(smash);
  physics.update();
  Particle above;
  above.position = Vector3(0, 3, 0);  // straight above: only the upward part
  physics.pushFromSmash(above);
  EXPECT_NEAR(above.vel.base.x, 0.0f, 1e-6f);
  EXPECT_NEAR(above.vel.base.y, (1.0f - 9.0f / 25.0f) * 0.02f, 1e-6f);
  Particle far;
  far.position = Vector3(5, 0, 0);  // l = 25: untouched
  physics.pushFromSmash(far);
  EXPECT_EQ(far.vel.base, Vector3());
  ptest::advance(0.5f);  // the push lasts less than half a second
  physics.update();
  EXPECT_FALSE(physics.smashActive);
}

// Three particles with a 1 s life are still alive at 0.9 s, and none has been reported. By 1.3 s
// each has died and fired once, at the instance position from its last living update.
TEST_F(ParticleSimulation, TheDeathGeneratorFiresOncePerDeadParticleWhereItDied) {
  ParticleSystem s;
  ptest::burst(s, 3, 1.0f);
  s.emitterIsLooping = false;
  s.particleSpeed.orVal = 1.0f;
  s.enableParticleGenerator = true;
  s.onDead = true;
  s.onDeadGroupName = "puff";
  s.activate();
  ptest::step(s);
  ptest::advance(0.9f);
  ptest::step(s);
  const Vector3 last = s.instances[0].position;
  EXPECT_TRUE(spawned.empty());
  ptest::advance(0.2f);
  ptest::step(s);
  ptest::advance(0.2f);
  ptest::step(s);
  ASSERT_EQ(spawned.size(), 3u);
  EXPECT_EQ(spawned[0].group, "puff");
  EXPECT_EQ(spawned[0].at, last);
}

// The spawn mesh is loaded when the system is activated, and waterfall_line has 16 vertices.
TEST_F(ParticleSimulation, ParticlesSpawnAtTheVerticesOfASpawnMesh) {
  ParticleMeshCache::get().setFolder("data/particles/mesh/");
  ParticleSystem s;
  ptest::burst(s, 2);
  s.usePositionByMesh = true;
  s.spawnMeshName = "waterfall_line";
  s.activate();
  ASSERT_TRUE(s.meshEmitter.enabled);
  ASSERT_EQ(s.meshEmitter.vertexCount, 16);
  ptest::step(s);
  // u = 0.5 picks vertex int(0.5 x 15) = 7 of a 3-unit row from x = -1.5.
  EXPECT_NEAR(s.particles[0].position.x, -1.5f + 3.0f * 7.0f / 15.0f, 1e-4f);

  // Three setups of a mesh that does not exist must print the error only once. The emitter stays
  // disabled and picks the zero vector. The singleton cache's folder is restored at the end for
  // later tests.
  MeshEmitter missing;
  ParticleMeshCache::get().setFolder("tests/data/no_such_folder/");
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3; ++frame) missing.setup("nothing");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(missing.enabled);
  EXPECT_EQ(missing.pickPosition(), Vector3());
  // The failure is remembered: reported once, not looked for again every frame.
  const std::string line = "particle mesh \"nothing\"";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line), err.rfind(line)) << err;
  ParticleMeshCache::get().setFolder("data/particles/mesh/");
}

// No entity is named "nobody", so the skeleton emitter stays off and particles are spawned with
// bone -1.
TEST_F(ParticleSimulation, ASkeletonEmitterWithoutAModelStaysOff) {
  ParticleSystem s;
  ptest::burst(s, 2);
  s.usePositionBySkeleton = true;
  s.skeletonEntity = "nobody";
  s.activate();
  EXPECT_FALSE(s.skeletonEmitter.enabled);
  ptest::step(s);
  EXPECT_EQ(s.particles[0].bone, -1);
}

}  // namespace
