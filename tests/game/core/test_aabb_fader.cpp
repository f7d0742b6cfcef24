/*
 * Checks two small value types: an axis-aligned box whose min, max, center, halfExtents and size
 * must agree after either setter, and a scalar fader that sweeps between 0 and 1. A default box is
 * empty, with every field at negative infinity, and must stay empty when transformed. Containment
 * looks only at X and Z and includes the bounds. A transformed box must enclose the moved corners.
 * The fader's value moves linearly over its duration and is clamped, and a zero or negative
 * duration jumps at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/AABB.h"
#include "game/core/Fader.h"

namespace {

// Loose enough for sums of several float steps, such as five fader updates of 0.05.
constexpr float kEps = 1e-5f;

// Compares one component at a time so a failure names the field through what.
void expectVec(const Vector3& expected, const Vector3& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, actual.z, kEps) << what;
}

}  // namespace

TEST(AABB, EmptyBoxContainsNothing) {
  const AABB box;
  EXPECT_TRUE(box.isEmpty());
  EXPECT_TRUE(std::isinf(box.size.x) && box.size.x < 0);
  EXPECT_TRUE(std::isinf(box.halfExtents.y) && box.halfExtents.y < 0);
  EXPECT_TRUE(std::isinf(box.center.z) && box.center.z < 0);
  for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1e30f, 0, -1e30f)}) EXPECT_FALSE(box.containsXZ(p));

  // Moved, it stays empty instead of picking up NaN corners.
  D3DXMATRIX m;
  // Rotation plus an x translation in _41: arithmetic on infinite corners can give NaN (infinity
  // minus infinity), so the result must still be flagged empty.
  D3DXMatrixRotationY(&m, 0.5f);
  m._41 = 3;
  // Starts non-empty, so the checks prove that transform overwrote it.
  AABB moved(Vector3(0, 0, 0), Vector3(1, 1, 1));
  box.transform(m, moved);
  EXPECT_TRUE(moved.isEmpty());
  EXPECT_FALSE(moved.containsXZ({0, 0, 0}));
}

TEST(AABB, SettersKeepTheFiveFieldsConsistent) {
  AABB box;
  // min 0 and max (2,4,6) give center (1,2,3), halfExtents (1,2,3) and size (2,4,6).
  box.setMinMax({0, 0, 0}, {2, 4, 6});
  expectVec({1, 2, 3}, box.center, "center");
  expectVec({1, 2, 3}, box.halfExtents, "halfExtents");
  expectVec({2, 4, 6}, box.size, "size");

  // center (1,1,1) and half (0.5,2,1) give min (0.5,-1,0), max (1.5,3,2) and size twice the half,
  // (1,4,2).
  box.setCenterExtents({1, 1, 1}, {0.5f, 2, 1});
  expectVec({0.5f, -1, 0}, box.min, "min");
  expectVec({1.5f, 3, 2}, box.max, "max");
  expectVec({1, 4, 2}, box.size, "size from extents");
  EXPECT_FALSE(box.isEmpty());
}

// Corners on the bound count as inside; y = 100 is far above the box yet still inside.
TEST(AABB, ContainsXZIncludesBoundsAndIgnoresY) {
  const AABB box({-1, 0, -1}, {1, 1, 1});
  struct Case {
    Vector3 p;
    bool inside;
  } cases[] = {
      {{0, 0, 0}, true},    {{1, 0, 1}, true},   {{-1, 0, -1}, true}, {{0, 100, 0}, true},
      {{1.01f, 0, 0}, false}, {{0, 0, -1.01f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.inside, box.containsXZ(c.p)) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(AABB, TransformEnclosesTheMovedBox) {
  // Turned 45 degrees about Y, a unit cube's corners reach sqrt(2) along X and Z, so the enclosing
  // half extents grow there while Y stays 1.
  const float r2 = std::sqrt(2.0f);
  D3DXMATRIX rot, move, scale;
  D3DXMatrixRotationY(&rot, D3DX_PI / 4);
  D3DXMatrixTranslation(&move, 10, 0, -5);
  D3DXMatrixScaling(&scale, 2, 3, 4);
  struct Case {
    const char* name;
    D3DXMATRIX m;
    Vector3 center, halfExtents;
  } cases[] = {
      {"45 degrees about Y", rot, {0, 0, 0}, {r2, 1, r2}},
      {"rotated then moved", rot * move, {10, 0, -5}, {r2, 1, r2}},
      {"scaled", scale, {0, 0, 0}, {2, 3, 4}},
  };
  const AABB unit({-1, -1, -1}, {1, 1, 1});
  for (const Case& c : cases) {
    AABB out;
    unit.transform(c.m, out);
    expectVec(c.center, out.center, c.name);
    expectVec(c.halfExtents, out.halfExtents, c.name);
    // min must follow from center minus halfExtents, not be left stale.
    expectVec(c.center - c.halfExtents, out.min, c.name);
  }
  // An off-centre box: the centre moves as a point.
  AABB out;
  // min (1,0,0) and max (3,2,2) give center (2,1,1) and half (1,1,1); the (10,0,-5) move shifts
  // only the center, to (12,1,-4).
  AABB({1, 0, 0}, {3, 2, 2}).transform(move, out);
  expectVec({12, 1, -4}, out.center, "off-centre moved");
  expectVec({1, 1, 1}, out.halfExtents, "off-centre extents");
}

TEST(Fader, StartsFullRisingOverAQuarterSecond) {
  const Fader f;
  EXPECT_FLOAT_EQ(1.0f, f.value);
  EXPECT_FLOAT_EQ(0.25f, f.duration);
  EXPECT_FALSE(f.fadingOut);
}

TEST(Fader, SweepsAndClamps) {
  Fader f;
  f.fadeOut(0);
  EXPECT_FLOAT_EQ(0.0f, f.value) << "fadeOut(0) drops at once";
  f.fadeIn(0.25f);
  EXPECT_FLOAT_EQ(0.0f, f.value) << "fadeIn with a duration does not jump";
  // Five steps of 0.05 make the full 0.25 duration, so the value reaches 1 within kEps.
  for (int i = 0; i < 5; ++i) f.update(0.05f);
  EXPECT_NEAR(1.0f, f.value, kEps);
  f.update(1.0f);
  EXPECT_FLOAT_EQ(1.0f, f.value) << "stays at 1";

  f.fadeOut(0.5f);
  // An eighth of a second out of 0.5 is a quarter of the sweep: 1 drops to 0.75.
  f.update(0.125f);
  EXPECT_NEAR(0.75f, f.value, kEps);
  f.update(10.0f);
  EXPECT_FLOAT_EQ(0.0f, f.value) << "clamped at 0";
  f.fadeIn(0);
  EXPECT_FLOAT_EQ(1.0f, f.value) << "fadeIn(0) jumps to 1";
}

// Negative durations act like zero: each fade lands on its end value at once.
TEST(Fader, NegativeDurationActsAtOnce) {
  Fader f;
  f.value = 0.5f;
  f.fadeOut(-1.0f);
  EXPECT_FLOAT_EQ(0.0f, f.value);
  f.fadeIn(-1.0f);
  EXPECT_FLOAT_EQ(1.0f, f.value);
}
