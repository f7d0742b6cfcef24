/*
 * Drives the kinematic character body in a real Bullet world with a static floor, one stepFrame at
 * a time. The tests cover standing, step and slope limits, wall sliding, snapping down a slope,
 * jumping, ceilings, falling to the speed cap, how translate queues moves, deactivation,
 * penetration recovery of the controller used on its own, and riding a moving platform. Most tests
 * settle a character with standing() and move it with walk(). Tests with several cases rebuild the
 * world by calling TearDown and SetUp between cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/bulletKinematicCharacterController.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

// A capsule of radius 0.3 and height 1 rests with its centre 0.8 above the floor.
constexpr float kRestHeight = 0.8f;

class Character : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    // The floor is kept so tests can check that it becomes the character's parent.
    floor = addFloor(0.0f);
  }
  // Settles a character on the floor and returns it.
  KinematicCharacterRigidbodyComp* standing(const Vector3& at) {
    // The capsule is placed at rest height above the given point and given 10 frames to settle.
    KinematicCharacterRigidbodyComp* c = addCharacter("hero", at + Vector3(0, kRestHeight, 0));
    frames(10);
    return c;
  }
  DynamicRigidbodyComp* floor = nullptr;

  // Walks by step per frame for count frames.
  void walk(KinematicCharacterRigidbodyComp* c, const Vector3& step, int count) {
    // A translate moves the character for one step only, so the walk queues a new one before every
    // step.
    for (int i = 0; i < count; ++i) {
      c->translate(step);
      manager.stepFrame(kDt);
    }
  }
};

TEST_F(Character, StandsStillOnTheFloorAndOnTheGround) {
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
  const Vector3 start = bodyOrigin(c);
  EXPECT_NEAR(start.y, kRestHeight, 0.05f);
  for (int i = 0; i < 30; ++i) {
    manager.stepFrame(kDt);
    ASSERT_TRUE(c->getController()->onGround());
  }
  EXPECT_NEAR(bodyOrigin(c).x, start.x, 1e-4f);
  EXPECT_NEAR(bodyOrigin(c).y, start.y, 1e-3f);
  EXPECT_TRUE(c->isOnGround());
  EXPECT_NEAR(entityPosition(c).y, bodyOrigin(c).y, 1e-5f) << "the ghost is synced to its entity";
}

TEST_F(Character, ClimbsAStepOfTheStepHeightButNotAHigherOne) {
  struct Case {
    float stepTop;
    float speed;  // units per step
    // The cases expect tops of 0.25 and 0.35 to be climbable and tops of 0.5 and 0.6 not, at fast,
    // slow and middle speeds.
    bool climbs;
  } cases[] = {{0.25f, 0.1f, true},  {0.35f, 0.1f, true},  {0.6f, 0.1f, false},
               // A slow walk reaches the edge in small moves and must still climb.
               {0.25f, 0.02f, true}, {0.35f, 0.02f, true}, {0.5f, 0.02f, false},
               {0.25f, 0.05f, true}, {0.5f, 0.05f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "step " << k.stepTop << " at " << k.speed);
    TearDown();
    SetUp();
    // A box of height stepTop standing on the floor, spanning x from 2 to 4.
    addBox("step", Vector3(3.0f, k.stepTop * 0.5f, 0), Vector3(1.0f, k.stepTop * 0.5f, 2.0f), 0.0f);
    KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
    // 3 / speed frames, rounded, always cover 3 units, from x = 0 to the box's centre.
    walk(c, Vector3(k.speed, 0, 0), static_cast<int>(std::lround(3.0f / k.speed)));  // onto the middle of the step
    if (k.climbs) {
      EXPECT_GT(bodyOrigin(c).x, 2.5f);
      EXPECT_NEAR(bodyOrigin(c).y, k.stepTop + kRestHeight, 0.05f);
      EXPECT_TRUE(c->getController()->onGround());
    } else {
      // Blocked means the centre stays at least the capsule radius of 0.3 short of the face at x =
      // 2, with 0.05 of slack.
      EXPECT_LT(bodyOrigin(c).x, 2.0f - 0.3f + 0.05f);
      EXPECT_NEAR(bodyOrigin(c).y, kRestHeight, 0.05f);
    }
  }
}

TEST_F(Character, DoesNotCreepUpASlopeSteeperThanTheMaximumAtAnySpeed) {
  struct Case {
    float degrees;
    float speed;  // units per step
    bool climbs;
  } cases[] = {{60.0f, 0.02f, false}, {60.0f, 0.1f, false}, {75.0f, 0.02f, false}, {30.0f, 0.02f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.degrees << " degrees at " << k.speed);
    TearDown();
    SetUp();
    // A ramp rising along +x whose foot is at x = 1.
    const float slope = k.degrees * 3.14159265f / 180.0f;
    const float half = 3.0f;
    Entity* ramp = makeEntity("ramp", Vector3(0, 0, 0));
    // Places the box so its top face starts at x = 1, y = 0: half the length along the slope, then
    // 0.1, its half thickness, down along the tilted normal.
    ramp->getTransform()->setPosition(
        Vector3(1.0f + half * std::cos(slope) + 0.1f * std::sin(slope), half * std::sin(slope) - 0.1f * std::cos(slope), 0));
    D3DXQUATERNION tilt;
    D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&tilt, &z, slope);
    ramp->getTransform()->setRotation(tilt);
    addCollider(ramp)->createBox(Vector3(-half, -0.1f, -3.0f), Vector3(half, 0.1f, 3.0f));
    auto* rampBody = new DynamicRigidbodyComp();
    rampBody->mass = 0.0f;
    ramp->addComponent<DynamicRigidbodyComp>(rampBody);
    ramp->init();

    KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
    // 2 / speed frames walk 2 units, enough to carry a climber well up the ramp from x = 0.
    walk(c, Vector3(k.speed, 0, 0), static_cast<int>(std::lround(2.0f / k.speed)));
    if (k.climbs) {
      EXPECT_GT(bodyOrigin(c).y, kRestHeight + 0.4f);
    } else {
      EXPECT_LT(bodyOrigin(c).y, kRestHeight + 0.35f + 0.05f) << "no higher than one step";
      // A blocked character must also stay within one capsule radius of the ramp's foot.
      EXPECT_LT(bodyOrigin(c).x, 1.0f + 0.3f);
    }
  }
}

TEST_F(Character, SlidesAlongAWallItMeetsAtAnAngleAndStopsHeadOn) {
  addBox("wall", Vector3(1.0f, 2.0f, 0), Vector3(0.2f, 2.0f, 10.0f), 0.0f);  // face at x = 0.8
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
  // 40 steps of 0.05 push 2 units straight at the face; the centre must stop within 0.03 of 0.8 -
  // 0.3 = 0.5.
  walk(c, Vector3(0.05f, 0, 0), 40);
  const Vector3 headOn = bodyOrigin(c);
  EXPECT_LT(headOn.x, 0.8f - 0.3f + 0.03f);
  EXPECT_GT(headOn.x, 0.4f);
  EXPECT_NEAR(headOn.z, 0.0f, 0.02f) << "straight into the wall: no sideways drift";

  const float angle = 30.0f * 3.14159265f / 180.0f;  // 30 degrees off the wall's normal
  // Another 40 steps of 0.05 at 30 degrees. The x part keeps pressing into the wall, and the z
  // part, 40 × 0.05 × sin 30° = 1 unit, must come through at least in part.
  walk(c, Vector3(std::cos(angle), 0, std::sin(angle)) * 0.05f, 40);
  const Vector3 slid = bodyOrigin(c);
  EXPECT_LT(slid.x, 0.8f - 0.3f + 0.03f) << "never through the wall";
  EXPECT_GT(slid.z, 0.3f) << "slides along the wall";
}

TEST_F(Character, SnapsDownASlopeInsteadOfFlyingOffIt) {
  // A 20-degree ramp going down along +x from a platform at height 2.
  addBox("platform", Vector3(-3.0f, 1.0f, 0), Vector3(3.0f, 1.0f, 3.0f), 0.0f);
  Entity* ramp = makeEntity("ramp", Vector3(0, 0, 0));
  const float slope = 20.0f * 3.14159265f / 180.0f;
  const float half = 4.0f;
  // The box centre lies half its length down the slope from x = 0 and is lowered by its 0.1 half
  // thickness, so its top meets the platform top at height 2, give or take the tilt.
  ramp->getTransform()->setPosition(Vector3(half * std::cos(slope), 2.0f - half * std::sin(slope) - 0.1f, 0));
  D3DXQUATERNION tilt;
  D3DXVECTOR3 z(0, 0, 1);
  D3DXQuaternionRotationAxis(&tilt, &z, -slope);
  ramp->getTransform()->setRotation(tilt);
  addCollider(ramp)->createBox(Vector3(-half, -0.1f, -3.0f), Vector3(half, 0.1f, 3.0f));
  auto* rampBody = new DynamicRigidbodyComp();
  rampBody->mass = 0.0f;
  ramp->addComponent<DynamicRigidbodyComp>(rampBody);
  ramp->init();

  KinematicCharacterRigidbodyComp* c = standing(Vector3(-1.0f, 2.0f, 0));
  int airborne = 0;
  for (int i = 0; i < 70; ++i) {
    c->translate(Vector3(0.06f, 0, 0));
    manager.stepFrame(kDt);
    const Vector3 p = bodyOrigin(c);
    // 70 steps of 0.06 from x = -1 reach at most x = 3.2. Heights are checked only once the centre
    // is past x = 0.3, on the ramp, where the surface is 2 - x·tan 20°.
    if (p.x > 0.3f && p.x < 6.5f) {
      const float surface = 2.0f - p.x * std::tan(slope);
      // On a slope the capsule's lowest point is a little off its centre line.
      EXPECT_NEAR(p.y, surface + kRestHeight, 0.25f) << "at x = " << p.x;
      if (!c->getController()->onGround()) ++airborne;
    }
  }
  EXPECT_GT(bodyOrigin(c).x, 3.0f);
  EXPECT_EQ(airborne, 0);
}

TEST_F(Character, JumpsRisesToThePeakAndLands) {
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
  ASSERT_FLOAT_EQ(c->getJumpSpeed(), 20.0f);
  ASSERT_FLOAT_EQ(c->getGravity(), 39.2f);
  c->jump();
  manager.stepFrame(kDt);
  EXPECT_TRUE(c->isRising());
  EXPECT_FALSE(c->isOnGround()) << "rising is never on the ground";
  float peak = 0.0f;
  int landedAt = -1;
  // The loop stops at the first frame on the ground, within 120 frames (2 s); a flight of 2 × 20 /
  // 39.2, about 1.02 s, fits.
  for (int i = 0; i < 120 && landedAt < 0; ++i) {
    manager.stepFrame(kDt);
    peak = std::max(peak, bodyOrigin(c).y);
    if (c->getController()->onGround()) landedAt = i;
  }
  // v^2 / 2g = 400 / 78.4 = 5.1 above the start, less the first step's share.
  EXPECT_NEAR(peak - kRestHeight, 5.1f, 0.4f);
  ASSERT_GE(landedAt, 0);
  EXPECT_NEAR(bodyOrigin(c).y, kRestHeight, 0.05f);
  EXPECT_TRUE(c->isOnGround());
}

TEST_F(Character, ACeilingEndsTheJumpAtOnce) {
  // The ceiling's underside is at 2.5, so with a rest height of 0.8 the capsule's centre can rise
  // to at most 1.7.
  addBox("ceiling", Vector3(0, 2.5f + 0.25f, 0), Vector3(3.0f, 0.25f, 3.0f), 0.0f);
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
  c->jump();
  float peak = 0.0f;
  for (int i = 0; i < 60; ++i) {
    manager.stepFrame(kDt);
    peak = std::max(peak, bodyOrigin(c).y);
  }
  EXPECT_LT(peak, 2.5f - 0.8f + 0.05f);
  // After 60 frames it must be back on the floor, not held up at the ceiling.
  EXPECT_NEAR(bodyOrigin(c).y, kRestHeight, 0.05f);
}

TEST_F(Character, FallsOffALedgeUnderGravityToTheFallSpeed) {
  TearDown();
  SetUp();
  // Clearing and re-initialising the manager drops the floor SetUp added, so only the 2 by 2 ledge
  // with its top at 0 holds the character.
  manager.clear();
  manager.init();
  addBox("ledge", Vector3(0, -0.5f, 0), Vector3(1.0f, 0.5f, 1.0f), 0.0f);
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
  // 20 steps of 0.1 take the centre from 0 to x = 2, past the ledge's edge at x = 1.
  walk(c, Vector3(0.1f, 0, 0), 20);
  float previous = c->getVerticalVelocity();
  for (int i = 0; i < 120; ++i) {
    manager.stepFrame(kDt);
    const float v = c->getVerticalVelocity();
    ASSERT_GE(v, -55.0f);
    // While the speed is more than 1 above the -55 cap, each step must lower it by exactly 39.2 /
    // 60, about 0.653. The step that reaches the cap may be clamped.
    if (previous > -55.0f + 1.0f) {
      EXPECT_NEAR(v, previous - 39.2f * kDt, 1e-3f);
    }
    previous = v;
  }
  // From rest the cap is reached after about 85 frames, well inside the 120.
  EXPECT_FLOAT_EQ(c->getVerticalVelocity(), -55.0f);
  EXPECT_TRUE(c->isFalling());
  EXPECT_FALSE(c->isOnGround());
}

TEST_F(Character, TranslateQueuesOneStepAndAddsUpWithinAFrame) {
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
  const float x0 = bodyOrigin(c).x;
  c->translate(Vector3(0.1f, 0, 0));
  c->translate(Vector3(0.05f, 0, 0));
  // Both translates queued in one frame add up: 0.1 + 0.05 = 0.15 in a single step.
  manager.stepFrame(kDt);
  EXPECT_NEAR(bodyOrigin(c).x - x0, 0.15f, 1e-4f);
  EXPECT_NEAR(c->getDisplacement().x, 0.15f, 1e-4f);
  frames(5);
  EXPECT_NEAR(bodyOrigin(c).x - x0, 0.15f, 1e-4f) << "a walk direction moves one step only";

  c->setGravityEnabled(false);
  c->setGravity(10.0f);  // ignored while off
  c->translate(Vector3(0.01f, 0, 0));
  // With gravity off, the 0.01 translate moves 0.1, bringing the total to 0.25.
  manager.stepFrame(kDt);
  EXPECT_NEAR(bodyOrigin(c).x - x0, 0.25f, 1e-4f) << "ten times the offset without gravity";
  c->setGravityEnabled(true);
  EXPECT_FLOAT_EQ(c->getGravity(), 39.2f);
}

TEST_F(Character, DeactivatedCharactersPassThroughAndGetTheirResponseBack) {
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0, 0));
  // Deactivation shows on the ghost as its contact response being switched off, and activate
  // switches it back on.
  c->deactivate();
  EXPECT_FALSE(c->getGhost()->hasContactResponse());
  c->activate();
  EXPECT_TRUE(c->getGhost()->hasContactResponse());
  EXPECT_EQ(c->getGhost()->getWorldTransform().getBasis(), btMatrix3x3::getIdentity())
      << "the controller never turns the capsule";
}

TEST_F(Character, PenetrationIsRecoveredAFifthOfTheDepthPerPass) {
  // A ghost 0.1 into a wall, one pass at a time.
  addBox("wall", Vector3(1.0f, 2.0f, 0), Vector3(0.2f, 2.0f, 5.0f), 0.0f);  // face at x = 0.8
  btSphereShape ball(0.5f);
  btPairCachingGhostObject ghost;
  ghost.setCollisionShape(&ball);
  btTransform t;
  t.setIdentity();
  // A sphere of radius 0.5 centred at x = 0.4 reaches x = 0.9, which is 0.1 past the wall's face
  // at 0.8.
  t.setOrigin(btVector3(0.8f - 0.5f + 0.1f, 2.0f, 0));
  ghost.setWorldTransform(t);
  ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
  // Group 32 and mask 99 are the ones the fixture's characters get.
  manager.addCollisionObject(&ghost, 32, 99, false);
  // Collision detection runs first so the ghost's pair cache holds the wall pair that preStep
  // reads.
  manager.getWorld()->performDiscreteCollisionDetection();
  bulletKinematicCharacterController controller(&ghost, &ball, 0.35f, 1);
  controller.preStep(manager.getWorld());
  const float x = ghost.getWorldTransform().getOrigin().x();
  // Five passes at most, each moving 0.2 of the remaining depth: 0.1 * 0.8^5 = 0.033 left.
  EXPECT_NEAR(x, 0.4f - 0.1f * (1.0f - std::pow(0.8f, 5.0f)), 0.01f);
  // Taken out of the world before the stack-allocated ghost and shape are destroyed at the end of
  // the test.
  manager.removeCollisionObject(&ghost);
}

TEST_F(Character, RidesAMovingPlatformAndLeavesItWhenWalkingOff) {
  DynamicRigidbodyComp* platform = addBox("platform", Vector3(0, 0.25f, 0), Vector3(1.5f, 0.25f, 1.5f), 0.0f);
  // Standing on the platform's top at 0.5 makes the platform both the parent and the ground
  // entity.
  KinematicCharacterRigidbodyComp* c = standing(Vector3(0, 0.5f, 0));
  ASSERT_EQ(c->getParent(), platform);
  ASSERT_EQ(c->getGroundEntityName(), "platform");
  const Vector3 start = bodyOrigin(c);
  for (int i = 1; i <= 30; ++i) {
    // Each frame the platform moves 0.02 along x and 0.01 up; after 30 frames the rider should be
    // carried by 0.6 and 0.3.
    platform->setTransform(Vector3(0.02f * i, 0.25f + 0.01f * i, 0), D3DXQUATERNION(0, 0, 0, 1));
    manager.stepFrame(kDt);
  }
  const Vector3 carried = bodyOrigin(c);
  EXPECT_NEAR(carried.x - start.x, 0.6f, 0.02f);
  EXPECT_NEAR(carried.y - start.y, 0.3f, 0.02f);
  EXPECT_NEAR(entityPosition(c).x, carried.x, 1e-4f);

  walk(c, Vector3(0, 0, 0.1f), 30);  // three units: off the platform's edge onto the floor
  // Extra frames let the ground check run on the floor, so the floor becomes the new parent.
  frames(30);
  EXPECT_EQ(c->getParent(), floor) << "now riding the floor";
  EXPECT_TRUE(platform->getChildren().empty());
  EXPECT_EQ(c->getGroundEntityName(), "floor");
  const Vector3 before = bodyOrigin(c);
  // Moving the old platform now must leave the character where it is.
  platform->setTransform(Vector3(2.0f, 0.55f, 0), D3DXQUATERNION(0, 0, 0, 1));
  manager.stepFrame(kDt);
  EXPECT_NEAR(bodyOrigin(c).x, before.x, 1e-3f) << "no longer carried";
}

}  // namespace
