/*
 * Checks the core maths helpers against hand-worked values: float array loops, Mat3 and Mat4
 * products, inverses, transforms and rotations, quaternion extraction and slerp, and the
 * seconds-based MathTimer. Vectors multiply as rows (v * M), and Mat4 keeps its translation in the
 * fourth row. Both multiply(other, out) and multiplyInPlace(other) produce other * this, so under
 * row vectors other is applied first. Expected matrices are written row by row through the rows
 * helper and compared entry by entry within kEps, so a failure names the exact entry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "game/core/Mat3.h"
#include "game/core/Mat4.h"
#include "game/core/MathTimer.h"
#include "game/core/MathUtils.h"

namespace {

// The one tolerance shared by every compare helper; exact-looking results such as the integer
// inverse still pass through float rounding.
constexpr float kEps = 1e-5f;
constexpr float kPi = 3.14159265f;

void expectMat3(const Mat3& expected, const Mat3& actual, const char* what) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected.m[r][c], actual.m[r][c], kEps) << what << " at " << r << "," << c;
}

void expectVec(const Vector3& expected, const Vector3& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, actual.z, kEps) << what;
}

void expectQuat(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, actual.z, kEps) << what;
  EXPECT_NEAR(expected.w, actual.w, kEps) << what;
}

// Builds a Mat3 from three row vectors, so each expected matrix below reads as it would on paper.
Mat3 rows(Vector3 a, Vector3 b, Vector3 c) {
  Mat3 m;
  m.fromRows(a, b, c);
  return m;
}

}  // namespace

TEST(MathArrays, HandleTheUnrolledPartAndTheRest) {
  // The lengths are zero, a multiple of four, and counts with a remainder. Entries from n onward
  // must keep their starting values, which shows that each function stops at n.
  for (int n : {0, 3, 4, 7, 9}) {
    float a[9], b[9], out[9], copy[9];
    for (int i = 0; i < 9; ++i) {
      a[i] = static_cast<float>(i);
      b[i] = 10.0f * i;
      out[i] = copy[i] = -1.0f;
    }
    arrayAdd(a, b, out, n);
    arrayScale(2.0f, a, n);
    arrayCopy(copy, b, n);
    for (int i = 0; i < 9; ++i) {
      const bool touched = i < n;
      // For example, with n = 3 and i = 2, out is 2 + 20 = 22 = 11 * 2 and a is scaled to 4. At i
      // = 5 nothing is touched: out stays -1 and a stays 5.
      EXPECT_FLOAT_EQ(touched ? 11.0f * i : -1.0f, out[i]) << "add n=" << n << " i=" << i;
      EXPECT_FLOAT_EQ(touched ? 2.0f * i : 1.0f * i, a[i]) << "scale n=" << n << " i=" << i;
      EXPECT_FLOAT_EQ(touched ? 10.0f * i : -1.0f, copy[i]) << "copy n=" << n << " i=" << i;
    }
  }
}

TEST(Mat3, InverseDeterminantAndSingularMatrices) {
  // The cofactor expansion along the first row gives 1*(0-24) - 2*(0-20) + 3*(0-5) = -24 + 40 - 15
  // = 1. That makes the inverse exactly the adjugate, with integer entries.
  const Mat3 m = rows({1, 2, 3}, {0, 1, 4}, {5, 6, 0});
  EXPECT_FLOAT_EQ(1.0f, m.determinant());
  Mat3 inv;
  ASSERT_TRUE(m.inverseInto(inv));
  expectMat3(rows({-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}), inv, "inverse");
  Mat3 product;
  inv.multiply(m, product);
  expectMat3(Mat3(true), product, "m * inverse");

  // The second row is twice the first, so the determinant is 0. Both inverse calls must report
  // failure and leave their target as it was.
  const Mat3 singular = rows({1, 2, 3}, {2, 4, 6}, {0, 0, 1});
  EXPECT_FLOAT_EQ(0.0f, singular.determinant());
  Mat3 untouched = m;
  EXPECT_FALSE(singular.inverseInto(untouched));
  expectMat3(m, untouched, "inverseInto leaves the output");
  Mat3 self = singular;
  EXPECT_FALSE(self.invert());
  expectMat3(singular, self, "invert leaves the matrix");
}

TEST(Mat3, ProductsTransformsAndRowHelpers) {
  const Mat3 shear = rows({1, 2, 0}, {0, 1, 0}, {0, 0, 1});
  const Mat3 diag = rows({2, 0, 0}, {0, 3, 0}, {0, 0, 4});
  Mat3 out;
  // diag * shear scales each row of shear: row 0 becomes 2*(1,2,0) = (2,4,0). shear * diag would
  // give (2,6,0), so this result shows the other * this order.
  shear.multiply(diag, out);
  expectMat3(rows({2, 4, 0}, {0, 3, 0}, {0, 0, 4}), out, "other * this");
  Mat3 inPlace = shear;
  inPlace.multiplyInPlace(diag);
  expectMat3(out, inPlace, "in place");

  // As a row vector, (1,1,1) * shear sums the rows, giving (1,3,1). The transposed form takes row
  // dot products instead, giving (1+2, 1, 1) = (3,1,1).
  expectVec({1, 3, 1}, shear.transform({1, 1, 1}), "v * M");
  expectVec({3, 1, 1}, shear.transformTransposed({1, 1, 1}), "M * v");

  Mat3 sk;
  sk.skew({1, 2, 3});
  // v = (1,2,3) and u = (4,5,6) give v x u = (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3,6,-3).
  expectVec({-3, 6, -3}, sk.transform({4, 5, 6}), "u * skew(v) = v x u");

  Mat3 t = shear;
  t.transpose();
  expectMat3(rows({1, 0, 0}, {2, 1, 0}, {0, 0, 1}), t, "transpose");

  // (3,0,4) has length 5 and becomes (0.6,0,0.8). The all-zero row stays zero instead of dividing
  // by zero, and (0,2,0) becomes (0,1,0).
  Mat3 n = rows({3, 0, 4}, {0, 0, 0}, {0, 2, 0});
  n.normalizeRows();
  expectMat3(rows({0.6f, 0, 0.8f}, {0, 0, 0}, {0, 1, 0}), n, "normalizeRows");

  Mat3 sum = diag;
  // diag + shear is {3,2,0},{0,4,0},{0,0,5}; halving it gives the rows expected below.
  sum.add(shear);
  sum.scale(0.5f);
  expectMat3(rows({1.5f, 1, 0}, {0, 2, 0}, {0, 0, 2.5f}), sum, "add then scale");

  double d[12];
  float f[12];
  shear.toDouble3x4(d);
  shear.toFloat3x4(f);
  // The 3x4 layout is row-major, with a zero after each row's three entries.
  const double expected[12] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 12; ++i) {
    EXPECT_DOUBLE_EQ(expected[i], d[i]) << i;
    EXPECT_FLOAT_EQ(static_cast<float>(expected[i]), f[i]) << i;
  }
}

TEST(Mat3, AxisRotationsMatchD3DXAndTheComposedAxisRotation) {
  Mat3 rx(true), ry(true), rz(true);
  rx.rotateX(kPi / 2);
  ry.rotateY(kPi / 2);
  rz.rotateZ(kPi / 2);
  // A quarter turn about X sends the Y axis (row 1) to +Z and the Z axis to -Y. That matches the
  // D3DX row-vector convention named in the test.
  expectMat3(rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), rx, "rotateX");
  expectMat3(rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), ry, "rotateY");
  expectMat3(rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), rz, "rotateZ");

  const float a = 0.7f;
  Mat3 base = rows({1, 2, 3}, {0, 1, 4}, {5, 6, 0});
  // The reference results come from the single-axis rotations applied to a non-identity base, so
  // rotateAboutAxis must compose onto the existing matrix and not overwrite it.
  Mat3 refX = base, refNegX = base, refY = base, refZ = base;
  refX.rotateX(a);
  refNegX.rotateX(-a);
  refY.rotateY(a);
  refZ.rotateZ(a);
  struct Case {
    const char* name;
    Vector3 axis;
    float angle;
    Mat3 expected;
  } cases[] = {
      {"+X is rotateX", {1, 0, 0}, a, refX},
      {"-X is rotateX(-a)", {-1, 0, 0}, a, refNegX},
      {"long Z is rotateZ", {0, 0, 2}, a, refZ},
      {"Y is rotateY", {0, 3, 0}, a, refY},
      {"zero axis does nothing", {0, 0, 0}, a, base},
      {"zero angle does nothing", {1, 1, 1}, 0, base},
  };
  // The cases show that axis length does not matter ({0,0,2}, {0,3,0}), that a negative axis
  // equals a negative angle, and that a zero axis or a zero angle leaves the matrix unchanged.
  for (const Case& c : cases) {
    Mat3 m = base;
    m.rotateAboutAxis(c.axis, c.angle);
    expectMat3(c.expected, m, c.name);
  }

  // Worked by hand: 120 degrees about (1,1,1) cycles x -> y -> z, half a turn about (1,0,1) swaps x and z.
  Mat3 m(true);
  m.rotateAboutAxis({1, 1, 1}, 2 * kPi / 3);
  expectMat3(rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}), m, "diagonal axis");
  // The matrix is reset first, so the second rotation starts from identity and not from the cycled
  // basis.
  m.setIdentity();
  m.rotateAboutAxis({1, 0, 1}, kPi);
  expectMat3(rows({0, 0, 1}, {0, -1, 0}, {1, 0, 0}), m, "XZ-plane axis");
}

TEST(Mat4, RowsTranslationAndProducts) {
  Mat3 rz(true);
  rz.rotateZ(kPi / 2);
  Mat4 m;
  // The rotation fills the upper 3x3 block and the offset fills row 3, with column 3 left at 0 and
  // m[3][3] set to 1.
  m.fromMat3(rz, {1, 2, 3});
  EXPECT_FLOAT_EQ(1.0f, m.m[3][3]);
  EXPECT_FLOAT_EQ(0.0f, m.m[0][3]);
  // rz sends (1,0,0) to (0,1,0); adding the offset (1,2,3) gives (1,3,3).
  expectVec({1, 3, 3}, m.transformPoint({1, 0, 0}), "rotate then translate");
  m.translate({1, 1, 1});
  // translate adds to row 3: (1,2,3) + (1,1,1) = (2,3,4).
  expectVec({2, 3, 4}, m.getRow(3), "translate");

  Mat4 bare;
  // Only the basis rows are kept, so row 0 is still the rotated X axis (0,1,0) while row 3 becomes
  // zero.
  bare.copyWithoutTranslation(m);
  expectVec({0, 0, 0}, bare.getRow(3), "copyWithoutTranslation");
  expectVec({0, 1, 0}, bare.getRow(0), "keeps the basis");

  // Rotations turn all four rows, the translation included.
  Mat4 moved(true);
  moved.translate({1, 0, 0});
  moved.rotateZ(kPi / 2);
  expectVec({0, 1, 0}, moved.getRow(3), "translation rotates too");

  Mat4 scale(true), shift(true), out;
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2;
  shift.translate({1, 2, 3});
  shift.multiply(scale, out);
  // The scale runs first, then the shift: (1,1,1) * 2 = (2,2,2), plus (1,2,3) gives (3,4,5).
  expectVec({3, 4, 5}, out.transformPoint({1, 1, 1}), "other (scale) first, then this (shift)");
  Mat4 inPlace = scale;
  inPlace.multiplyInPlace(shift);
  // Here shift is the other matrix, so it runs first: (1,1,1) + (1,2,3) = (2,3,4), then doubled
  // gives (4,6,8).
  expectVec({4, 6, 8}, inPlace.transformPoint({1, 1, 1}), "shift first, then scale");

  Mat4 t;
  t.fromRows({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
  Mat4 t3 = t;
  t3.transpose3x3();
  expectVec({1, 4, 7}, t3.getRow(0), "transpose3x3");
  expectVec({10, 11, 12}, t3.getRow(3), "transpose3x3 keeps the translation");
  t.transpose();
  expectVec({1, 4, 7}, t.getRow(0), "transpose");
  // A full transpose moves the translation row into column 3. The zero at m[3][0] shows that
  // fromRows left column 3 empty.
  EXPECT_FLOAT_EQ(10.0f, t.m[0][3]);
  EXPECT_FLOAT_EQ(0.0f, t.m[3][0]);

  double d[16];
  out.toDouble(d);
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(out.m[i / 4][i % 4], d[i]);

  Mat4 axis(true);
  axis.rotateAboutAxis({1, 1, 1}, 2 * kPi / 3);
  // The same 120-degree cycle as the Mat3 test, now through the 4x4 form.
  expectVec({0, 1, 0}, axis.getRow(0), "Mat4 axis rotation");
  expectVec({1, 0, 0}, axis.getRow(2), "Mat4 axis rotation");
}

TEST(Quaternion, FromMatrixBranches) {
  const float h = std::sqrt(0.5f);
  Mat3 rx(true), rx180(true), ry180(true), rz180(true);
  rx.rotateX(kPi / 2);
  rx180.rotateX(kPi);
  ry180.rotateY(kPi);
  rz180.rotateZ(kPi);
  struct Case {
    const char* name;
    Mat3 m;
    D3DXQUATERNION expected;
  } cases[] = {
      {"identity", Mat3(true), {0, 0, 0, 1}},
      // (m21 - m12) / s with m12 = sin: the formula's own sign.
      {"X quarter, trace branch", rx, {-h, 0, 0, h}},
      {"X half, m00 largest", rx180, {1, 0, 0, 0}},
      {"Y half, m11 largest", ry180, {0, 1, 0, 0}},
      {"Z half, m22 largest", rz180, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    D3DXQUATERNION q(9, 9, 9, 9);
    quatFromMatrix(q, c.m);
    expectQuat(c.expected, q, c.name);
    Mat4 m4;
    m4.fromMat3(c.m, {5, 6, 7});
    q = D3DXQUATERNION(9, 9, 9, 9);
    quatFromMatrix(q, m4);
    expectQuat(c.expected, q, c.name);
  }

  const Mat3 id(true);
  D3DXQUATERNION q(9, 9, 9, 9);
  // A third argument of 2, or a null pointer, makes the raw-pointer form return false without
  // writing q.
  EXPECT_FALSE(quatFromMatrix(q, &id.m[0][0], 2));
  EXPECT_FALSE(quatFromMatrix(q, nullptr, 3));
  expectQuat({9, 9, 9, 9}, q, "bad kind or no matrix leaves the output");
}

TEST(Quaternion, SlerpPicksLinearOrSphericalBranch) {
  // Unit quaternions about X at a chosen dot product with the identity;
  // spherical halves use cos(theta/2) = sqrt((1 + c) / 2).
  const D3DXQUATERNION id(0, 0, 0, 1);
  // The w of each quaternion is its dot product with the identity; x is chosen so that the
  // quaternion stays unit length.
  const D3DXQUATERNION c95(std::sqrt(1 - 0.95f * 0.95f), 0, 0, 0.95f);
  const D3DXQUATERNION c70(std::sqrt(1 - 0.7f * 0.7f), 0, 0, 0.7f);
  const D3DXQUATERNION c70neg = c70 * -1.0f;
  struct Case {
    const char* name;
    D3DXQUATERNION q0, q1;
    float t;
    D3DXQUATERNION expected;
  } cases[] = {
      {"dot 0.95: linear, not renormalised", id, c95, 0.5f, {c95.x / 2, 0, 0, 0.975f}},
      {"dot 0.7: spherical", id, c70, 0.5f, {std::sqrt(0.15f), 0, 0, std::sqrt(0.85f)}},
      {"dot -0.7: negated, spherical", id, c70neg, 0.5f, {std::sqrt(0.15f), 0, 0, std::sqrt(0.85f)}},
      {"equal ends", c70, c70, 0.3f, c70},
      {"t = 0", id, c70, 0.0f, id},
      {"t = 1", id, c70, 1.0f, c70},
  };
  for (const Case& c : cases) {
    D3DXQUATERNION out;
    quatSlerp(out, c.q0, c.q1, c.t);
    expectQuat(c.expected, out, c.name);
  }
  D3DXQUATERNION aliased = id;
  // out and q0 are the same object here, so q0 must be fully read before out is written.
  quatSlerp(aliased, aliased, c70, 0.5f);
  expectQuat({std::sqrt(0.15f), 0, 0, std::sqrt(0.85f)}, aliased, "output may be q0");
}

TEST(MathTimer, MeasuresSecondsFromStartAndBetweenTicks) {
  MathTimer timer;
  timer.start();
  // start sets both startTime and last to the same moment.
  EXPECT_DOUBLE_EQ(timer.startTime, timer.last);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double sinceStart = timer.elapsed();
  EXPECT_GE(sinceStart, 0.019);
  EXPECT_LT(sinceStart, 10.0) << "seconds, not milliseconds";
  // elapsed also moves last forward to startTime plus the value it returned.
  EXPECT_DOUBLE_EQ(timer.startTime + sinceStart, timer.last);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // tick measures from that updated last and stores the gap in delta.
  EXPECT_GE(timer.tick(), 0.019) << "tick counts from the last elapsed()";
  EXPECT_GE(timer.delta, 0.019);
}
