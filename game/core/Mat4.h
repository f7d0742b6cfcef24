#pragma once
// 4x4 float matrix, row-major: rows 0-2 the basis, row 3 the translation,
// fourth column (0, 0, 0, 1) for affine matrices. Vectors are rows multiplied
// on the left. Angles in radians.
#include "game/core/Vector3.h"

class Mat3;

class Mat4 {
 public:
  /// Zero matrix, or the identity when identity is true.
  explicit Mat4(bool identity = false);

  /// Sets the identity.
  void setIdentity();
  /// Rows 0-2 from a, b, c, row 3 from translation; fourth column (0, 0, 0, 1).
  void fromRows(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& translation);
  /// Rows 0-2 from rotation's rows, row 3 from translation; fourth column (0, 0, 0, 1).
  void fromMat3(const Mat3& rotation, const Vector3& translation);
  /// The first three values of row i (0..3).
  Vector3 getRow(int i) const;
  /// Becomes a copy of src.
  void copy(const Mat4& src);
  /// Becomes a copy of src with the translation (row 3's first three values) set to 0.
  void copyWithoutTranslation(const Mat4& src);
  /// Sixteen doubles in the same order.
  void toDouble(double out[16]) const;

  /// Transposes the upper-left 3x3 in place.
  void transpose3x3();
  /// Transposes all sixteen cells in place.
  void transpose();
  /// v * upper 3x3 + row 3.
  Vector3 transformPoint(const Vector3& v) const;
  /// Adds v to the translation row.
  void translate(const Vector3& v);

  /// Post-multiplies all four rows by the rotation about X (the D3DX sense).
  void rotateX(float angle);
  /// Post-multiplies all four rows by the rotation about Y (the D3DX sense).
  void rotateY(float angle);
  /// Post-multiplies all four rows by the rotation about Z (the D3DX sense).
  void rotateZ(float angle);
  /// Post-multiplies by the rotation about an arbitrary axis; a zero axis does nothing.
  void rotateAboutAxis(const Vector3& axis, float angle);

  /// out = other * this (other applied first); out may be this or other.
  void multiply(const Mat4& other, Mat4& out) const;
  /// this = other * this.
  void multiplyInPlace(const Mat4& other);

  float m[4][4];  ///< Cells, m[row][column].
};
