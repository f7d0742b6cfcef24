// Expected values below are worked out by hand from the D3DX formulas
// (row vectors, translation in row 4), never by calling the code under test.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/d3dx_math.h"

namespace {

// Absolute tolerance used by all helper comparisons below.
constexpr float kEps = 1e-5f;
// sqrt(0.5) is the sine and cosine of 45 degrees, the components of a 90-degree rotation
// quaternion.
const float kHalfSqrt2 = std::sqrt(0.5f);

void expectVec(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, actual.z, kEps) << what;
}

void expectMat(const D3DXMATRIX& expected, const D3DXMATRIX& actual, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected(r, c), actual(r, c), kEps) << what << " at " << r << "," << c;
}

// q and -q are the same rotation, so either sign is accepted.
void expectSameRotation(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual, const char* what) {
  // Flips actual when its 4D dot product with expected is negative: expected (0,0,0,1) against
  // actual (0,0,0,-1) gives dot -1, so actual is negated and matches.
  const float sign = (expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w) < 0
                         ? -1.0f : 1.0f;
  EXPECT_NEAR(expected.x, sign * actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, sign * actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, sign * actual.z, kEps) << what;
  EXPECT_NEAR(expected.w, sign * actual.w, kEps) << what;
}

void expectQuat(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, actual.z, kEps) << what;
  EXPECT_NEAR(expected.w, actual.w, kEps) << what;
}

D3DXMATRIX identity() {
  D3DXMATRIX m;
  return *D3DXMatrixIdentity(&m);
}

// Rotation by x 90 degrees, then y 90 degrees: x -> -z, y -> x, z -> -y.
const D3DXMATRIX kXThenY(0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1);

}  // namespace

TEST(D3DXMatrix, MultiplyIsRowMajorAndAppliesLeftOperandFirst) {
  const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXMATRIX p;
  D3DXMatrixMultiply(&p, &a, &a);
  // Hand products: row 1 is 1*1+2*5+3*9+4*13 = 90 in column 0, row 4 is 13*1+14*5+15*9+16*13 =
  // 426.
  const float row1[4] = {90, 100, 110, 120}, row4[4] = {426, 484, 542, 600};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(row1[c], p(0, c));
    EXPECT_FLOAT_EQ(row4[c], p(3, c));
  }
  D3DXMATRIX aliased = a;
  // The result aliases both operands here, so the product must be built before any element of the
  // target is written.
  aliased *= aliased;
  EXPECT_EQ(p, aliased);

  D3DXMATRIX t, s;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  D3DXMatrixScaling(&s, 2, 3, 4);
  // Row 4 of t, (1,2,3,1), times s gives (2,6,12); s has a zero row 4 translation, so s * t keeps
  // t's (1,2,3).
  const D3DXMATRIX ts = t * s, st = s * t;
  expectVec({2, 6, 12}, {ts._41, ts._42, ts._43}, "translate then scale");
  expectVec({1, 2, 3}, {st._41, st._42, st._43}, "scale then translate");
}

TEST(D3DXMatrix, RotationsMoveAxesTheD3DXWay) {
  const float q = D3DX_PI / 2;
  D3DXMATRIX m;
  struct Case {
    const char* name;
    D3DXMATRIX matrix;
    D3DXVECTOR3 in, out;
  } cases[] = {
      {"X 90", *D3DXMatrixRotationX(&m, q), {0, 1, 0}, {0, 0, 1}},
      {"Y 90", *D3DXMatrixRotationY(&m, q), {0, 0, 1}, {1, 0, 0}},
      {"Z 90", *D3DXMatrixRotationZ(&m, q), {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 r;
    D3DXVec3TransformNormal(&r, &c.in, &c.matrix);
    expectVec(c.out, r, c.name);
  }

  D3DXMATRIX rz, axis;
  const D3DXVECTOR3 longZ(0, 0, 2);
  // The axis has length 2; a result equal to plain RotationZ shows it is normalised first.
  D3DXMatrixRotationAxis(&axis, &longZ, q);
  expectMat(*D3DXMatrixRotationZ(&rz, q), axis, "axis is normalised");

  // 120 degrees about (1,1,1) cycles the axes x -> y -> z -> x.
  const D3DXVECTOR3 diag(1, 1, 1);
  // Expected row 0 is (0,1,0): with row vectors, x maps to y.
  D3DXMatrixRotationAxis(&axis, &diag, 2 * D3DX_PI / 3);
  expectMat(D3DXMATRIX(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1), axis, "diagonal axis");

  // Yaw 90 and pitch 90 give kXThenY, showing pitch about x is applied before yaw about y.
  D3DXMatrixRotationYawPitchRoll(&m, q, q, 0);
  expectMat(kXThenY, m, "yaw and pitch: pitch first");
  D3DXMatrixRotationYawPitchRoll(&m, 0, 0, q);
  expectMat(*D3DXMatrixRotationZ(&rz, q), m, "roll alone");
}

TEST(D3DXMatrix, TransformsPointsDirectionsAndDivideByW) {
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 5, 5, 5);
  const D3DXVECTOR3 v(1, 2, 3);
  D3DXVECTOR3 r;
  // TransformCoord treats v as (1,2,3,1) and picks up row 4; TransformNormal uses w = 0 and
  // ignores it.
  expectVec({6, 7, 8}, *D3DXVec3TransformCoord(&r, &v, &t), "point is translated");
  expectVec({1, 2, 3}, *D3DXVec3TransformNormal(&r, &v, &t), "direction is not");

  D3DXMATRIX half = identity();
  // With _44 = 2 the result has w = 2, so (2,4,6) is divided down to (1,2,3).
  half._44 = 2;
  const D3DXVECTOR3 p(2, 4, 6);
  expectVec({1, 2, 3}, *D3DXVec3TransformCoord(&r, &p, &half), "divide by w");
  D3DXVECTOR4 r4;
  D3DXVec3Transform(&r4, &p, &half);
  // Vec3Transform returns the 4D result without dividing, so w stays 2.
  EXPECT_FLOAT_EQ(2.0f, r4.w);

  // A point sent to infinity stays finite instead of becoming NaN.
  D3DXMATRIX zeroW = identity();
  // w becomes 0 here, so the divide in TransformCoord has no finite quotient; only finiteness is
  // checked.
  zeroW._44 = 0;
  D3DXVec3TransformCoord(&r, &p, &zeroW);
  EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
}

TEST(D3DXMatrix, DeterminantAndInverse) {
  struct Case {
    const char* name;
    D3DXMATRIX m;
    float det;
  } dets[] = {
      {"diagonal", D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5), 120},
      {"row swap", D3DXMATRIX(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
      {"2x2 block", D3DXMATRIX(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -2},
      {"singular", D3DXMATRIX(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), 0},
  };
  for (const Case& c : dets) EXPECT_NEAR(c.det, D3DXMatrixDeterminant(&c.m), kEps) << c.name;

  D3DXMATRIX inv, t;
  float det = 0;
  // The block [[1,2],[3,4]] has determinant -2, so its inverse is [[4,-2],[-3,1]] / -2 =
  // [[-2,1],[1.5,-0.5]].
  ASSERT_NE(nullptr, D3DXMatrixInverse(&inv, &det, &dets[2].m));
  EXPECT_NEAR(-2.0f, det, kEps);
  expectMat(D3DXMATRIX(-2, 1, 0, 0, 1.5f, -0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), inv, "2x2 block inverse");

  D3DXMatrixTranslation(&t, 1, 2, 3);
  D3DXMATRIX back;
  D3DXMatrixTranslation(&back, -1, -2, -3);
  // The determinant pointer may be null.
  ASSERT_NE(nullptr, D3DXMatrixInverse(&inv, nullptr, &t));
  expectMat(back, inv, "translation inverse");

  // Singular: refused, and the output is left alone.
  D3DXMATRIX untouched = t;
  EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &det, &dets[3].m));
  EXPECT_EQ(t, untouched);
}

TEST(D3DXMatrix, ViewAndProjectionBuilders) {
  D3DXMATRIX m;
  const D3DXVECTOR3 up(0, 1, 0), origin(0, 0, 0);
  struct View {
    const char* name;
    bool rh;
    D3DXVECTOR3 eye, at;
    D3DXMATRIX expected;
  } views[] = {
      {"RH forward +z", true, {0, 0, 0}, {0, 0, 1}, D3DXMATRIX(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1)},
      {"RH offset eye", true, {1, 2, 3}, {1, 2, 4}, D3DXMATRIX(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, -2, 3, 1)},
      {"RH towards origin", true, {0, 0, 5}, origin, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1)},
      {"LH towards origin", false, {0, 0, -5}, origin, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)},
  };
  // RH forward +z: z axis = eye - at = (0,0,-1) and x axis = up x z = (-1,0,0), giving the
  // mirrored first and third rows.
  for (const View& v : views) {
    if (v.rh) D3DXMatrixLookAtRH(&m, &v.eye, &v.at, &up);
    else D3DXMatrixLookAtLH(&m, &v.eye, &v.at, &up);
    expectMat(v.expected, m, v.name);
  }

  // cot(30 degrees) = sqrt(3), the y and x scale for a 60-degree field of view with aspect 1.
  const float s3 = std::sqrt(3.0f);
  struct Proj {
    const char* name;
    D3DXMATRIX actual, expected;
  } projs[] = {
      {"fov RH 90", *D3DXMatrixPerspectiveFovRH(&m, D3DX_PI / 2, 2, 1, 11),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.1f, -1, 0, 0, -1.1f, 0)},
      {"fov LH 90", *D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 2, 2, 1, 11),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0)},
      {"fov RH 60", *D3DXMatrixPerspectiveFovRH(&m, D3DX_PI / 3, 1, 1, 11),
       D3DXMATRIX(s3, 0, 0, 0, 0, s3, 0, 0, 0, 0, -1.1f, -1, 0, 0, -1.1f, 0)},
      {"ortho RH", *D3DXMatrixOrthoRH(&m, 4, 2, 0, 10),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1)},
      {"ortho LH", *D3DXMatrixOrthoLH(&m, 4, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1)},
      {"ortho RH near 1", *D3DXMatrixOrthoRH(&m, 4, 2, 1, 3),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, -0.5f, 1)},
      {"off-centre LH, screen pixels", *D3DXMatrixOrthoOffCenterLH(&m, 0, 800, 600, 0, 0, 1),
       D3DXMATRIX(0.0025f, 0, 0, 0, 0, -1.0f / 300, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1)},
      {"off-centre RH", *D3DXMatrixOrthoOffCenterRH(&m, -1, 3, -2, 2, 0, 4),
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.25f, 0, -0.5f, 0, 0, 1)},
  };
  // fov RH 90: z entries are 11/(1-11) = -1.1 and 1*11/(1-11) = -1.1; off-centre LH screen:
  // 2/(800-0) = 0.0025, 2/(0-600) = -1/300, offsets -800/800 = -1 and 600/600 = 1.
  for (const Proj& p : projs) expectMat(p.expected, p.actual, p.name);

  // RH: the near plane lands on depth 0 and the far plane on depth 1.
  D3DXMatrixPerspectiveFovRH(&m, D3DX_PI / 2, 2, 1, 11);
  // Near point: z' = -1*-1.1 - 1.1 = 0 with w' = 1; far point: z' = 12.1 - 1.1 = 11 with w' = 11,
  // so depth 1.
  const D3DXVECTOR3 nearPt(0, 0, -1), farPt(0, 0, -11);
  D3DXVECTOR3 r;
  EXPECT_NEAR(0.0f, D3DXVec3TransformCoord(&r, &nearPt, &m)->z, kEps);
  EXPECT_NEAR(1.0f, D3DXVec3TransformCoord(&r, &farPt, &m)->z, kEps);
}

TEST(D3DXMatrix, DecomposeAndAffineTransformation) {
  D3DXMATRIX s, rz, t;
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
  D3DXMatrixTranslation(&t, 5, 6, 7);
  // Row vectors: scale first, then the 90-degree turn, then the move.
  const D3DXMATRIX srt = s * rz * t;
  D3DXVECTOR3 scale, trans;
  D3DXQUATERNION rot;
  ASSERT_TRUE(D3DXMatrixDecompose(&scale, &rot, &trans, &srt));
  expectVec({2, 3, 4}, scale, "scale");
  expectVec({5, 6, 7}, trans, "translation");
  expectSameRotation({0, 0, kHalfSqrt2, kHalfSqrt2}, rot, "rotation");

  D3DXMatrixScaling(&s, -1, 1, 1);
  // Its determinant is negative; the expected result puts the sign on the x scale with an identity
  // rotation.
  ASSERT_TRUE(D3DXMatrixDecompose(&scale, &rot, &trans, &s));
  expectVec({-1, 1, 1}, scale, "mirror is carried by the scale");
  expectSameRotation({0, 0, 0, 1}, rot, "mirror rotation");

  // A zero scale on y leaves no rotation to recover, so decomposition fails.
  D3DXMatrixScaling(&s, 1, 0, 1);
  EXPECT_FALSE(D3DXMatrixDecompose(&scale, &rot, &trans, &s));

  // Scale 2, turn 90 degrees about z around (1,0,0), then move up 5: (1,0,0) -> (2,0,0) -> (1,1,0) -> (1,1,5).
  const D3DXVECTOR3 centre(1, 0, 0), move(0, 0, 5), p(1, 0, 0);
  const D3DXQUATERNION z90(0, 0, kHalfSqrt2, kHalfSqrt2);
  D3DXMATRIX a;
  // The centre applies only to the rotation; the scale of 2 is about the origin, as the steps in
  // the comment above show.
  D3DXMatrixAffineTransformation(&a, 2, &centre, &z90, &move);
  D3DXVECTOR3 r;
  expectVec({1, 1, 5}, *D3DXVec3TransformCoord(&r, &p, &a), "affine");
  // Null centre, rotation and translation leave only the uniform scale.
  D3DXMatrixAffineTransformation(&a, 3, nullptr, nullptr, nullptr);
  D3DXMatrixScaling(&s, 3, 3, 3);
  expectMat(s, a, "affine with null parts");
}

TEST(D3DXQuaternion, ProductAppliesLeftOperandFirst) {
  const float h = kHalfSqrt2;
  const D3DXQUATERNION id(0, 0, 0, 1), x90(h, 0, 0, h), y90(0, h, 0, h);
  struct Case {
    const char* name;
    D3DXQUATERNION a, b, expected;
  } cases[] = {
      {"identity first", id, x90, x90},
      {"identity second", y90, id, y90},
      {"x then y", x90, y90, {0.5f, 0.5f, -0.5f, 0.5f}},
      {"y then x", y90, x90, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  // Expected values are the Hamilton product b * a: for x90, y90 the vector part is h*(h,0,0) +
  // h*(0,h,0) + (0,h,0) x (h,0,0) = (0.5,0.5,-0.5), and w = 0.5.
  for (const Case& c : cases) {
    D3DXQUATERNION r;
    expectQuat(c.expected, *D3DXQuaternionMultiply(&r, &c.a, &c.b), c.name);
    expectQuat(c.expected, c.a * c.b, c.name);
  }

  D3DXMATRIX m;
  const D3DXQUATERNION xy(0.5f, 0.5f, -0.5f, 0.5f);
  // Matching kXThenY ties the quaternion order to the matrix order.
  expectMat(kXThenY, *D3DXMatrixRotationQuaternion(&m, &xy), "product as a matrix");

  D3DXQUATERNION ypr;
  D3DXQuaternionRotationYawPitchRoll(&ypr, D3DX_PI / 2, D3DX_PI / 2, 0);
  expectSameRotation(xy, ypr, "yaw-pitch-roll quaternion");
}

TEST(D3DXQuaternion, AxisMatrixAndBack) {
  const float h = kHalfSqrt2;
  D3DXQUATERNION q;
  const D3DXVECTOR3 z(0, 0, 3);
  // The axis has length 3; an unnormalised axis would scale the x, y and z parts.
  expectQuat({0, 0, h, h}, *D3DXQuaternionRotationAxis(&q, &z, D3DX_PI / 2), "axis is normalised");

  D3DXMATRIX m;
  struct Case {
    const char* name;
    D3DXMATRIX m;
    D3DXQUATERNION expected;
  } cases[] = {
      {"identity", identity(), {0, 0, 0, 1}},
      {"x 180", *D3DXMatrixRotationX(&m, D3DX_PI), {1, 0, 0, 0}},
      {"y 180", *D3DXMatrixRotationY(&m, D3DX_PI), {0, 1, 0, 0}},
      {"z 180", *D3DXMatrixRotationZ(&m, D3DX_PI), {0, 0, 1, 0}},
      {"z 90", *D3DXMatrixRotationZ(&m, D3DX_PI / 2), {0, 0, h, h}},
      {"x then y (zero trace)", kXThenY, {0.5f, 0.5f, -0.5f, 0.5f}},
  };
  // The 180-degree cases have trace -1 and kXThenY has trace 0, so conversion has to take its
  // branches for a non-positive trace.
  for (const Case& c : cases) expectSameRotation(c.expected, *D3DXQuaternionRotationMatrix(&q, &c.m), c.name);

  D3DXQUATERNION inv;
  const D3DXQUATERNION twice(0, 0, 2, 0);
  // Conjugate over length squared: (0,0,-2,0) / 4 = (0,0,-0.5,0).
  expectQuat({0, 0, -0.5f, 0}, *D3DXQuaternionInverse(&inv, &twice), "inverse divides by length squared");
  const D3DXQUATERNION zero(0, 0, 0, 0);
  // A zero quaternion comes back as zero rather than a division by zero.
  expectQuat(zero, *D3DXQuaternionInverse(&inv, &zero), "zero has no inverse");
  expectQuat(zero, *D3DXQuaternionNormalize(&inv, &zero), "zero normalises to zero");

  D3DXVECTOR3 axis;
  float angle = 0;
  const D3DXQUATERNION z90(0, 0, h, h);
  // angle = 2 * acos(h) = 2 * 45 degrees.
  D3DXQuaternionToAxisAngle(&z90, &axis, &angle);
  EXPECT_NEAR(D3DX_PI / 2, angle, kEps);
  EXPECT_GT(axis.z, 0.0f);
}

TEST(D3DXQuaternion, SlerpTakesTheShortWay) {
  const float h = kHalfSqrt2;
  // negZ90 is the same rotation as z90 with the opposite sign.
  const D3DXQUATERNION id(0, 0, 0, 1), z90(0, 0, h, h), negZ90(0, 0, -h, -h);
  // Half of 45 degrees, pi / 8, is the half-angle a quaternion stores.
  const D3DXQUATERNION z45(0, 0, std::sin(D3DX_PI / 8), std::cos(D3DX_PI / 8));
  struct Case {
    const char* name;
    D3DXQUATERNION a, b;
    float t;
    D3DXQUATERNION expected;
  } cases[] = {
      {"start", id, z90, 0, id},
      {"end", id, z90, 1, z90},
      {"half", id, z90, 0.5f, z45},
      {"negated end goes the short way", id, negZ90, 0.5f, z45},
      {"equal ends", z90, z90, 0.3f, z90},
  };
  // With negZ90, dot(id, b) = -h is negative, so b is negated before interpolating and the half
  // point is z45 with positive w; equal ends have a zero angle between them.
  for (const Case& c : cases) {
    D3DXQUATERNION r;
    expectQuat(c.expected, *D3DXQuaternionSlerp(&r, &c.a, &c.b, c.t), c.name);
  }
}

TEST(D3DXVector, CrossNormalizeAndCurves) {
  struct Cross {
    D3DXVECTOR3 a, b, expected;
  } crosses[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
  };
  // (1,2,3) x (4,5,6) = (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
  for (const Cross& c : crosses) {
    D3DXVECTOR3 r;
    expectVec(c.expected, *D3DXVec3Cross(&r, &c.a, &c.b), "cross");
  }

  D3DXVECTOR3 r;
  const D3DXVECTOR3 zero(0, 0, 0), v(3, 0, 4);
  // A zero vector normalises to zero rather than to NaN.
  expectVec(zero, *D3DXVec3Normalize(&r, &zero), "zero normalises to zero");
  expectVec({0.6f, 0, 0.8f}, *D3DXVec3Normalize(&r, &v), "3-4-5");
  EXPECT_FLOAT_EQ(5.0f, D3DXVec3Length(&v));

  // Per-component control points: x = 0,0,1,1 and y = 0,1,0,0.
  const D3DXVECTOR3 p0(0, 0, 0), p1(0, 1, 1), p2(1, 0, 2), p3(1, 0, 3);
  struct Curve {
    float s;
    D3DXVECTOR3 expected;
  } curve[] = {
      {0.0f, p1},
      {1.0f, p2},
      {0.5f, {0.5f, 0.5625f, 1.5f}},
      {0.25f, {0.203125f, 0.8671875f, 1.25f}},
  };
  // At s = 0.5, y = 0.5*(2 + (-5)*0.25 + 3*0.125) = 0.5625; z is linear in its points, so it
  // equals 1 + s.
  for (const Curve& c : curve) expectVec(c.expected, *D3DXVec3CatmullRom(&r, &p0, &p1, &p2, &p3, c.s), "catmull-rom");

  const D3DXVECTOR3 a(0, 0, 0), ta(1, 0, 0), b(1, 0, 0), tb(0, 0, 0);
  // Hermite weights at 0.5 are 0.5 for b and 0.125 for ta, so x = 0.5 + 0.125 = 0.625.
  expectVec({0.625f, 0, 0}, *D3DXVec3Hermite(&r, &a, &ta, &b, &tb, 0.5f), "hermite");
  expectVec(b, *D3DXVec3Hermite(&r, &a, &ta, &b, &tb, 1.0f), "hermite end");
}

TEST(D3DXPlane, BuildIntersectAndTransform) {
  const D3DXVECTOR3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), five(0, 0, 5);
  D3DXPLANE p;
  // Normal is (x - o) x (y - o) = (0,0,1), and d = 0 because the plane holds the origin.
  D3DXPlaneFromPoints(&p, &o, &x, &y);
  EXPECT_NEAR(1.0f, p.c, kEps);
  EXPECT_NEAR(0.0f, p.d, kEps);

  D3DXPlaneFromPointNormal(&p, &five, &z);
  // d = -dot(normal, point) = -5, so the plane is z = 5.
  EXPECT_FLOAT_EQ(-5.0f, p.d);
  const D3DXVECTOR3 above(1, 1, 7);
  // dot coord = 7 - 5 = 2, the signed distance above the plane.
  EXPECT_FLOAT_EQ(2.0f, D3DXPlaneDotCoord(&p, &above));

  D3DXVECTOR3 hit;
  const D3DXVECTOR3 top(0, 0, 10), side(1, 0, 0);
  ASSERT_NE(nullptr, D3DXPlaneIntersectLine(&hit, &p, &o, &top));
  expectVec(five, hit, "line crosses z = 5");
  // The segment along x is parallel to the plane, so there is no intersection and null is
  // returned.
  EXPECT_EQ(nullptr, D3DXPlaneIntersectLine(&hit, &p, &o, &side));

  const D3DXPLANE unnorm(0, 0, 2, 4);
  // Divided by the normal's length 2: (0,0,1,2).
  D3DXPlaneNormalize(&p, &unnorm);
  EXPECT_FLOAT_EQ(1.0f, p.c);
  EXPECT_FLOAT_EQ(2.0f, p.d);

  // Moving the plane z = 5 up by 3 takes the inverse transpose of the move.
  D3DXMATRIX invT;
  D3DXMatrixTranslation(&invT, 0, 0, -3);
  D3DXMatrixTranspose(&invT, &invT);
  const D3DXPLANE zFive(0, 0, 1, -5);
  // The transposed matrix has -3 in row 2, column 3, so d' = 1*(-3) + (-5) = -8, the plane z = 8.
  D3DXPlaneTransform(&p, &zFive, &invT);
  EXPECT_FLOAT_EQ(1.0f, p.c);
  EXPECT_FLOAT_EQ(-8.0f, p.d);
}

TEST(D3DXColor, PacksAndClamps) {
  const D3DXCOLOR c(0x80FF4000u);
  // Top byte 0x80 is alpha: 128 / 255.
  EXPECT_FLOAT_EQ(128.0f / 255, c.a);
  EXPECT_FLOAT_EQ(1.0f, c.r);
  EXPECT_FLOAT_EQ(64.0f / 255, c.g);
  EXPECT_FLOAT_EQ(0.0f, c.b);
  EXPECT_EQ(0x80FF4000u, c.toARGB());
  // Red clamps to 0xFF, green to 0, alpha 1 to 0xFF, and blue 0.5 * 255 = 127.5 must round up to
  // 0x80.
  EXPECT_EQ(0xFFFF0080u, D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f).toARGB());

  D3DXCOLOR mid;
  const D3DXCOLOR black(0, 0, 0, 0), white(1, 1, 1, 1);
  // 0 + 0.25 * (1 - 0) = 0.25 in every channel.
  D3DXColorLerp(&mid, &black, &white, 0.25f);
  EXPECT_FLOAT_EQ(0.25f, mid.g);
}
