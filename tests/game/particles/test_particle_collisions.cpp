// Particle collisions swept through a real Bullet world, and the floor
// generator they drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/particles/ParticleSystem.h"
#include "tests/game/particles/ParticleFixtures.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

class ParticleCollisions : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    ptest::install();
    starts.clear();
    ParticleEnv::setSpawner(&record);
    ParticleEnv::setSweep(nullptr);  // the real world
  }
  void TearDown() override {
    ParticleEnv::setSpawner(nullptr);
    PhysicsFixture::TearDown();
  }
  static void record(const std::string& group, const Vector3& at) { starts.push_back({group, at}); }
  struct Start {
    std::string group;
    Vector3 at;
  };
  static inline std::vector<Start> starts;

  // One falling particle of size 1 from (x, y, z), solid or trigger.
  void drop(ParticleSystem& s, const Vector3& from, bool trigger) {
    ptest::burst(s, 1);
    s.posOffset = from;
    s.particleGravityScale.orVal = 1.0f;
    s.enableCollision = true;
    s.collisionIsTrigger = trigger;
    s.activate();
    ptest::step(s);
  }
  void run(ParticleSystem& s, int frames) {
    for (int i = 0; i < frames; ++i) {
      ptest::advance(1.0f / 30.0f);
      ptest::step(s);
    }
  }
};

TEST_F(ParticleCollisions, AFallingParticleRestsAboveTheFloorAndStartsTheFloorGroupOnce) {
  addFloor(0.0f);
  ParticleSystem s;
  drop(s, Vector3(0, 2, 0), false);
  s.enableParticleGenerator = true;
  s.onCollisionFloor = true;
  s.onCollisionFloorGroupName = "dust";
  run(s, 60);
  const Particle& p = s.particles[0];
  EXPECT_TRUE(p.collided);
  EXPECT_TRUE(p.touchedFloor);
  // The sweep's sphere (0.2) meets the floor at its bottom: the hit point lies on
  // the floor, and the particle rests 0.6 x its size above it.
  EXPECT_NEAR(p.collisionPoint.y, p.hitNormal.y * 0.6f, 0.05f);
  EXPECT_NEAR(p.position.y, 0.6f, 0.25f);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].group, "dust");
}

TEST_F(ParticleCollisions, AWallPushesTwiceAsFarAndATriggerKeepsTheFirstPoint) {
  addBox("wall", Vector3(-1.5f, 2, 0), Vector3(0.5f, 2, 2), 0.0f);
  ParticleSystem wall;
  ptest::burst(wall, 1);
  wall.posOffset = Vector3(0, 1, 0);
  wall.particleSpeedX.orVal = -6.0f;  // straight at the wall's face at x = -1
  wall.enableCollision = true;
  wall.activate();
  ptest::step(wall);
  run(wall, 10);
  ASSERT_TRUE(wall.particles[0].collided);
  EXPECT_NEAR(wall.particles[0].hitNormal.x, 1.0f, 1e-3f);
  EXPECT_NEAR(wall.particles[0].position.x - (-1.0f), 1.2f, 0.25f);

  addFloor(0.0f);
  ParticleSystem ghost;
  drop(ghost, Vector3(3, 1, 0), true);
  run(ghost, 30);
  const Particle& p = ghost.particles[0];
  EXPECT_TRUE(p.collided);
  EXPECT_NEAR(p.collisionPoint.y, 0.0f, 0.05f);
  EXPECT_LT(p.position.y, -0.5f);  // a trigger does not stop the particle
}

}  // namespace
