#pragma once
// Numeric helpers beside Vector3: float arrays, quaternion extraction and
// slerp, and the axis-rotation sequence that Mat3 and Mat4 share.
// Quaternions are (x, y, z, w), w last.
#include <cmath>

#include "game/core/Vector3.h"

class Mat3;
class Mat4;

/// out[i] = a[i] + b[i] for n elements (out may be a or b).
void arrayAdd(const float* a, const float* b, float* out, int n);
/// v[i] = s * v[i] for n elements.
void arrayScale(float s, float* v, int n);
/// Copies n floats from src to dst.
void arrayCopy(float* dst, const float* src, int n);

// quatFromMatrix reads the matrix in the column-vector sense (x from m21 - m12),
// so for a D3DX-style row matrix it gives the conjugate of
// D3DXQuaternionRotationMatrix; the two are not interchangeable.

/// Quaternion of a rotation matrix given as row-major floats: kind 3 reads 9, kind 4 reads 16.
/// Any other kind, or a null matrix, leaves out unchanged and returns false.
bool quatFromMatrix(D3DXQUATERNION& out, const float* matrix, int kind);
/// Quaternion of the rotation in m.
void quatFromMatrix(D3DXQUATERNION& out, const Mat3& m);
/// Quaternion of the rotation in the upper 3x3 of m.
void quatFromMatrix(D3DXQUATERNION& out, const Mat4& m);
/// Spherical blend from q0 (t = 0) to q1 (t = 1) the short way; linear when they are close.
void quatSlerp(D3DXQUATERNION& out, const D3DXQUATERNION& q0, const D3DXQUATERNION& q1, float t);

/// Splits a rotation about axis into at most five rotations about X (0), Y (1) or Z (2),
/// to be applied in order; returns how many (0 for a zero axis).
int axisRotationSequence(const Vector3& axis, float angle, int axes[5], float angles[5]);

/// Turns the (a, b) pair of every row of a row-vector matrix by the angle: the right-handed
/// turn about the remaining axis (a, b = 1, 2 for x; 2, 0 for y; 0, 1 for z).
template <class Rows>
void turnRowPairs(Rows& rows, int a, int b, float angle) {
  if (angle == 0.0f) return;
  const float c = std::cos(angle), s = std::sin(angle);
  for (auto& row : rows) {
    const float ra = row[a], rb = row[b];
    row[a] = c * ra - s * rb;
    row[b] = c * rb + s * ra;
  }
}

/// A turn about any axis as the sequence of turns about x, y and z that axisRotationSequence gives.
template <class Matrix>
void rotateAboutAxisBySequence(Matrix& matrix, const Vector3& axis, float angle) {
  int axes[5];
  float angles[5];
  const int n = axisRotationSequence(axis, angle, axes, angles);
  for (int i = 0; i < n; ++i) {
    if (axes[i] == 0) matrix.rotateX(angles[i]);
    else if (axes[i] == 1) matrix.rotateY(angles[i]);
    else matrix.rotateZ(angles[i]);
  }
}
