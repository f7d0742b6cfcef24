/*
 * Implements the out-of-line math of Vector3: cross product, D3DX point transform, lengths and
 * distances (3D, ground plane, per-axis sums), point-to-line distance, turns about X and Y, and
 * normalisation. The methods build on each other: length on lengthSq, distance on the subtraction
 * operator, and normalize and normalizeInPlace both end in normalizeReturningLength, which divides
 * only by a positive length.
 */
#include "game/core/Vector3.h"

#include <cmath>

void Vector3::create(float x_, float y_, float z_) {
  x = x_;
  y = y_;
  z = z_;
}

void Vector3::cross(const Vector3& other, Vector3& out) const {
  // Through a temporary so out may be this or other.
  const Vector3 r(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
  out = r;
}

void Vector3::transformCoord(Vector3& out, const D3DXMATRIX& m) const { D3DXVec3TransformCoord(&out, this, &m); }

float Vector3::length() const { return std::sqrt(lengthSq()); }

float Vector3::lengthSq() const { return x * x + y * y + z * z; }

float Vector3::distance(const Vector3& other) const { return (other - *this).length(); }

float Vector3::distanceXZ(const Vector3& other) const {
  const float dx = other.x - x, dz = other.z - z;
  return std::sqrt(dx * dx + dz * dz);
}

float Vector3::manhattanDistance(const Vector3& other) const { return vec3ManhattanDistance(*this, other); }

void Vector3::normalize() { normalizeInPlace(); }

float Vector3::distanceToLine(const Vector3& a, const Vector3& b) const {
  const Vector3 ab = b - a;
  Vector3 c;
  (*this - a).cross(ab, c);
  // |(p - a) x ab| is the area of the parallelogram on ab, and dividing by the base |ab| leaves
  // its height; for p = (0, 1, 0), a = (0, 0, 0), b = (2, 0, 0) the cross product is (0, 0, -2),
  // giving 2 / 2 = 1.
  return c.length() / ab.length();
}

void Vector3::rotateX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Both new values are computed before either is stored, so z' uses the old y; with angle pi/2 (c
  // = 0, s = 1), (0, 1, 0) becomes (0, 0, -1).
  const float ny = c * y + s * z, nz = c * z - s * y;
  y = ny;
  z = nz;
}

void Vector3::rotateY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // As in rotateX, z' is taken from the old x; with angle pi/2, (1, 0, 0) becomes (0, 0, 1).
  const float nx = c * x - s * z, nz = c * z + s * x;
  x = nx;
  z = nz;
}

void Vector3::normalizedCopy(Vector3& out) const {
  const float len = length();
  // A NaN length also fails the test, so out is then the zero vector rather than a division
  // result.
  out = len > 0.0f ? *this / len : Vector3(0.0f, 0.0f, 0.0f);
}

void Vector3::normalizeInPlace() { normalizeReturningLength(); }

float Vector3::normalizeReturningLength() {
  const float len = length();
  if (len > 0.0f) *this /= len;
  return len;
}

float vec3DistanceSq(const Vector3& a, const Vector3& b) { return (b - a).lengthSq(); }

float vec3ManhattanDistance(const Vector3& a, const Vector3& b) {
  return std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(b.z - a.z);
}

float vec3ManhattanDistanceXZ(const Vector3& a, const Vector3& b) {
  return std::fabs(b.x - a.x) + std::fabs(b.z - a.z);
}
