// Camera component: its basis from lookAt, when the frustum follows the
// matrices, box visibility and following a tagged entity.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/FrustumCulling.h"

namespace {

// kPi / 2 as the field of view gives 90 degrees, a 45-degree half angle.
constexpr float kPi = 3.14159265f;
constexpr float kTol = 1e-4f;

void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
  EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

// Checks all sixteen entries, reporting row and column on failure.
void expectNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), kTol) << what << " [" << r << "][" << c << "]";
}

// Builds a box from its center and half extents, where the two-vector constructor takes min and
// max.
AABB box(const Vector3& center, const Vector3& half) {
  AABB b;
  b.setCenterExtents(center, half);
  return b;
}

class CameraTest : public ::testing::Test {
 protected:
  // Each test starts with the camera at the origin looking down +z, aspect 1, near 1 and far 100.
  void SetUp() override {
    camera = new CameraComp();
    entity.addComponent(camera);
    camera->setPerspective(kPi / 2, 1.0f, 1.0f, 100.0f);
    camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
  }
  // Clears the manager because the follow test registers a target entity with it.
  void TearDown() override { EntityManager::get().clear(); }

  Entity entity;
  CameraComp* camera = nullptr;
};

}  // namespace

TEST_F(CameraTest, LookAtBuildsTheBasisAndARightHandedView) {
  expectNear(camera->front, Vector3(0, 0, 1), "front");
  expectNear(camera->left, Vector3(1, 0, 0), "left");
  expectNear(camera->up, Vector3(0, 1, 0), "up");

  // Eye (3,4,5) and target (3,4,-5) are 10 apart along -z, so front turns to -z and left to -x.
  camera->lookAt(Vector3(3, 4, 5), Vector3(3, 4, -5), Vector3(0, 1, 0));
  expectNear(entity.getPosition(), Vector3(3, 4, 5), "the owner moved to the eye");
  expectNear(camera->front, Vector3(0, 0, -1), "front");
  expectNear(camera->left, Vector3(-1, 0, 0), "left");
  EXPECT_NEAR(camera->targetDistance, 10.0f, kTol);
  // Right-handed: the camera looks down its -z, so a point ahead has negative view z.
  D3DXVECTOR3 ahead(3, 4, -1), inView;
  // (3,4,-1) lies 6 units ahead of the eye, so in view space it sits at z = -6.
  D3DXVec3TransformCoord(&inView, &ahead, &camera->view);
  expectNear(inView, Vector3(0, 0, -6), "point ahead in view space");
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &camera->view, &camera->projection);
  expectNear(camera->viewProjection, product, "view-projection");
}

TEST_F(CameraTest, ProjectionChangesReachTheFrustumOnlyWithTheNextViewChange) {
  // atan(30 / 50) is about 31 degrees; even the nearest corner, (29, 49), is about 30 degrees off
  // axis, inside a 45-degree half angle but outside 15.
  const AABB wide = box(Vector3(30, 0, 50), Vector3(1, 1, 1));  // 31 degrees off axis
  EXPECT_TRUE(camera->isVisible(wide));
  // kPi / 6 is a 30-degree field, 15 degrees each side.
  camera->setPerspective(kPi / 6, 1.0f, 1.0f, 100.0f);  // 15-degree half angle
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &camera->view, &camera->projection);
  expectNear(camera->viewProjection, product, "view-projection follows at once");
  EXPECT_TRUE(camera->isVisible(wide)) << "planes still from before";
  // The lookAt rebuilds the planes from the new projection, so the box is now culled.
  camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
  EXPECT_FALSE(camera->isVisible(wide));
  // Setting the same projection again leaves the refreshed planes in force.
  camera->setProjectionMatrix(camera->projection);
  EXPECT_FALSE(camera->isVisible(wide));
}

TEST_F(CameraTest, BoxVisibility) {
  // 90-degree field of view looking down +z from the origin, near 1, far 100.
  struct Case {
    const char* name;
    AABB box;
    int expectedClass;
  };
  // The box at (10,0,10) is centered on the 45-degree plane x = z, so half of it is inside; the
  // near-plane box spans z 0.5 to 1.5 across z = 1.
  const Case cases[] = {
      {"ahead", box(Vector3(0, 0, 10), Vector3(1, 1, 1)), FRUSTUM_INSIDE},
      {"behind", box(Vector3(0, 0, -10), Vector3(1, 1, 1)), FRUSTUM_OUTSIDE},
      {"straddling the left plane", box(Vector3(10, 0, 10), Vector3(1, 1, 1)), FRUSTUM_INTERSECTING},
      {"past the far plane", box(Vector3(0, 0, 120), Vector3(1, 1, 1)), FRUSTUM_OUTSIDE},
      {"straddling the near plane", box(Vector3(0, 0, 1), Vector3(0.5f, 0.5f, 0.5f)), FRUSTUM_INTERSECTING},
      {"enclosing the camera", box(Vector3(0, 0, 0), Vector3(200, 200, 200)), FRUSTUM_INTERSECTING},
  };
  // isVisible must accept both inside and intersecting boxes.
  for (const Case& c : cases) {
    EXPECT_EQ(classifyAABBInFrustum(camera->frustum, c.box), c.expectedClass) << c.name;
    EXPECT_EQ(camera->isVisible(c.box), c.expectedClass != FRUSTUM_OUTSIDE) << c.name;
  }
}

TEST(FrustumCulling, PlanesOfTheIdentityAndTheTouchingBoundary) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  D3DXPLANE planes[kFrustumPlaneCount];
  computeFrustumPlanes(planes, identity);
  // right x = 1, left x = -1, bottom y = -1, top y = 1, far z = 1, near z = -1.
  const D3DXPLANE expected[kFrustumPlaneCount] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},
                                                  {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < kFrustumPlaneCount; ++i) {
    EXPECT_NEAR(planes[i].a, expected[i].a, kTol) << i;
    EXPECT_NEAR(planes[i].b, expected[i].b, kTol) << i;
    EXPECT_NEAR(planes[i].c, expected[i].c, kTol) << i;
    EXPECT_NEAR(planes[i].d, expected[i].d, kTol) << i;
  }
  // A box from x 0 to 1 touches the right plane and still counts as inside; one from 1.5 to 2.5 is
  // outside.
  EXPECT_EQ(classifyAABBInFrustum(planes, box(Vector3(0.5f, 0, 0), Vector3(0.5f, 0.5f, 0.5f))), FRUSTUM_INSIDE);
  EXPECT_EQ(classifyAABBInFrustum(planes, box(Vector3(2, 0, 0), Vector3(0.5f, 0.5f, 0.5f))), FRUSTUM_OUTSIDE);
}

TEST_F(CameraTest, FollowAimsAtTheTaggedEntityAndCancelOnlyClearsTheTarget) {
  const D3DXMATRIX viewBefore = camera->view;
  // No entity carries this tag, so the view is left as it was.
  camera->follow("nobody");
  expectNear(camera->view, viewBefore, "unknown tag changes nothing");

  Entity* target = new Entity();
  target->setTag("boss");
  target->setPosition(Vector3(10, 0, 0));
  EntityManager::get().addEntity(target);
  // Called on the owner entity, the follow turns the camera at once: from the origin towards
  // (10,0,0), front becomes +x.
  entity.follow("boss");
  expectNear(camera->front, Vector3(1, 0, 0), "front towards the boss");
  expectNear(camera->target, Vector3(10, 0, 0), "target");
  // Facing +x with up +y, the camera has -z on its left, and getAngleTo reports that side as
  // positive.
  EXPECT_GT(camera->getAngleTo(Vector3(10, 0, -5)), 0.0f) << "left of a camera facing +x is -z";

  const Vector3 front = camera->front;
  entity.cancelFollow("boss");
  expectNear(camera->target, Vector3(0, 0, 0), "target cleared");
  expectNear(camera->front, front, "orientation kept");
}

TEST_F(CameraTest, LookingAtItsOwnPositionKeepsTheOrientation) {
  camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
  const D3DXMATRIX viewBefore = camera->view;
  // Eye and target coincide, so there is no direction to look; the view stays unchanged.
  camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
  expectNear(camera->view, viewBefore, "view");
  expectNear(camera->front, Vector3(0, 0, 1), "front");
  // Moved onto a new eye, it keeps facing the same way from there.
  camera->lookAt(Vector3(2, 0, 0), Vector3(2, 0, 0), Vector3(0, 1, 0));
  expectNear(entity.getPosition(), Vector3(2, 0, 0), "moved");
  EXPECT_TRUE(camera->isVisible(box(Vector3(2, 0, 10), Vector3(1, 1, 1))));
  // At depth 10, a point 22 units to the side is about 66 degrees off axis, beyond the 45-degree
  // half angle.
  EXPECT_FALSE(camera->isVisible(box(Vector3(-20, 0, 10), Vector3(1, 1, 1))));
}
