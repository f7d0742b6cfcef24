/*
 * Checks the physics body components in a real Bullet world built by PhysicsFixture. It covers the
 * collision filter each kind of body ends up with, deactivation and its undoing on scene reset,
 * yaw impulses and yaw rotation, the collider's offset mapping and shape bounds, and that removed
 * or destroyed bodies leave the world and their riders. A last test runs outside the fixture: for
 * three body kinds it attaches the body before its collider and then destroys the entity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/physics/PhysicsFixture.h"

namespace {

using Bodies = PhysicsFixture;

// Both read the filter Bullet stored in the object's broadphase handle, so they show what was
// registered with the world rather than what the component holds; the handle exists only once the
// object is in the world.
int groupOf(PhysicBodyComp* b) { return b->getCollisionObject()->getBroadphaseHandle()->m_collisionFilterGroup; }
int maskOf(PhysicBodyComp* b) { return b->getCollisionObject()->getBroadphaseHandle()->m_collisionFilterMask; }

TEST_F(Bodies, FiltersByKindOrAsGivenBeforeInit) {
  DynamicRigidbodyComp* fixed = addBox("fixed", Vector3(0, 0, 0), Vector3(1, 1, 1), 0.0f);
  DynamicRigidbodyComp* moving = addBox("moving", Vector3(0, 5, 0), Vector3(1, 1, 1), 1.0f);
  Entity* e = makeEntity("scenery", Vector3(0, 0, 10));
  addCollider(e)->createBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
  auto* given = new DynamicRigidbodyComp();
  given->setCollisionFilter(2, -3);
  e->addComponent<DynamicRigidbodyComp>(given);
  e->init();
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(10, 1, 0));
  TriggerbodyComp* zone = addTrigger("zone", Vector3(20, 1, 0), Vector3(1, 1, 1));
  TriggerbodyComp* attack = addTrigger("attack", Vector3(30, 1, 0), Vector3(1, 1, 1), true, 64, 32);
  attack->setCollisionFilter(1, 1);  // after init: changes nothing

  struct Case {
    PhysicBodyComp* body;
    int group;
    int mask;
  } cases[] = {{fixed, 10, -3}, {moving, 9, -1}, {given, 2, -3}, {hero, 32, 99}, {zone, 1, 32}, {attack, 64, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body->getOwner()->getName());
    EXPECT_EQ(groupOf(c.body), c.group);
    EXPECT_EQ(maskOf(c.body), c.mask);
  }
  EXPECT_TRUE(fixed->getRigidBody()->isStaticObject());
  // Triggers report themselves as triggers with zero mass whether or not a filter was given.
  for (TriggerbodyComp* t : {zone, attack}) {
    EXPECT_TRUE(t->isTrigger());
    EXPECT_FLOAT_EQ(t->getMass(), 0.0f);
  }
}

TEST_F(Bodies, ADeactivatedBodyNeitherFallsNorIsPushedUntilActivatedAgain) {
  addFloor(0.0f);
  DynamicRigidbodyComp* crate = addBox("crate", Vector3(1.2f, 0.5f, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(-1, 0.8f, 0));
  frames(10);
  // Deactivated only after the crate has settled. The hero then walks 40 steps of 0.05, which is 2
  // units, from x = -1 through the crate's box, whose near face is at x = 0.7.
  crate->deactivate();
  for (int i = 0; i < 40; ++i) {
    hero->translate(Vector3(0.05f, 0, 0));
    manager.stepFrame(kDt);
  }
  EXPECT_NEAR(bodyOrigin(crate).x, 1.2f, 1e-4f) << "passed through, not pushed";
  EXPECT_GT(bodyOrigin(hero).x, 0.9f);
  // The three checks after the reset cover the active state, the contact response and the
  // non-kinematic flag, all of which the reset must bring back.
  crate->onSceneReset();
  EXPECT_TRUE(crate->isActive());
  EXPECT_TRUE(crate->getRigidBody()->hasContactResponse());
  EXPECT_FALSE(crate->getRigidBody()->isKinematicObject());
}

TEST_F(Bodies, AYawImpulseSpinsARestingBodyAboutY) {
  addFloor(0.0f);
  DynamicRigidbodyComp* crate = addBox("crate", Vector3(0, 0.5f, 0), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  frames(30);
  // The crate has rested for 30 frames first. One frame after the impulse the spin must be almost
  // purely about Y, and ten more frames let the sync turn the owning entity.
  crate->applyYawImpulse(2.0f);
  frames(1);
  const btVector3 spin = crate->getRigidBody()->getAngularVelocity();
  EXPECT_GT(spin.y(), 1.0f);
  EXPECT_NEAR(spin.x(), 0.0f, 0.05f);
  EXPECT_NEAR(spin.z(), 0.0f, 0.05f);
  frames(10);
  D3DXQUATERNION q = crate->getOwner()->getTransform()->getRotation();
  EXPECT_GT(std::fabs(q.y), 0.05f) << "the entity turned with its body";
}

TEST_F(Bodies, RotateYawTwiceByHalfEqualsOnceByOne) {
  DynamicRigidbodyComp* a = addBox("a", Vector3(0, 0, 0), Vector3(1, 1, 1), 0.0f);
  DynamicRigidbodyComp* b = addBox("b", Vector3(0, 0, 0), Vector3(1, 1, 1), 0.0f);
  // rotateYaw composes with the current rotation. Two turns of 0.5 rad equal one of 1 rad, whose
  // quaternion has y = sin(1/2) = sin(0.5).
  a->rotateYaw(0.5f);
  a->rotateYaw(0.5f);
  b->rotateYaw(1.0f);
  D3DXQUATERNION qa;
  D3DXQUATERNION qb;
  a->getRotation(qa);
  b->getRotation(qb);
  EXPECT_NEAR(qa.y, qb.y, 1e-5f);
  EXPECT_NEAR(qa.w, qb.w, 1e-5f);
  EXPECT_NEAR(qb.y, std::sin(0.5f), 1e-5f);
}

TEST_F(Bodies, ColliderOffsetsMapEntityAndBodyBothWays) {
  ColliderComp collider;
  collider.offsetTranslation = Vector3(0, 1, 0);
  D3DXQUATERNION aboutZ;
  D3DXVECTOR3 z(0, 0, 1);
  D3DXQuaternionRotationAxis(&aboutZ, &z, 3.14159265f / 2);
  btTransform body;
  // The offset (0, 1, 0) is turned with the entity's rotation before it is added to the entity
  // position (2, 3, 4), which gives (2 - 1, 3, 4).
  collider.computeBodyTransform(body, Vector3(2, 3, 4), aboutZ);
  // The entity's Y axis turned 90 degrees about Z points along -X.
  EXPECT_NEAR(body.getOrigin().x(), 1.0f, 1e-5f);
  EXPECT_NEAR(body.getOrigin().y(), 3.0f, 1e-5f);
  EXPECT_NEAR(body.getOrigin().z(), 4.0f, 1e-5f);
  Vector3 position;
  D3DXQUATERNION rotation;
  // The inverse mapping must recover the entity's position and rotation from the body transform
  // alone.
  collider.computeEntityTransform(position, rotation, body);
  EXPECT_NEAR(position.x, 2.0f, 1e-5f);
  EXPECT_NEAR(position.y, 3.0f, 1e-5f);
  EXPECT_NEAR(rotation.z, aboutZ.z, 1e-5f);
  EXPECT_NEAR(rotation.w, aboutZ.w, 1e-5f);
}

TEST_F(Bodies, ShapesAndTheirBoxes) {
  ColliderComp c;
  c.createBox(Vector3(-1, -2, -3), Vector3(1, 2, 3));
  AABB box;
  c.getAabb(box, false);
  // Bullet pads convex shapes by their collision margin.
  EXPECT_NEAR(box.max.y, 2.0f, 0.05f);
  EXPECT_NEAR(box.min.z, -3.0f, 0.05f);
  c.createCapsule(0.3f, 1.0f);
  EXPECT_EQ(c.getShape()->getShapeType(), CAPSULE_SHAPE_PROXYTYPE);
  c.getAabb(box, false);
  // A capsule of radius 0.3 and height 1 reaches 0.5 + 0.3 = 0.8 above its centre, the same rest
  // height the character tests use.
  EXPECT_NEAR(box.max.y, 0.8f, 1e-4f);
  // A sphere of radius 2 has a box of half extent 2 on each axis, so its half diagonal is 2 times
  // the square root of 3, about 3.46.
  c.createSphere(2.0f);
  Vector3 centre;
  float radius = 0.0f;
  c.getBoundingSphere(centre, radius);
  // Bullet takes the sphere around the shape's box: the box's half diagonal.
  EXPECT_NEAR(radius, 2.0f * std::sqrt(3.0f), 0.1f);
}

TEST_F(Bodies, RemovalAndDestructionLeaveNothingBehind) {
  addFloor(0.0f);
  DynamicRigidbodyComp* platform = addBox("platform", Vector3(0, 0.25f, 0), Vector3(1.5f, 0.25f, 1.5f), 0.0f);
  KinematicCharacterRigidbodyComp* hero = addCharacter("hero", Vector3(0, 1.3f, 0));
  frames(10);
  // Ten frames of the hero standing on the platform make the platform its parent, which the
  // removal checks below rely on.
  ASSERT_EQ(hero->getParent(), platform);
  const int objects = manager.getWorld()->getNumCollisionObjects();
  // Removal takes effect at once, with no frame step: the parent link is cut and the object count
  // drops immediately.
  platform->getOwner()->markForRemoval();
  EXPECT_EQ(hero->getParent(), nullptr) << "a removed body is no one's parent";
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), objects - 1);
  hero->getOwner()->markForRemoval();
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), objects - 2);
  EXPECT_TRUE(manager.getSyncList().empty());
  frames(5);  // the character's actions are gone too
  // Destroying the remaining entities, including the floor, must take their bodies out of the
  // world as well.
  entities.clear();
  EXPECT_EQ(manager.getWorld()->getNumCollisionObjects(), 0) << "destroyed bodies leave the world";
}

}  // namespace

// A builder may attach the body before its collider; the entity then deletes the
// collider first, and the body must not reach back into it (run under ASan in CI).
TEST(BodyTeardown, ABodyAttachedBeforeItsColliderOutlivesIt) {
  // Uses the manager singleton directly rather than the fixture, so the test inits and clears the
  // world itself.
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  manager.init();
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    auto e = std::make_unique<Entity>();
    // Kinds 0, 1 and 2 are the character, dynamic and trigger bodies, each added before its
    // collider, the reverse of the fixture's order.
    if (kind == 0) e->addComponent(new KinematicCharacterRigidbodyComp);
    if (kind == 1) e->addComponent(new DynamicRigidbodyComp);
    if (kind == 2) e->addComponent(new TriggerbodyComp);
    auto* collider = new ColliderComp;
    collider->createCapsule(0.3f, 1.0f);
    e->addComponent(collider);
    e->init();
    manager.stepFrame(1.0f / 60.0f);
    // Destroying the entity deletes the collider before the body; the step after it must not touch
    // the freed collider.
    e.reset();
    manager.stepFrame(1.0f / 60.0f);
  }
  manager.clear();
}
