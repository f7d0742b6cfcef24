/*
 * Declares the value types that transforms and shading data are passed around in (2-, 3- and
 * 4-vectors, quaternions, planes, colours and 4x4 matrices), plus the free functions that combine
 * them. The structs are plain aggregates whose small operators work component by component inline;
 * the heavier maths is in the free functions. The pointer-returning functions take their
 * destination first and, in D3DX style, return it so that calls can be nested. Matrices from the
 * builders are chained with operator* or D3DXMatrixMultiply in the order the transforms should
 * apply. Vectors are then pushed through them with TransformCoord for points, TransformNormal for
 * directions, or Transform to keep w.
 */
#pragma once
// Row-vector, row-major 3D math in the D3DX conventions the game is written
// against: v' = v * M, translation in row 4 (_41,_42,_43), quaternions stored
// (x, y, z, w) with D3DX's product order (q1 * q2 applies q1 first, then q2).
// The *RH / *LH builders follow the right- and left-handed D3DX formulas.
// Projection matrices map depth to 0..1.
#include <cstdint>

// The defaulted constructor leaves x and y uninitialised, so a plain declaration holds garbage
// until it is assigned; the same holds for every struct here.
struct D3DXVECTOR2 {
  float x, y;
  D3DXVECTOR2() = default;
  constexpr D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
  D3DXVECTOR2 operator+(const D3DXVECTOR2& o) const { return {x + o.x, y + o.y}; }
  D3DXVECTOR2 operator-(const D3DXVECTOR2& o) const { return {x - o.x, y - o.y}; }
  D3DXVECTOR2 operator*(float s) const { return {x * s, y * s}; }
  D3DXVECTOR2 operator/(float s) const { return {x / s, y / s}; }
  D3DXVECTOR2 operator-() const { return {-x, -y}; }
  D3DXVECTOR2& operator+=(const D3DXVECTOR2& o) { x += o.x; y += o.y; return *this; }
  D3DXVECTOR2& operator-=(const D3DXVECTOR2& o) { x -= o.x; y -= o.y; return *this; }
  D3DXVECTOR2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact float comparison with no tolerance, so values that differ only by rounding compare
  // unequal.
  bool operator==(const D3DXVECTOR2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const D3DXVECTOR2& o) const { return !(*this == o); }
};

struct D3DXVECTOR3 {
  float x, y, z;
  D3DXVECTOR3() = default;
  constexpr D3DXVECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  D3DXVECTOR3 operator+(const D3DXVECTOR3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
  D3DXVECTOR3 operator/(float s) const { return {x / s, y / s, z / s}; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3& operator+=(const D3DXVECTOR3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  D3DXVECTOR3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  D3DXVECTOR3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  bool operator==(const D3DXVECTOR3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const D3DXVECTOR3& o) const { return !(*this == o); }
  // Index 0 is x, 1 is y and 2 is z, read through the address of x; only 0..2 name a member.
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
};
// Lets the scalar stand on the left, so 2.0f * v gives the same result as v * 2.0f.
inline D3DXVECTOR3 operator*(float s, const D3DXVECTOR3& v) { return v * s; }

struct D3DXVECTOR4 {
  float x, y, z, w;
  D3DXVECTOR4() = default;
  constexpr D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // Pass w = 1 for a point, so translation applies, or w = 0 for a direction, which ignores the
  // matrix's fourth row.
  D3DXVECTOR4(const D3DXVECTOR3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  D3DXVECTOR4 operator+(const D3DXVECTOR4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  D3DXVECTOR4 operator-(const D3DXVECTOR4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  D3DXVECTOR4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  bool operator==(const D3DXVECTOR4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const D3DXVECTOR4& o) const { return !(*this == o); }
};

// x, y, z are the vector part and w the scalar part, so the identity rotation is (0,0,0,1); the +
// - and scalar * operators do not renormalise.
struct D3DXQUATERNION {
  float x, y, z, w;
  D3DXQUATERNION() = default;
  constexpr D3DXQUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  D3DXQUATERNION operator+(const D3DXQUATERNION& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  D3DXQUATERNION operator-(const D3DXQUATERNION& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  D3DXQUATERNION operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  /// D3DX order: the result rotates by this first, then by o.
  D3DXQUATERNION operator*(const D3DXQUATERNION& o) const;
  bool operator==(const D3DXQUATERNION& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const D3DXQUATERNION& o) const { return !(*this == o); }
};

// (a,b,c) is the plane normal and d the offset: points with a*x + b*y + c*z + d = 0 lie on the
// plane.
struct D3DXPLANE {
  float a, b, c, d;
  D3DXPLANE() = default;
  constexpr D3DXPLANE(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
};

// Channels are floats nominally in 0..1 and may go outside that range until toARGB clamps them.
struct D3DXCOLOR {
  float r, g, b, a;
  D3DXCOLOR() = default;
  constexpr D3DXCOLOR(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  /// From a packed 0xAARRGGBB value.
  explicit D3DXCOLOR(uint32_t argb);
  /// Packs to 0xAARRGGBB, each channel clamped to 0..1.
  uint32_t toARGB() const;
};

// m[r][c] aliases _(r+1)(c+1) through the union, so m[3][0] is _41, the x translation.
struct D3DXMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
  D3DXMATRIX() = default;
  // Arguments run row by row, so a41, a42 and a43 are the translation.
  constexpr D3DXMATRIX(float a11, float a12, float a13, float a14,
                       float a21, float a22, float a23, float a24,
                       float a31, float a32, float a33, float a34,
                       float a41, float a42, float a43, float a44)
      : _11(a11), _12(a12), _13(a13), _14(a14), _21(a21), _22(a22), _23(a23), _24(a24),
        _31(a31), _32(a32), _33(a33), _34(a34), _41(a41), _42(a42), _43(a43), _44(a44) {}
  explicit D3DXMATRIX(const float* sixteen);
  float& operator()(int r, int c) { return m[r][c]; }
  float operator()(int r, int c) const { return m[r][c]; }
  // Yields the 16 floats in row order starting at _11, so a matrix can be passed wherever a float
  // array is expected.
  operator float*() { return &_11; }
  operator const float*() const { return &_11; }
  /// Row-vector product: this applied first, then o.
  D3DXMATRIX operator*(const D3DXMATRIX& o) const;
  D3DXMATRIX& operator*=(const D3DXMATRIX& o);
  bool operator==(const D3DXMATRIX& o) const;
  bool operator!=(const D3DXMATRIX& o) const { return !(*this == o); }
};

// Handy spellings used throughout the engine.
typedef D3DXMATRIX D3DMATRIX;
typedef D3DXVECTOR3 D3DVECTOR;

constexpr float D3DX_PI = 3.141592654f;
// Example: D3DXToRadian(90) = 90 * (3.141592654 / 180) ≈ 1.5708; being constexpr, it can size
// constants at compile time.
inline constexpr float D3DXToRadian(float deg) { return deg * (D3DX_PI / 180.0f); }
inline constexpr float D3DXToDegree(float rad) { return rad * (180.0f / D3DX_PI); }

// ---- 2-vectors
float D3DXVec2Length(const D3DXVECTOR2* v);
// Skips the square root, so use it for comparing distances; compare against a squared radius.
float D3DXVec2LengthSq(const D3DXVECTOR2* v);
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b);
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s);
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m);

// ---- 3-vectors
float D3DXVec3Length(const D3DXVECTOR3* v);
float D3DXVec3LengthSq(const D3DXVECTOR3* v);
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
/// Unit vector; a zero vector gives (0,0,0).
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s);
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s);
// Component-wise minimum, for growing bounding boxes: (1,5,2) and (3,0,2) give (1,0,2); Maximize
// gives (3,5,2).
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
/// (v,1) * M, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
/// (v,0) * M: direction, no translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
/// (v,1) * M without the divide.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
/// Catmull-Rom through p1 (s=0) and p2 (s=1) with p0 and p3 as neighbours.
D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1,
                                const D3DXVECTOR3* p2, const D3DXVECTOR3* p3, float s);
// Passes through p1 at s = 0 and p2 at s = 1, leaving them along tangents t1 and t2.
D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* t1,
                             const D3DXVECTOR3* p2, const D3DXVECTOR3* t2, float s);

// ---- 4-vectors
float D3DXVec4Length(const D3DXVECTOR4* v);
float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s);

// ---- matrices
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m);
/// out = a * b (a applied first).
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// A zero determinant marks a singular matrix, which D3DXMatrixInverse refuses.
float D3DXMatrixDeterminant(const D3DXMATRIX* m);
/// General inverse; returns nullptr (out untouched) for a singular matrix.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
// With row vectors, Scaling * RotationY * Translation scales first, then rotates, then moves;
// reversing the order would rotate the offset as well.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// Angles are in radians; convert with D3DXToRadian.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
/// Roll about Z, then pitch about X, then yaw about Y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
// Builds a view matrix from eye toward at; the RH form looks down view-space -Z, the LH form down
// +Z, so pair it with the projection of the same handedness.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
// fovy is the vertical field of view in radians and aspect is width over height (1280x720 gives
// 1.778); zn and zf are the near and far distances.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
// A view volume w by h centred on the origin: w = 800, h = 600 matches OffCenter with l = -400, r
// = 400, b = -300, t = 300.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf);
/// Splits an affine matrix into scale, rotation and translation; false when a scale is 0.
bool D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation, const D3DXMATRIX* m);
/// scale * rotation (about the rotation centre) * translation; null arguments are skipped.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation);

// ---- quaternions
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out);
float D3DXQuaternionLength(const D3DXQUATERNION* q);
float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b);
// Rotations expect unit length; renormalise after repeated multiplies, or drift will slowly
// introduce scale.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// For a unit quaternion this equals the conjugate, which needs no division.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q);
/// out = a * b in D3DX order: rotates by a first, then by b.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b);
// Gives (axis * sin(angle/2), cos(angle/2)) for a unit axis: 90 degrees about (0,1,0) gives about
// (0, 0.7071, 0, 0.7071).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle);
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll);
// t = 0 gives a and t = 1 gives b, moving at constant angular speed along the arc between them.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t);
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle);

// ---- planes
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, const D3DXVECTOR3* c);
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
// Returns a*x + b*y + c*z + d, the signed distance for a unit normal, positive on the normal's
// side: (0,8,0) against (0,1,0,-5) gives 3.
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v);
// Ignores d, so only the normal's direction matters, as the dot product with a direction vector.
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v);
/// Point where the line a->b crosses the plane; nullptr when parallel.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
/// Transforms by m, which must be the inverse transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m);

// ---- colours
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s);
