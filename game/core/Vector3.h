#pragma once
// The game's three-float point and direction type. It derives from the D3DX
// vector with nothing added, so a Vector3* is a D3DXVECTOR3* and every D3DX
// routine takes a Vector3 without a copy; the operators below return Vector3
// so chained expressions keep the game-side methods.
#include <type_traits>

#include "platform/d3dx/d3dx_math.h"

struct Vector3 : public D3DXVECTOR3 {
  /// The zero vector.
  Vector3() : D3DXVECTOR3(0.0f, 0.0f, 0.0f) {}
  /// From three components.
  constexpr Vector3(float x_, float y_, float z_) : D3DXVECTOR3(x_, y_, z_) {}
  /// From the D3DX vector it shares its layout with.
  constexpr Vector3(const D3DXVECTOR3& v) : D3DXVECTOR3(v) {}  // NOLINT: implicit on purpose

  /// Sets the three components (the script method "create" of "Location").
  void create(float x_, float y_, float z_);
  /// out = this x other.
  void cross(const Vector3& other, Vector3& out) const;
  /// out = this as a point (w = 1) times m, divided by the resulting w.
  void transformCoord(Vector3& out, const D3DXMATRIX& m) const;
  /// Euclidean length.
  float length() const;
  /// Squared length.
  float lengthSq() const;
  /// Distance to other.
  float distance(const Vector3& other) const;
  /// Distance to other on the ground plane (y ignored).
  float distanceXZ(const Vector3& other) const;
  /// Sum of the absolute per-axis differences to other.
  float manhattanDistance(const Vector3& other) const;
  /// Scales to unit length; a zero vector stays (0, 0, 0).
  void normalize();
  /// Distance of this point from the infinite line through a and b (a must differ from b).
  float distanceToLine(const Vector3& a, const Vector3& b) const;
  /// Turns about X: y' = cos*y + sin*z, z' = cos*z - sin*y (radians).
  void rotateX(float angle);
  /// Turns about Y: x' = cos*x - sin*z, z' = cos*z + sin*x (radians).
  void rotateY(float angle);

  /// Writes the unit vector to out, or (0, 0, 0) for a zero vector.
  void normalizedCopy(Vector3& out) const;
  /// Scales to unit length; a zero vector is left unchanged.
  void normalizeInPlace();
  /// Scales to unit length and returns the length before (0 for a zero vector, left unchanged).
  float normalizeReturningLength();

  /// Dot product with other.
  float dot(const Vector3& other) const { return x * other.x + y * other.y + z * other.z; }

  /// Component-wise sum.
  Vector3 operator+(const D3DXVECTOR3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  /// Component-wise difference.
  Vector3 operator-(const D3DXVECTOR3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  /// Scaled copy.
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  /// Copy divided by s.
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  /// Negated copy.
  Vector3 operator-() const { return {-x, -y, -z}; }
  /// Adds o in place.
  Vector3& operator+=(const D3DXVECTOR3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  /// Subtracts o in place.
  Vector3& operator-=(const D3DXVECTOR3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  /// Scales in place.
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  /// Divides in place.
  Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
};

/// Scaled copy with the factor first.
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

/// Squared distance between a and b.
float vec3DistanceSq(const Vector3& a, const Vector3& b);
/// Sum of the absolute per-axis differences between a and b.
float vec3ManhattanDistance(const Vector3& a, const Vector3& b);
/// Sum of the absolute X and Z differences between a and b.
float vec3ManhattanDistanceXZ(const Vector3& a, const Vector3& b);

static_assert(sizeof(Vector3) == sizeof(D3DXVECTOR3), "Vector3 must keep the D3DX layout");
static_assert(std::is_standard_layout<Vector3>::value, "Vector3 must keep the D3DX layout");
static_assert(std::is_trivially_copyable<Vector3>::value, "Vector3 is copied as raw bytes from files");
