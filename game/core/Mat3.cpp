/*
 * Implements a row-major 3x3 float matrix for row vectors. Products compose with the argument
 * applied first, and the rotations post-multiply by turning column pairs of every row through the
 * MathUtils helpers. Transpose, inverse and product build into a temporary Mat3 before assigning,
 * so the output may alias this. Add and scale treat the cells as nine contiguous floats.
 */
#include "game/core/Mat3.h"

#include <cmath>

#include "game/core/MathUtils.h"

Mat3::Mat3(bool identity) {
  if (identity) setIdentity();
  else setZero();
}

void Mat3::setIdentity() {
  setZero();
  m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void Mat3::setZero() {
  for (auto& row : m)
    for (float& v : row) v = 0.0f;
}

void Mat3::fromRows(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3* rows[3] = {&a, &b, &c};
  for (int r = 0; r < 3; ++r) {
    m[r][0] = rows[r]->x;
    m[r][1] = rows[r]->y;
    m[r][2] = rows[r]->z;
  }
}

Vector3 Mat3::getRow(int i) const { return {m[i][0], m[i][1], m[i][2]}; }

void Mat3::skew(const Vector3& v) {
  // Row r is v crossed with the r-th unit vector. For example, v = (1, 2, 3) gives row 0 = (0, 3,
  // -2) = v x (1, 0, 0), so u times this matrix sums to v x u.
  fromRows({0.0f, v.z, -v.y}, {-v.z, 0.0f, v.x}, {v.y, -v.x, 0.0f});
}

float Mat3::determinant() const {
  // Cofactor expansion along row 0.
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void Mat3::transpose() { transposeInto(*this); }

void Mat3::transposeInto(Mat3& out) const {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
  out = r;
}

bool Mat3::invert() { return inverseInto(*this); }

bool Mat3::inverseInto(Mat3& out) const {
  const float det = determinant();
  // Only an exact zero is rejected; a nearly singular matrix still inverts, giving very large
  // cells.
  if (det == 0.0f) return false;
  const float inv = 1.0f / det;
  Mat3 r;
  // Adjugate (transposed cofactors) over the determinant.
  r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
  r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
  r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
  r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
  r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
  r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
  r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
  out = r;
  return true;
}

void Mat3::add(const Mat3& other) { arrayAdd(&m[0][0], &other.m[0][0], &m[0][0], 9); }

void Mat3::scale(float s) { arrayScale(s, &m[0][0], 9); }

void Mat3::scaleFrom(const Mat3& src, float s) {
  *this = src;
  scale(s);
}

void Mat3::scaleInto(float s, Mat3& out) const { out.scaleFrom(*this, s); }

void Mat3::normalizeRows() {
  for (int r = 0; r < 3; ++r) {
    // Each row is scaled on its own, so the rows are not made orthogonal to each other.
    Vector3 row = getRow(r);
    row.normalizeInPlace();
    m[r][0] = row.x;
    m[r][1] = row.y;
    m[r][2] = row.z;
  }
}

void Mat3::multiply(const Mat3& other, Mat3& out) const {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = other.m[i][0] * m[0][j] + other.m[i][1] * m[1][j] + other.m[i][2] * m[2][j];
  out = r;
}

void Mat3::multiplyInPlace(const Mat3& other) { multiply(other, *this); }

Vector3 Mat3::transform(const Vector3& v) const {
  // Sums v's components times the rows; for example, v = (1, 0, 0) returns row 0.
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
          v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

Vector3 Mat3::transformTransposed(const Vector3& v) const {
  // Dot products of v with each row, which is the same as transform on the transposed matrix.
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Columns 1 and 2 of every row turn by the angle; a zero angle leaves the matrix unchanged.
void Mat3::rotateX(float angle) { turnRowPairs(m, 1, 2, angle); }

void Mat3::rotateY(float angle) { turnRowPairs(m, 2, 0, angle); }

void Mat3::rotateZ(float angle) { turnRowPairs(m, 0, 1, angle); }

void Mat3::rotateAboutAxis(const Vector3& axis, float angle) { rotateAboutAxisBySequence(*this, axis, angle); }

// Uses a stride of four per row, with the fourth slot zeroed.
void Mat3::toDouble3x4(double out[12]) const {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[4 * r + c] = m[r][c];
    out[4 * r + 3] = 0.0;
  }
}

void Mat3::toFloat3x4(float out[12]) const {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[4 * r + c] = m[r][c];
    out[4 * r + 3] = 0.0f;
  }
}
