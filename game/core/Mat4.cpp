/*
 * Implements a row-major 4x4 affine float matrix for row vectors, with rows 0-2 as the basis and
 * row 3 as the translation. Rotations turn column pairs across all four rows, so the translation
 * turns with the basis. Products compose with the argument applied first and build into a
 * temporary, so out may alias either operand.
 */
#include "game/core/Mat4.h"

#include <cmath>
#include <utility>

#include "game/core/Mat3.h"
#include "game/core/MathUtils.h"

Mat4::Mat4(bool identity) {
  for (auto& row : m)
    for (float& v : row) v = 0.0f;
  if (identity) m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void Mat4::setIdentity() { *this = Mat4(true); }

void Mat4::fromRows(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& translation) {
  const Vector3* rows[4] = {&a, &b, &c, &translation};
  for (int r = 0; r < 4; ++r) {
    m[r][0] = rows[r]->x;
    m[r][1] = rows[r]->y;
    m[r][2] = rows[r]->z;
    // Only row 3 gets 1 in the fourth column, so the result is affine whatever the inputs.
    m[r][3] = r == 3 ? 1.0f : 0.0f;
  }
}

void Mat4::fromMat3(const Mat3& rotation, const Vector3& translation) {
  fromRows(rotation.getRow(0), rotation.getRow(1), rotation.getRow(2), translation);
}

Vector3 Mat4::getRow(int i) const { return {m[i][0], m[i][1], m[i][2]}; }

void Mat4::copy(const Mat4& src) { *this = src; }

void Mat4::copyWithoutTranslation(const Mat4& src) {
  *this = src;
  // Column 3 is kept as copied, so an affine src keeps (0, 0, 0, 1) there.
  m[3][0] = m[3][1] = m[3][2] = 0.0f;
}

void Mat4::toDouble(double out[16]) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[4 * r + c] = m[r][c];
}

void Mat4::transpose3x3() {
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) std::swap(m[i][j], m[j][i]);
}

void Mat4::transpose() {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(m[i][j], m[j][i]);
}

Vector3 Mat4::transformPoint(const Vector3& v) const {
  // Treats the implied fourth component as 1, so row 3 is added and column 3 is ignored. For
  // example, identity with translation (5, 0, 0) maps (1, 2, 3) to (6, 2, 3).
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
          v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
}

void Mat4::translate(const Vector3& v) {
  // Only row 3 changes; v is added as given, not passed through the basis rows.
  m[3][0] += v.x;
  m[3][1] += v.y;
  m[3][2] += v.z;
}

// Turning all four rows also rotates the translation about the origin.
void Mat4::rotateX(float angle) { turnRowPairs(m, 1, 2, angle); }

void Mat4::rotateY(float angle) { turnRowPairs(m, 2, 0, angle); }

void Mat4::rotateZ(float angle) { turnRowPairs(m, 0, 1, angle); }

void Mat4::rotateAboutAxis(const Vector3& axis, float angle) { rotateAboutAxisBySequence(*this, axis, angle); }

void Mat4::multiply(const Mat4& other, Mat4& out) const {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = other.m[i][0] * m[0][j] + other.m[i][1] * m[1][j] + other.m[i][2] * m[2][j] +
                  other.m[i][3] * m[3][j];
  out = r;
}

void Mat4::multiplyInPlace(const Mat4& other) { multiply(other, *this); }
