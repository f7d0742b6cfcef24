// Transform hierarchy: parenting keeps world poses, changes flow down to
// inheriting children, previous-matrix bookkeeping, angle queries.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/core/services/IDebugDraw.h"

namespace {

constexpr float kPi = 3.14159265f;
// Tolerance for float error built up through quaternion and matrix products.
constexpr float kTol = 1e-4f;

// Normalizes the axis first, so callers can pass axes such as (1, 2, 3).
D3DXQUATERNION axisAngle(float x, float y, float z, float angle) {
  D3DXQUATERNION q;
  const D3DXVECTOR3 axis(x, y, z);
  D3DXVECTOR3 unit;
  D3DXVec3Normalize(&unit, &axis);
  D3DXQuaternionRotationAxis(&q, &unit, angle);
  return q;
}

// Components in x, y, z, w order, so w = 1 is no rotation.
const D3DXQUATERNION kIdentity(0, 0, 0, 1);

void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
  EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

void expectNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), kTol) << what << " [" << r << "][" << c << "]";
}

// Checks two views of one pose: the left, up, front and position vectors placed as rows 0 to 3,
// and the stored quaternion turned into a matrix with the expected translation copied in; both
// must match the expected matrix.
void expectSameWorldPose(const TransformComp& t, const D3DXMATRIX& expected, const char* what) {
  D3DXMATRIX fromRows;
  D3DXMatrixIdentity(&fromRows);
  const Vector3* rows[4] = {&t.getLeft(), &t.getUp(), &t.getFront(), &t.getPosition()};
  for (int r = 0; r < 4; ++r) {
    fromRows(r, 0) = rows[r]->x;
    fromRows(r, 1) = rows[r]->y;
    fromRows(r, 2) = rows[r]->z;
  }
  expectNear(fromRows, expected, what);
  D3DXMATRIX fromRotation;
  D3DXMatrixRotationQuaternion(&fromRotation, &t.getRotation());
  fromRotation._41 = expected._41;
  fromRotation._42 = expected._42;
  fromRotation._43 = expected._43;
  expectNear(fromRotation, expected, what);
}

struct Pose {
  Vector3 position;
  D3DXQUATERNION rotation;
};

}  // namespace

// The child's world matrix before setParent must equal its pose after, and its world matrix must
// be its local matrix times the parent's, local first, in D3DX row-vector order.
TEST(TransformComp, SetParentKeepsTheWorldPose) {
  struct Case {
    const char* name;
    bool withGrandparent;
    Pose grandparent, parent, child;
  };
  const Case cases[] = {
      {"identity parent", false, {}, {{0, 0, 0}, kIdentity}, {{1, 2, 3}, kIdentity}},
      {"translated parent", false, {}, {{5, -1, 2}, kIdentity}, {{1, 2, 3}, axisAngle(1, 0, 0, 0.3f)}},
      {"turned parent", false, {}, {{5, 0, 0}, axisAngle(0, 1, 0, kPi / 2)}, {{1, 0, 0}, axisAngle(1, 0, 0, kPi / 6)}},
      {"parent under a grandparent", true, {{-3, 4, 1}, axisAngle(0, 0, 1, 0.7f)},
       {{2, 1, 0}, axisAngle(1, 1, 0, 1.1f)}, {{0.5f, -2, 7}, axisAngle(1, 2, 3, -0.4f)}},
  };
  for (const Case& c : cases) {
    Entity grandparent, parent, child;
    grandparent.getTransform()->setWorldPositionAndRotation(c.grandparent.position, c.grandparent.rotation);
    parent.getTransform()->setWorldPositionAndRotation(c.parent.position, c.parent.rotation);
    // The parent gets its world pose before it is parented, so the grandparent case also relies on
    // setParent keeping that pose.
    if (c.withGrandparent) parent.setParent(&grandparent);
    child.getTransform()->setWorldPositionAndRotation(c.child.position, c.child.rotation);
    const D3DXMATRIX before = child.getTransform()->getMatrix();

    child.setParent(&parent);
    EXPECT_EQ(child.getParentEntity(), &parent) << c.name;
    expectSameWorldPose(*child.getTransform(), before, c.name);
    // And the world matrix is the local one carried by the parent's.
    D3DXMATRIX composed;
    D3DXMatrixMultiply(&composed, &child.getTransform()->getLocalMatrix(), &parent.getTransform()->getMatrix());
    expectNear(child.getTransform()->getWorldMatrix(), composed, c.name);
  }
}

TEST(TransformComp, ParentChangesReachInheritingDescendantsOnly) {
  // a -> b -> c inherit; a -> d with inherit cleared -> e.
  Entity a, b, c, d, e;
  // Positions set before parenting are world positions, which setParent keeps.
  b.setPosition(Vector3(1, 0, 0));
  c.setPosition(Vector3(1, 0, 1));
  d.setPosition(Vector3(0, 2, 0));
  e.setPosition(Vector3(0, 2, 3));
  b.setParent(&a);
  c.setParent(&b);
  d.setParent(&a);
  e.setParent(&d);
  // Inheritance is cleared after d is parented, so d and e must ignore every step below.
  d.disableTransformInheritance();

  struct Step {
    const char* name;
    void (*apply)(TransformComp&);
    Vector3 b, c, d, e;  // world positions after the step
  };
  // After "move", b is (1,0,0) + (10,0,0) = (11,0,0); the turn maps b's offset (1,0,0) to (0,0,−1)
  // and c's (1,0,1) to (1,0,−1) around a at (10,0,−10); d and e never move.
  const Step steps[] = {
      {"move", [](TransformComp& t) { t.setPosition(Vector3(10, 0, 0)); }, {11, 0, 0}, {11, 0, 1}, {0, 2, 0}, {0, 2, 3}},
      {"translate", [](TransformComp& t) { t.translate(Vector3(0, 0, -10)); }, {11, 0, -10}, {11, 0, -9}, {0, 2, 0},
       {0, 2, 3}},
      // A quarter turn about +y takes +x to -z and +z to +x (row vectors).
      {"turn", [](TransformComp& t) { t.rotateY(kPi / 2); }, {10, 0, -11}, {11, 0, -11}, {0, 2, 0}, {0, 2, 3}},
  };
  for (const Step& s : steps) {
    s.apply(*a.getTransform());
    expectNear(b.getPosition(), s.b, s.name);
    expectNear(c.getPosition(), s.c, s.name);
    expectNear(d.getPosition(), s.d, s.name);
    expectNear(e.getPosition(), s.e, s.name);
  }
}

// The first rebuild has no earlier matrix, so the previous local matrix equals the current one;
// the second rebuild keeps the first as previous.
TEST(TransformComp, PreviousLocalMatrixAfterTheFirstAndLaterRebuilds) {
  TransformComp t;
  const D3DXQUATERNION turn = axisAngle(0, 1, 0, 0.5f);
  t.setLocalPositionAndRotation(Vector3(1, 2, 3), turn);
  expectNear(t.getPrevLocalMatrix(), t.getLocalMatrix(), "first rebuild");
  const D3DXMATRIX first = t.getLocalMatrix();
  t.setLocalPositionAndRotation(Vector3(4, 5, 6), kIdentity);
  expectNear(t.getPrevLocalMatrix(), first, "second rebuild");
  expectNear(t.getPosition(), Vector3(4, 5, 6), "position row");
  // setPosition keeps the pose before it, with or without a first rebuild.
  TransformComp fresh;
  fresh.setPosition(Vector3(7, 0, 0));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // setPosition on an untouched transform leaves the previous matrix at identity.
  expectNear(fresh.getPrevLocalMatrix(), identity, "setPosition on a fresh transform");
}

TEST(TransformComp, AngleToAPointIsPositiveOnTheLeftAndTheLimitIsStrict) {
  TransformComp t;  // at the origin: front +z, left +x
  struct Case {
    Vector3 point;
    float angle;
  };
  // Behind the transform, (0,0,−5), gives π; (3,9,0) gives π/2.
  const Case cases[] = {
      {{0, 0, 5}, 0.0f}, {{5, 0, 5}, kPi / 4}, {{-5, 0, 5}, -kPi / 4}, {{3, 9, 0}, kPi / 2}, {{0, 0, -5}, kPi},
  };
  for (const Case& c : cases) {
    const float angle = t.getAngleTo(c.point);
    EXPECT_NEAR(angle, c.angle, kTol) << c.point.x << "," << c.point.z;
    // isWithinAngle is strict: a limit equal to the angle fails, 1e-3 more passes.
    EXPECT_FALSE(t.isWithinAngle(c.point, std::fabs(angle))) << "limit equal to the angle";
    EXPECT_TRUE(t.isWithinAngle(c.point, std::fabs(angle) + 1e-3f));
  }
  EXPECT_TRUE(t.isWithinAngle(Vector3(0, 0, 5), 1e-6f));
  EXPECT_NEAR(t.getDistanceTo(Vector3(3, 4, 0)), 5.0f, kTol);
  // The XZ distance ignores y = 100, leaving the 3-4-5 triangle.
  EXPECT_NEAR(t.getDistanceXZTo(Vector3(3, 100, 4)), 5.0f, kTol);
}

// setWorldMatrix under a turned and moved parent must store whatever local matrix makes the world
// matrix equal the one given.
TEST(TransformComp, SetWorldMatrixUnderAParentReproducesTheGivenMatrix) {
  Entity parent, child;
  parent.getTransform()->setWorldPositionAndRotation(Vector3(1, 2, 3), axisAngle(0, 1, 1, 0.8f));
  child.setParent(&parent);
  D3DXMATRIX wanted;
  const D3DXQUATERNION tilt = axisAngle(1, 0, 0, -0.6f);
  D3DXMatrixRotationQuaternion(&wanted, &tilt);
  wanted._41 = -4;
  wanted._42 = 5;
  wanted._43 = 0.5f;
  child.getTransform()->setWorldMatrix(wanted);
  expectNear(child.getTransform()->getMatrix(), wanted, "world matrix");
  expectSameWorldPose(*child.getTransform(), wanted, "rows and rotation");
}

TEST(TransformComp, ChildListKeepsOneEntryPerEntityAndFindsChildrenByTag) {
  Entity parent, child, other;
  child.setTag("lamp");
  other.setTag("door");
  child.setParent(&parent);
  // setParent has already listed the child, so this extra addChild must not add a second entry.
  parent.getTransform()->addChild(child.getTransform());
  other.setParent(&parent);
  EXPECT_EQ(parent.getTransform()->getChildren().size(), 2u);
  EXPECT_EQ(parent.getTransform()->getChildByTag("door"), other.getTransform());
  EXPECT_EQ(parent.getTransform()->getChildByTag("none"), nullptr);
}

TEST(TransformComp, HierarchyStaysALoopFreeTreeWithoutDanglingLinks) {
  Entity a, b, c;
  b.setParent(&a);
  c.setParent(&b);
  // A loop would recurse without end: refused, nothing changes.
  a.setParent(&c);
  // Parenting to a descendant or to itself is refused, so a stays a root.
  a.setParent(&a);
  EXPECT_EQ(a.getParentEntity(), nullptr);
  // Re-parenting leaves the old parent's list.
  c.setParent(&a);
  EXPECT_TRUE(b.getTransform()->getChildren().empty());
  EXPECT_EQ(a.getTransform()->getChildren().size(), 2u);
  // Deleting a parent leaves its children where they stand, as roots.
  auto parent = std::make_unique<Entity>();
  Entity orphan;
  parent->setPosition(Vector3(10, 0, 0));
  orphan.setPosition(Vector3(1, 1, 1));
  // The orphan's world (1,1,1) under a parent at (10,0,0) becomes local (−9,1,1), so moving the
  // parent to 20 puts the orphan at 11 on x, where it stays after the parent is deleted.
  orphan.setParent(parent.get());
  parent->setPosition(Vector3(20, 0, 0));
  parent.reset();
  EXPECT_EQ(orphan.getParentEntity(), nullptr);
  expectNear(orphan.getPosition(), Vector3(11, 1, 1), "orphan position");
}

TEST(TransformComp, EnablingAndDisablingCarryDownTheHierarchy) {
  Entity root, child, grandchild;
  child.setParent(&root);
  grandchild.setParent(&child);
  // disable reaches every descendant's isEnabled but leaves the root transform's own isActive set.
  root.disable();
  EXPECT_FALSE(child.isEnabled());
  EXPECT_FALSE(grandchild.isEnabled());
  EXPECT_TRUE(root.getTransform()->isActive());  // the transform's own flag stays
  root.enable();
  EXPECT_TRUE(grandchild.isEnabled());
}

TEST(TransformComp, EntityBuiltAtAPoseAndItsRootEntity) {
  const D3DXQUATERNION turn = axisAngle(0, 1, 0, kPi / 2);
  Entity root(Vector3(1, 2, 3), turn);
  expectNear(root.getPosition(), Vector3(1, 2, 3), "position");
  // A quarter turn about +y takes front from +z to +x.
  expectNear(root.getTransform()->getFront(), Vector3(1, 0, 0), "front after a quarter turn");
  Entity child;
  child.setParent(&root);
  Entity grandchild;
  grandchild.setParent(&child);
  EXPECT_EQ(grandchild.getTransform()->getRootEntity(), &root);
  // The root of a root entity is the entity itself.
  EXPECT_EQ(root.getTransform()->getRootEntity(), &root);
}

// The recorder captures what render passes: the world matrix, parent (1,0,0) plus child (0,2,0),
// one axes call and a white cone of 0.5235988 radians, which is 30 degrees, with depth 10.
TEST(TransformComp, DebugRenderDrawsAxesAndAThirtyDegreeConeAtItsMatrix) {
  struct Recorder : IDebugDraw {
    void setWorldTransform(const D3DXMATRIX& m) override { world = m; }
    void drawDebugAxes() override { ++axes; }
    void drawDebugViewCone(float a, uint32_t c, float d) override {
      angle = a;
      colour = c;
      depth = d;
    }
    void drawDebugFrustum(const CameraComp&, uint32_t) override {}
    void drawDebugText(float, float, uint32_t, const char*) override {}
    D3DXMATRIX world;
    int axes = 0;
    float angle = 0, depth = 0;
    uint32_t colour = 0;
  } recorder;
  Entity parent, child;
  parent.setPosition(Vector3(1, 0, 0));
  child.setParent(&parent);
  child.setPosition(Vector3(0, 2, 0));
  IDebugDraw::install(&recorder);
  child.getTransform()->render();
  // With no drawer installed, render must draw nothing.
  IDebugDraw::install(nullptr);
  expectNear(recorder.world, child.getTransform()->getWorldMatrix(), "world transform");
  EXPECT_EQ(recorder.axes, 1);
  EXPECT_FLOAT_EQ(recorder.angle, 0.5235988f);
  EXPECT_EQ(recorder.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(recorder.depth, 10.0f);
  child.getTransform()->render();  // nothing installed: nothing drawn, no crash
  EXPECT_EQ(recorder.axes, 1);
}
