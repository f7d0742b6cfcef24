/*
 * Tests the game's Vector3 type and the angle helpers. Vector3 keeps D3DXVECTOR3's x, y, z float
 * layout, so D3DX routines write into it in place and values convert both ways, and mixed sums
 * stay Vector3. The cases cover lengths, distances, cross products, a coordinate transform with
 * its w divide, normalizing the zero vector, distance to a line, rotations about x and y, and
 * converting between direction and yaw and pitch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "game/core/Angles.h"
#include "game/core/Vector3.h"

namespace {

constexpr float kEps = 1e-5f;
constexpr float kPi = 3.14159265f;

// Compares each component within kEps; what names the failing case.
void expectVec(const Vector3& expected, const Vector3& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, actual.z, kEps) << what;
}

}  // namespace

TEST(Vector3, SharesTheD3DXLayoutSoD3DXRoutinesTakeItInPlace) {
  // Checked at compile time: x, y and z at offsets 0, 4 and 8.
  static_assert(offsetof(Vector3, x) == 0 && offsetof(Vector3, y) == 4 && offsetof(Vector3, z) == 8, "layout");
  Vector3 v(3, 0, 4);
  D3DXVec3Normalize(&v, &v);
  expectVec({0.6f, 0, 0.8f}, v, "D3DX writes straight into a Vector3");
  const D3DXVECTOR3 d(1, 2, 3);
  const Vector3 back = d;
  expectVec({1, 2, 3}, back, "from D3DX");
  // Mixed arithmetic keeps the game type so its methods stay reachable.
  EXPECT_FLOAT_EQ(5.0f, (Vector3(1, 0, 0) + D3DXVECTOR3(2, 0, 4)).length());
  expectVec({2, 4, 6}, 2.0f * Vector3(1, 2, 3), "scalar first");
}

// a − b = (−3, 4, 0): distance 5, XZ distance 3, Manhattan 3 + 4 + 0 = 7, XZ Manhattan 3.
TEST(Vector3, MeasuresAndProducts) {
  const Vector3 a(1, 2, 3), b(4, -2, 3);
  EXPECT_FLOAT_EQ(14.0f, a.lengthSq());
  EXPECT_FLOAT_EQ(std::sqrt(14.0f), a.length());
  EXPECT_FLOAT_EQ(5.0f, a.distance(b));
  EXPECT_FLOAT_EQ(3.0f, a.distanceXZ(b));
  EXPECT_FLOAT_EQ(7.0f, a.manhattanDistance(b));
  EXPECT_FLOAT_EQ(25.0f, vec3DistanceSq(a, b));
  EXPECT_FLOAT_EQ(7.0f, vec3ManhattanDistance(a, b));
  EXPECT_FLOAT_EQ(3.0f, vec3ManhattanDistanceXZ(a, b));

  Vector3 c;
  Vector3(1, 2, 3).cross(Vector3(4, 5, 6), c);
  expectVec({-3, 6, -3}, c, "cross");
  Vector3 self(1, 0, 0);
  // The output is also an input, so cross must read both operands before it writes; (0,0,1) shows
  // it does.
  self.cross(Vector3(0, 1, 0), self);
  expectVec({0, 0, 1}, self, "cross into itself");

  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  // (1,0,1,1) times this matrix gives (2,2,4,2), and dividing by w = 2 gives (1,1,2).
  m._44 = 2;  // divides by w = 2
  Vector3(1, 0, 1).transformCoord(c, m);
  expectVec({1, 1, 2}, c, "transformCoord");
}

// The zero vector stays zero with length 0 in every variant; normalizedCopy must overwrite out's
// 9s.
TEST(Vector3, NormalizeVariantsLeaveZeroAlone) {
  struct Case {
    Vector3 in, unit;
    float length;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0},
      {{3, 0, 4}, {0.6f, 0, 0.8f}, 5},
      {{0, -2, 0}, {0, -1, 0}, 2},
  };
  for (const Case& c : cases) {
    Vector3 v = c.in;
    v.normalize();
    expectVec(c.unit, v, "normalize");
    v = c.in;
    v.normalizeInPlace();
    expectVec(c.unit, v, "normalizeInPlace");
    v = c.in;
    EXPECT_FLOAT_EQ(c.length, v.normalizeReturningLength());
    expectVec(c.unit, v, "normalizeReturningLength");
    Vector3 out(9, 9, 9);
    c.in.normalizedCopy(out);
    expectVec(c.unit, out, "normalizedCopy");
  }
}

TEST(Vector3, DistanceToLine) {
  EXPECT_FLOAT_EQ(1.0f, Vector3(0, 1, 0).distanceToLine({0, 0, 0}, {1, 0, 0}));
  EXPECT_FLOAT_EQ(5.0f, Vector3(7, 3, 4).distanceToLine({-1, 0, 0}, {2, 0, 0}));  // 3-4-5 off the X axis
  EXPECT_NEAR(0.0f, Vector3(5, 5, 5).distanceToLine({0, 0, 0}, {1, 1, 1}), kEps);
}

// rotateY takes +x to +z and +z to −x, rotateX takes +y to −z and +z to +y, and the axis component
// stays unchanged.
TEST(Vector3, RotationsTurnTheStatedWay) {
  struct Case {
    const char* name;
    bool aboutX;
    float angle;
    Vector3 in, out;
  } cases[] = {
      {"Y quarter: x to z", false, kPi / 2, {1, 0, 0}, {0, 0, 1}},
      {"Y quarter: z to -x", false, kPi / 2, {0, 0, 1}, {-1, 0, 0}},
      {"Y leaves y", false, 1.0f, {0, 2, 0}, {0, 2, 0}},
      {"X quarter: y to -z", true, kPi / 2, {0, 1, 0}, {0, 0, -1}},
      {"X quarter: z to y", true, kPi / 2, {0, 0, 1}, {0, 1, 0}},
      {"X leaves x", true, 1.0f, {3, 0, 0}, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    Vector3 v = c.in;
    if (c.aboutX) v.rotateX(c.angle);
    else v.rotateY(c.angle);
    expectVec(c.out, v, c.name);
  }
}

// Yaw turns from +z toward +x and pitch rises from the XZ plane; each direction must give back its
// angles within kEps.
TEST(Angles, DirectionAndAnglesAreInverse) {
  const float r = std::sqrt(0.5f);
  struct Case {
    float yaw, pitch;
    Vector3 dir;
  } cases[] = {
      {0, 0, {0, 0, 1}},
      {kPi / 2, 0, {1, 0, 0}},
      {-kPi / 2, 0, {-1, 0, 0}},
      {kPi / 4, 0, {r, 0, r}},
      {0, kPi / 4, {0, r, r}},
      {0, -kPi / 2, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    expectVec(c.dir, directionFromAngles(c.yaw, c.pitch), "direction");
    float yaw = 9, pitch = 9;
    anglesFromDirection(c.dir, yaw, pitch);
    EXPECT_NEAR(c.yaw, yaw, kEps);
    EXPECT_NEAR(c.pitch, pitch, kEps);
  }
  // Straight up: yaw is atan2(0, 0) = 0.
  float yaw = 9, pitch = 9;
  anglesFromDirection({0, 1, 0}, yaw, pitch);
  EXPECT_FLOAT_EQ(0.0f, yaw);
  EXPECT_FLOAT_EQ(kPi / 2, pitch);
}
