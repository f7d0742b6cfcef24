#pragma once
// 3x3 float matrix, row-major, rows are the basis vectors; vectors are rows
// multiplied on the left (v' = v * M). Angles in radians.
#include "game/core/Vector3.h"

class Mat3 {
 public:
  /// Zero matrix, or the identity when identity is true.
  explicit Mat3(bool identity = false);

  /// Sets the identity.
  void setIdentity();
  /// Sets every cell to 0.
  void setZero();
  /// Rows from three vectors (a becomes row 0).
  void fromRows(const Vector3& a, const Vector3& b, const Vector3& c);
  /// Row i (0..2) as a vector.
  Vector3 getRow(int i) const;
  /// The cross-product matrix of v: u * skew(v) = v x u.
  void skew(const Vector3& v);

  /// Determinant.
  float determinant() const;
  /// Transposes in place.
  void transpose();
  /// Writes the transpose to out.
  void transposeInto(Mat3& out) const;
  /// Inverts in place; false (and no change) when the determinant is exactly 0.
  bool invert();
  /// Writes the inverse to out; false (and out unchanged) when the determinant is exactly 0.
  bool inverseInto(Mat3& out) const;

  /// Adds other cell by cell.
  void add(const Mat3& other);
  /// Multiplies every cell by s.
  void scale(float s);
  /// Becomes src with every cell multiplied by s.
  void scaleFrom(const Mat3& src, float s);
  /// Writes this with every cell multiplied by s to out.
  void scaleInto(float s, Mat3& out) const;
  /// Scales each row to unit length; a zero row stays zero.
  void normalizeRows();

  /// out = other * this (other applied first); out may be this or other.
  void multiply(const Mat3& other, Mat3& out) const;
  /// this = other * this.
  void multiplyInPlace(const Mat3& other);
  /// v * M.
  Vector3 transform(const Vector3& v) const;
  /// M * v (v as a column).
  Vector3 transformTransposed(const Vector3& v) const;

  /// Post-multiplies by the rotation about X (the D3DX sense).
  void rotateX(float angle);
  /// Post-multiplies by the rotation about Y (the D3DX sense).
  void rotateY(float angle);
  /// Post-multiplies by the rotation about Z (the D3DX sense).
  void rotateZ(float angle);
  /// Post-multiplies by the rotation about an arbitrary axis, composed from axis rotations; a zero axis does nothing.
  void rotateAboutAxis(const Vector3& axis, float angle);

  /// Twelve doubles: three rows of (m[r][0], m[r][1], m[r][2], 0).
  void toDouble3x4(double out[12]) const;
  /// Twelve floats: three rows of (m[r][0], m[r][1], m[r][2], 0).
  void toFloat3x4(float out[12]) const;

  float m[3][3];  ///< Cells, m[row][column]; index 3 * row + column in memory.
};
