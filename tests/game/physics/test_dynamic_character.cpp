/*
 * Checks DynamicCharacterRigidbodyComp in a physics world with a floor: falling onto it, walking
 * through translate, the displacement it reports, a rotation that never changes, and starting
 * built but inactive when the user flag is set. addDynamicCharacter gives the entity a capsule
 * collider before the body and calls init last, so the body is created with the collider and the
 * flag already in place.
 */
#include <gtest/gtest.h>

#include "game/physics/DynamicCharacterRigidbodyComp.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

class DynamicCharacter : public PhysicsFixture {
 protected:
  DynamicCharacterRigidbodyComp* addDynamicCharacter(const Vector3& at, bool userFlag) {
    Entity* e = makeEntity("brute", at);
    addCollider(e)->createCapsule(0.3f, 1.0f);
    auto* body = new DynamicCharacterRigidbodyComp();
    // The flag is set before init because it decides whether the body is built inactive.
    body->setUserFlag(userFlag);
    e->addComponent<DynamicCharacterRigidbodyComp>(body);
    e->init();
    return body;
  }
};

TEST_F(DynamicCharacter, FallsOntoTheFloorWalksAndReportsItsDisplacement) {
  addFloor(0.0f);
  DynamicCharacterRigidbodyComp* c = addDynamicCharacter(Vector3(1, 3, 2), false);
  ASSERT_NE(c->getRigidBody(), nullptr);
  EXPECT_FLOAT_EQ(c->getRigidBody()->getGravity().y(), -98.0f) << "its own gravity, not the world's";
  // With no earlier position, the first update reports the origin itself, (1, 3, 2).
  c->updateDisplacement();
  EXPECT_FLOAT_EQ(c->getDisplacement().y, 3.0f) << "the first displacement is the whole origin";
  EXPECT_FLOAT_EQ(c->getDisplacement().x, 1.0f);
  frames(60);
  // The body rests at 0.8, which is the radius 0.3 plus half the height 0.5.
  EXPECT_NEAR(bodyOrigin(c).y, 0.8f, 0.05f);
  EXPECT_TRUE(c->isOnGround());
  const float x = bodyOrigin(c).x;
  for (int i = 0; i < 30; ++i) {
    c->translate(Vector3(0.02f, 5.0f, 0));  // the vertical part is ignored
    manager.stepFrame(kDt);
  }
  // 50 x 0.02 = 1 unit per second for half a second, less the floor's friction.
  EXPECT_GT(bodyOrigin(c).x - x, 0.2f);
  // 30 frames of 0.02 units is at most 0.6, but the stated rate of 1 unit per second over half a
  // second bounds the move at 0.5, with 0.01 of slack.
  EXPECT_LT(bodyOrigin(c).x - x, 0.5f + 0.01f);
  EXPECT_NEAR(bodyOrigin(c).y, 0.8f, 0.05f);
  EXPECT_NEAR(entityPosition(c).x, bodyOrigin(c).x, 0.05f);
  D3DXQUATERNION q;
  c->getRotation(q);
  EXPECT_NEAR(q.w, 1.0f, 1e-4f) << "never turned by physics";
}

TEST_F(DynamicCharacter, TheUserFlagBuildsItInactiveAndTheFirstActivateRestoresIt) {
  addFloor(0.0f);
  DynamicCharacterRigidbodyComp* c = addDynamicCharacter(Vector3(0, 3, 0), true);
  ASSERT_TRUE(c->isCreated());
  EXPECT_FALSE(c->isActive());
  btRigidBody* body = c->getRigidBody();
  // While inactive the body is in the world but takes no contact response, and it neither falls
  // nor walks.
  EXPECT_FALSE(body->hasContactResponse());
  frames(20);
  EXPECT_NEAR(bodyOrigin(c).y, 3.0f, 1e-4f) << "frozen while inactive";
  c->translate(Vector3(1, 0, 0));
  frames(1);
  EXPECT_NEAR(bodyOrigin(c).x, 0.0f, 1e-4f) << "an inactive character does not walk";
  c->activate();
  // activate() reuses the body built at init instead of building a new one.
  EXPECT_EQ(c->getRigidBody(), body) << "not built again";
  EXPECT_TRUE(body->hasContactResponse());
  frames(60);
  EXPECT_NEAR(bodyOrigin(c).y, 0.8f, 0.05f);
}

}  // namespace
