/*
 * Checks the sphere sweeps, the height-above-ground probe and the character's ground probe against
 * one fixed scene. The fixture puts a floor with its top at y 0, static boxes at x 5 and x 10 on
 * the z = 0 line, a frozen dynamic crate at z 5, a character at z 10 and a trigger at z 15, so a
 * sweep along x at a chosen z meets only what stands on that line. sphereCastHit fills a SweepHit
 * with fraction, point, normal, component and hit flag, while sphereCast returns a flag and an
 * optional body. In both, the mask argument decides which kinds of body are seen.
 */
#include <gtest/gtest.h>

#include "game/physics/SweepQueries.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

class Sweeps : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    floor = addFloor(0.0f);
    // near spans x 4.5 to 5.5 and y 0.5 to 1.5, so sweeps along y = 1 at z = 0 meet its x = 4.5
    // face first, before far.
    near = addBox("near", Vector3(5, 1, 0), Vector3(0.5f, 0.5f, 0.5f), 0.0f);
    far = addBox("far", Vector3(10, 1, 0), Vector3(0.5f, 0.5f, 0.5f), 0.0f);
    crate = addBox("crate", Vector3(0, 1, 5), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
    crate->deactivate();  // frozen in place for the sweeps
    hero = addCharacter("hero", Vector3(0, 1, 10));
    zone = addTrigger("zone", Vector3(0, 1, 15), Vector3(0.5f, 0.5f, 0.5f));
  }
  DynamicRigidbodyComp* floor = nullptr;
  DynamicRigidbodyComp* near = nullptr;
  DynamicRigidbodyComp* far = nullptr;
  DynamicRigidbodyComp* crate = nullptr;
  KinematicCharacterRigidbodyComp* hero = nullptr;
  TriggerbodyComp* zone = nullptr;
};

TEST_F(Sweeps, ReportTheFirstHitWithItsFractionNormalAndBody) {
  SweepHit hit;
  ASSERT_TRUE(sphereCastHit(Vector3(0, 1, 0), Vector3(20, 1, 0), -1, &hit, 0.5f));
  // The sphere touches the near box's face at x = 4.5 when its centre is at 4.0.
  EXPECT_NEAR(hit.fraction, 4.0f / 20.0f, 0.01f);
  EXPECT_EQ(hit.component, near);
  // The normal points back along the sweep, and the contact point lies on that face.
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  EXPECT_NEAR(hit.point.x, 4.5f, 0.02f);
  PhysicBodyComp* body = nullptr;
  EXPECT_TRUE(sphereCast(Vector3(0, 1, 0), Vector3(20, 1, 0), -1, 0.5f, &body));
  EXPECT_EQ(body, near);
}

// From these cases: mask 2 sees static boxes and the floor but not the frozen crate, the character
// or the trigger. -1 sees the crate and the character, and 32 does not see the default trigger
// either. The first case sweeps at z = -3, where nothing stands.
TEST_F(Sweeps, MasksDecideWhatIsSeen) {
  struct Case {
    const char* what;
    Vector3 from;
    Vector3 to;
    int mask;
    const char* hitName;  // null: nothing hit
  } cases[] = {
      {"static box, mask 2", {0, 1, -3}, {20, 1, -3}, 2, nullptr},
      {"static box through statics", {0, 1, 0}, {20, 1, 0}, 2, "near"},
      {"static only (-2)", {0, 1, 0}, {20, 1, 0}, -2, "near"},
      {"frozen dynamic crate, mask 2", {-5, 1, 5}, {5, 1, 5}, 2, nullptr},
      {"frozen dynamic crate, mask -1", {-5, 1, 5}, {5, 1, 5}, -1, "crate"},
      {"character, mask 2", {-5, 1, 10}, {5, 1, 10}, 2, nullptr},
      {"character, mask -1", {-5, 1, 10}, {5, 1, 10}, -1, "hero"},
      {"default trigger, mask 2", {-5, 1, 15}, {5, 1, 15}, 2, nullptr},
      {"default trigger, characters only (32)", {-5, 1, 15}, {5, 1, 15}, 32, nullptr},
      {"floor from above", {3, 5, 3}, {3, -1, 3}, 2, "floor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SweepHit hit;
    const bool found = sphereCastHit(c.from, c.to, c.mask, &hit, 0.2f);
    EXPECT_EQ(found, c.hitName != nullptr);
    EXPECT_EQ(hit.hit, found);
    if (c.hitName) {
      ASSERT_NE(hit.component, nullptr);
      EXPECT_EQ(hit.component->getOwner()->getName(), c.hitName);
    } else {
      EXPECT_EQ(hit.component, nullptr);
      EXPECT_EQ(hit.fraction, 0.0f) << "a miss leaves a cleared record";
    }
  }
}

// Start equals end. At (5,1,0) the sphere sits inside near, which counts as a hit; at y 3 it is
// 1.5 above near's top with radius 0.3, so nothing is hit.
TEST_F(Sweeps, AZeroLengthSweepHitsOnlyWhatItAlreadyOverlaps) {
  EXPECT_TRUE(sphereCast(Vector3(5, 1, 0), Vector3(5, 1, 0), 2, 0.3f, nullptr));
  EXPECT_FALSE(sphereCast(Vector3(5, 3, 0), Vector3(5, 3, 0), 2, 0.3f, nullptr));
}

// Gives -1 and clears the name when nothing lies within 20 units below: from y 25 the floor top is
// 25 away. Otherwise the distance runs to the hit entity's origin; near's origin is at y 1, so
// from y 6 it gives 5.
TEST_F(Sweeps, HeightAboveGroundIsMeasuredToTheEntityOriginWithinTwentyUnits) {
  std::string name = "stale";
  EXPECT_FLOAT_EQ(heightAboveGround(Vector3(3, 25, 3), name), -1.0f);
  EXPECT_EQ(name, "");
  // The floor entity's origin is 0.5 below its top face.
  EXPECT_NEAR(heightAboveGround(Vector3(3, 5, 3), name), 5.5f, 1e-4f);
  EXPECT_EQ(name, "floor");
  EXPECT_NEAR(heightAboveGround(Vector3(5, 6, 0), name), 5.0f, 1e-4f);
  EXPECT_EQ(name, "near");
}

// A bare collision object whose user pointer is a collider: the sweep hits it yet sets the body
// out-pointer to null, overwriting the near preset.
TEST_F(Sweeps, AStaticObjectWithoutBodyComponentIsAHitWithoutBody) {
  Entity* rock = makeEntity("rock", Vector3(0, 0, -20));
  ColliderComp* collider = addCollider(rock);
  collider->createSphere(1.0f);
  btCollisionObject object;
  object.setCollisionShape(collider->getShape());
  object.getWorldTransform().setOrigin(btVector3(0, 1, -20));
  object.setUserPointer(collider);
  manager.addCollisionObject(&object, 2, -1, false);
  PhysicBodyComp* body = near;
  EXPECT_TRUE(sphereCast(Vector3(-5, 1, -20), Vector3(5, 1, -20), 2, 0.2f, &body));
  EXPECT_EQ(body, nullptr);
  std::string name = "stale";
  EXPECT_FLOAT_EQ(heightAboveGround(Vector3(0, 5, -20), name), -1.0f) << "no entity to measure to";
  EXPECT_EQ(name, "");
  // Removed before the stack object goes out of scope, since the world holds its address.
  manager.removeCollisionObject(&object);
}

// After a few frames the character's ground probe names the floor; teleported far above it, the
// character gets an empty name and a cleared hit record.
TEST_F(Sweeps, GroundProbeNamesTheEntityBelowOrNothing) {
  frames(5);
  EXPECT_EQ(getGroundEntityName(hero), "floor");
  EXPECT_EQ(hero->getGroundHit().component, floor);
  hero->setTransform(Vector3(100, 50, 100), D3DXQUATERNION(0, 0, 0, 1));
  EXPECT_EQ(hero->getGroundEntityName(), "");
  EXPECT_FALSE(hero->getGroundHit().hit);
}

}  // namespace
