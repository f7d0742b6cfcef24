/*
 * Provides float-array loops unrolled by four with a scalar tail, quaternion extraction from
 * row-major 3x3 or 4x4 storage, and a slerp. Also splits an axis rotation into turns about X, Y
 * and Z, which Mat3 and Mat4 apply through rotateAboutAxisBySequence.
 */
#include "game/core/MathUtils.h"

#include <cmath>

#include "game/core/Mat3.h"
#include "game/core/Mat4.h"

void arrayAdd(const float* a, const float* b, float* out, int n) {
  int i = 0;
  // Works in blocks of four, then a tail; for example, n = 9 handles indices 0-7 in two blocks and
  // index 8 alone.
  for (; i + 4 <= n; i += 4) {
    out[i] = a[i] + b[i];
    out[i + 1] = a[i + 1] + b[i + 1];
    out[i + 2] = a[i + 2] + b[i + 2];
    out[i + 3] = a[i + 3] + b[i + 3];
  }
  for (; i < n; ++i) out[i] = a[i] + b[i];
}

void arrayScale(float s, float* v, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    v[i] *= s;
    v[i + 1] *= s;
    v[i + 2] *= s;
    v[i + 3] *= s;
  }
  for (; i < n; ++i) v[i] *= s;
}

void arrayCopy(float* dst, const float* src, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] = src[i];
    dst[i + 1] = src[i + 1];
    dst[i + 2] = src[i + 2];
    dst[i + 3] = src[i + 3];
  }
  for (; i < n; ++i) dst[i] = src[i];
}

bool quatFromMatrix(D3DXQUATERNION& out, const float* matrix, int kind) {
  if (!matrix || (kind != 3 && kind != 4)) return false;
  // kind doubles as the row stride, so the fourth column of a 4x4 is skipped.
  const int stride = kind;
  auto at = [&](int r, int c) { return matrix[stride * r + c]; };
  const float m00 = at(0, 0), m11 = at(1, 1), m22 = at(2, 2);
  const float t = m00 + m11 + m22;
  // The trace branch is used while 1 + trace is positive. Otherwise the largest diagonal cell
  // chooses which component gets s / 4, which keeps s away from zero. For identity: t = 3, s = 4,
  // giving (0, 0, 0, 1).
  if (t + 1.0f > 1e-8f) {
    const float s = 2.0f * std::sqrt(t + 1.0f);
    out = D3DXQUATERNION((at(2, 1) - at(1, 2)) / s, (at(0, 2) - at(2, 0)) / s, (at(1, 0) - at(0, 1)) / s, s / 4.0f);
  } else if (m11 < m00 && m00 > m22) {
    const float s = 2.0f * std::sqrt(m00 + 1.0f - m11 - m22);
    out = D3DXQUATERNION(s / 4.0f, (at(1, 0) + at(0, 1)) / s, (at(2, 0) + at(0, 2)) / s, (at(2, 1) - at(1, 2)) / s);
  } else if (m11 > m22) {
    const float s = 2.0f * std::sqrt(m11 + 1.0f - m00 - m22);
    out = D3DXQUATERNION((at(1, 0) + at(0, 1)) / s, s / 4.0f, (at(2, 1) + at(1, 2)) / s, (at(0, 2) - at(2, 0)) / s);
  } else {
    const float s = 2.0f * std::sqrt(m22 + 1.0f - m00 - m11);
    out = D3DXQUATERNION((at(2, 0) + at(0, 2)) / s, (at(2, 1) + at(1, 2)) / s, s / 4.0f, (at(1, 0) - at(0, 1)) / s);
  }
  return true;
}

void quatFromMatrix(D3DXQUATERNION& out, const Mat3& m) { quatFromMatrix(out, &m.m[0][0], 3); }

void quatFromMatrix(D3DXQUATERNION& out, const Mat4& m) { quatFromMatrix(out, &m.m[0][0], 4); }

void quatSlerp(D3DXQUATERNION& out, const D3DXQUATERNION& q0, const D3DXQUATERNION& q1, float t) {
  // Only exactly equal inputs take this short-cut.
  if (q0 == q1) {
    out = q0;
    return;
  }
  D3DXQUATERNION end = q1;
  float c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
  // q and -q are the same rotation, so flipping end makes the blend take the shorter arc.
  if (c < 0.0f) {
    end = end * -1.0f;
    c = -c;
  }
  // These linear weights stay in use when c is within 0.1 of 1.
  float k0 = 1.0f - t, k1 = t;
  // Close rotations blend linearly; sin(theta) would be too small to divide by.
  if (1.0f - c > 0.1f) {
    const float theta = std::acos(c);
    const float sinTheta = std::sin(theta);
    k0 = std::sin((1.0f - t) * theta) / sinTheta;
    k1 = std::sin(t * theta) / sinTheta;
  }
  out = q0 * k0 + end * k1;
}

int axisRotationSequence(const Vector3& axis, float angle, int axes[5], float angles[5]) {
  enum { X = 0, Y = 1, Z = 2 };
  int n = 0;
  auto push = [&](int a, float v) {
    axes[n] = a;
    angles[n] = v;
    ++n;
  };
  // For example, axis (1, 0, 1) gives yaw = pi/4 and the turns Y(-pi/4), Z(angle), Y(pi/4).
  if (axis.y == 0.0f && axis.z != 0.0f) {
    // In the XZ plane: swing the axis onto Z, turn, swing back.
    const float yaw = std::atan2(axis.x, axis.z);
    push(Y, -yaw);
    push(Z, angle);
    push(Y, yaw);
  } else if (axis.y == 0.0f && axis.z == 0.0f) {
    // A pure X axis needs one turn, its sign taken from the axis direction; a zero axis pushes
    // nothing and the function returns 0.
    if (axis.x > 0.0f) push(X, angle);
    else if (axis.x < 0.0f) push(X, -angle);
  } else {
    // Tip the axis into the XY plane about X, then onto Y about Z.
    const float a = std::atan2(axis.z, axis.y);
    // b is the axis's angle out of the YZ plane. For example, axis (0, 1, 0) gives a = b = 0, so
    // only the Y turn carries the angle.
    const float b = std::atan2(axis.x, std::sqrt(axis.y * axis.y + axis.z * axis.z));
    push(X, -a);
    push(Z, b);
    push(Y, angle);
    push(Z, -b);
    push(X, a);
  }
  return n;
}
