/*
 * Implements D3DX-style vector, matrix, quaternion, plane and colour helpers on the row-vector
 * convention. A point is a row multiplied on the left of a matrix, so translation lives in
 * _41.._43 and a product a * b applies a first. Results are computed before they are stored, which
 * lets out alias an input. Zero-length inputs to the normalisers give zero results instead of
 * NaNs. Singular inverses and parallel line-plane tests return null.
 */
#include "platform/d3dx/d3dx_math.h"

#include <cmath>
#include <cstring>

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clamps, then rounds to nearest: 0.5 gives 0.5 * 255 + 0.5 = 128, and 1.2 clamps to 255.
uint32_t channelByte(float v) { return static_cast<uint32_t>(clamp01(v) * 255.0f + 0.5f); }

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Goes through D3DXVec3Normalize, so a zero vector stays zero.
D3DXVECTOR3 normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

// Both LookAt builders share the layout; only the direction of the z axis differs.
D3DXMATRIX* lookAt(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& zaxis, const D3DXVECTOR3& up) {
  // x is up cross z, normalised; when up is parallel to z it comes out zero. y needs no
  // normalising, since z and x are unit length and orthogonal.
  const D3DXVECTOR3 xaxis = normalized(cross(up, zaxis));
  const D3DXVECTOR3 yaxis = cross(zaxis, xaxis);
  *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,
                    xaxis.y, yaxis.y, zaxis.y, 0.0f,
                    xaxis.z, yaxis.z, zaxis.z, 0.0f,
                    -dot(xaxis, eye), -dot(yaxis, eye), -dot(zaxis, eye), 1.0f);
  return out;
}

// 3x3 minor of m leaving out row r and column c.
float minor3(const D3DXMATRIX& m, int r, int c) {
  // Copies the nine remaining entries row by row, then expands the 3x3 along its first row.
  float a[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      a[k++] = m.m[i][j];
    }
  }
  return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
         a[2] * (a[3] * a[7] - a[4] * a[6]);
}

}  // namespace

// ---- types

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& o) const {
  // Delegates to D3DXQuaternionMultiply, so a * b means a's rotation, then b's.
  D3DXQUATERNION r;
  D3DXQuaternionMultiply(&r, this, &o);
  return r;
}

// Bytes are in ARGB order: 0x80FF0000 gives a = 128/255 (about 0.502), r = 1 and g = b = 0.
D3DXCOLOR::D3DXCOLOR(uint32_t argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) / 255.0f),
      g(static_cast<float>((argb >> 8) & 0xFF) / 255.0f),
      b(static_cast<float>(argb & 0xFF) / 255.0f),
      a(static_cast<float>((argb >> 24) & 0xFF) / 255.0f) {}

// channelByte clamps, so out-of-range floats saturate at 0 or 255 instead of spilling into the
// next channel.
uint32_t D3DXCOLOR::toARGB() const {
  return (channelByte(a) << 24) | (channelByte(r) << 16) | (channelByte(g) << 8) | channelByte(b);
}

D3DXMATRIX::D3DXMATRIX(const float* sixteen) { std::memcpy(m, sixteen, sizeof(m)); }

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& o) const {
  D3DXMATRIX r;
  D3DXMatrixMultiply(&r, this, &o);
  return r;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& o) {
  D3DXMatrixMultiply(this, this, &o);
  return *this;
}

// Exact float comparison, so values that differ only by rounding are unequal; D3DXMatrixIsIdentity
// inherits this.
bool D3DXMATRIX::operator==(const D3DXMATRIX& o) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != o.m[i][j]) return false;
  return true;
}

// ---- 2-vectors

float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(D3DXVec2LengthSq(v)); }
float D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  const float len = D3DXVec2Length(v);
  *out = len > 0.0f ? D3DXVECTOR2(v->x / len, v->y / len) : D3DXVECTOR2(0.0f, 0.0f);
  return out;
}

D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) {
  *out = D3DXVECTOR2(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y));
  return out;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  // z is taken as 0 and w as 1, so row 3 is unused and row 4 adds the translation.
  const float x = v->x * m->_11 + v->y * m->_21 + m->_41;
  const float y = v->x * m->_12 + v->y * m->_22 + m->_42;
  const float w = v->x * m->_14 + v->y * m->_24 + m->_44;
  // A point mapped to infinity (w = 0) keeps its undivided coordinates rather than turning into inf/NaN.
  *out = w != 0.0f ? D3DXVECTOR2(x / w, y / w) : D3DXVECTOR2(x, y);
  return out;
}

// ---- 3-vectors

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }
float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return dot(*v, *v); }
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return dot(*a, *b); }

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = cross(*a, *b);
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float len = D3DXVec3Length(v);
  *out = len > 0.0f ? D3DXVECTOR3(v->x / len, v->y / len, v->z / len) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = *a + *b;
  return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = *a - *b;
  return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
  *out = *v * s;
  return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
  *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
  return out;
}

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z));
  return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z));
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  // A point mapped to infinity (w = 0) keeps its undivided coordinates rather than turning into inf/NaN.
  *out = r.w != 0.0f ? D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w) : D3DXVECTOR3(r.x, r.y, r.z);
  return out;
}

// Directions ignore translation: only the upper 3x3 is used, and there is no divide.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z;
  *out = D3DXVECTOR3(x * m->_11 + y * m->_21 + z * m->_31,
                     x * m->_12 + y * m->_22 + z * m->_32,
                     x * m->_13 + y * m->_23 + z * m->_33);
  return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // w = 1, so the translation row applies.
  const D3DXVECTOR4 v4(*v, 1.0f);
  return D3DXVec4Transform(out, &v4, m);
}

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1,
                                const D3DXVECTOR3* p2, const D3DXVECTOR3* p3, float s) {
  const float s2 = s * s, s3 = s2 * s;
  D3DXVECTOR3 r;
  for (int i = 0; i < 3; ++i) {
    // Catmull-Rom runs per axis through p1 and p2: s = 0 gives b and s = 1 gives c, while p0 and
    // p3 only shape the tangents.
    const float a = (*p0)[i], b = (*p1)[i], c = (*p2)[i], d = (*p3)[i];
    r[i] = 0.5f * (2.0f * b + (-a + c) * s + (2.0f * a - 5.0f * b + 4.0f * c - d) * s2 +
                   (-a + 3.0f * b - 3.0f * c + d) * s3);
  }
  *out = r;
  return out;
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* t1,
                             const D3DXVECTOR3* p2, const D3DXVECTOR3* t2, float s) {
  const float s2 = s * s, s3 = s2 * s;
  // Hermite basis: at s = 0 only h1 is 1, and at s = 1 only h3 is 1, so the curve runs from p1 to
  // p2; h2 and h4 weight the tangents.
  const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h2 = s3 - 2.0f * s2 + s;
  const float h3 = -2.0f * s3 + 3.0f * s2;
  const float h4 = s3 - s2;
  *out = *p1 * h1 + *t1 * h2 + *p2 * h3 + *t2 * h4;
  return out;
}

// ---- 4-vectors

float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4Dot(v, v)); }

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  const float len = D3DXVec4Length(v);
  *out = len > 0.0f ? *v * (1.0f / len) : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
  return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  const float in[4] = {v->x, v->y, v->z, v->w};
  float r[4];
  // Row vector times matrix: component c is the dot of the input with column c.
  for (int c = 0; c < 4; ++c)
    r[c] = in[0] * m->m[0][c] + in[1] * m->m[1][c] + in[2] * m->m[2][c] + in[3] * m->m[3][c];
  *out = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
  return out;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) {
  *out = *a + (*b - *a) * s;
  return out;
}

// ---- matrices

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  return *m == id;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // Computed into a temporary so out may alias a or b.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  // The local copy lets out be m itself; writing in place would overwrite entries before they are
  // read.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
  float det = 0.0f;
  // Cofactor expansion along row 0 with alternating signs.
  for (int c = 0; c < 4; ++c) {
    const float sign = (c % 2 == 0) ? 1.0f : -1.0f;
    det += sign * m->m[0][c] * minor3(*m, 0, c);
  }
  return det;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  const float det = D3DXMatrixDeterminant(m);
  if (determinant) *determinant = det;
  // The reciprocal is tested too, because a tiny nonzero determinant can overflow 1/det to
  // infinity. determinant is written even when null is returned, and out is then left untouched.
  const float inv = 1.0f / det;
  if (det == 0.0f || !std::isfinite(inv)) return nullptr;
  D3DXMATRIX r;
  // Adjugate: the transpose of the cofactor matrix.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float sign = ((i + j) % 2 == 0) ? 1.0f : -1.0f;
      // Writing to [j][i] transposes the cofactors as they are produced; the sign is (-1)^(i+j).
      r.m[j][i] = sign * minor3(*m, i, j) * inv;
    }
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  // Row-vector convention: the translation goes in the fourth row.
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  D3DXMatrixIdentity(out);
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  // The axis is normalised first; a zero axis leaves only the cosine terms, c on the diagonal.
  const D3DXVECTOR3 n = normalized(*axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float x = n.x, y = n.y, z = n.z;
  *out = D3DXMATRIX(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0.0f,
                    t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0.0f,
                    t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0.0f,
                    0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  // The formula assumes a unit quaternion and q is not normalised here, so a longer q gives a
  // matrix that is not a pure rotation.
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f,
                    2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f,
                    2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f,
                    0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  *out = rz * rx * ry;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
  // Right-handed: z points from at back toward eye.
  return lookAt(out, *eye, normalized(*eye - *at), *up);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
  // Left-handed: z points from eye toward at.
  return lookAt(out, *eye, normalized(*at - *eye), *up);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  // ys is the cotangent of half the vertical field of view: fovy = pi/2 gives 1, and an aspect of
  // 16/9 then gives xs = 0.5625.
  const float ys = 1.0f / std::tan(fovy * 0.5f);
  const float xs = ys / aspect;
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zn - zf), -1.0f, 0, 0, zn * zf / (zn - zf), 0);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  const float ys = 1.0f / std::tan(fovy * 0.5f);
  const float xs = ys / aspect;
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1.0f, 0, 0, -zn * zf / (zf - zn), 0);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
  return out;
}

// Maps x from l..r and y from b..t to -1..1; at x = l, 2l/(r-l) + (l+r)/(l-r) = -1. Depth runs as
// in the centred right-handed matrix.
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / (r - l), 0, 0, 0,
                    0, 2.0f / (t - b), 0, 0,
                    0, 0, 1.0f / (zn - zf), 0,
                    (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
  return out;
}

// Same as the right-handed version except the depth scale, so z = zn maps to 0 and z = zf to 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / (r - l), 0, 0, 0,
                    0, 2.0f / (t - b), 0, 0,
                    0, 0, 1.0f / (zf - zn), 0,
                    (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
  return out;
}

bool D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation, const D3DXMATRIX* m) {
  // The rows of the upper 3x3 are the scaled basis vectors, so their lengths are the scales.
  D3DXVECTOR3 rows[3] = {{m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
  D3DXVECTOR3 s(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
  // The translation is written before the zero-scale check, so it is filled in even when false is
  // returned.
  if (translation) *translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
  // A zero-length row cannot be normalised; scale and rotation are then left unwritten.
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return false;
  // A mirrored basis cannot be a rotation: carry the reflection in the x scale.
  if (dot(cross(rows[0], rows[1]), rows[2]) < 0.0f) s.x = -s.x;
  if (scale) *scale = s;
  if (rotation) {
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    for (int i = 0; i < 3; ++i) {
      // Dividing by the signed scale removes both the scale and the reflection, leaving a rotation
      // for the quaternion conversion.
      const D3DXVECTOR3 n = rows[i] / s[i];
      r.m[i][0] = n.x;
      r.m[i][1] = n.y;
      r.m[i][2] = n.z;
    }
    D3DXQuaternionRotationMatrix(rotation, &r);
  }
  return true;
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
  D3DXMATRIX r;
  // With row vectors applied left to right, the order is: uniform scale, move the rotation centre
  // to the origin, rotate, move back, then translate.
  D3DXMatrixScaling(&r, scaling, scaling, scaling);
  if (rotation) {
    D3DXMATRIX rot, tmp;
    D3DXMatrixRotationQuaternion(&rot, rotation);
    if (rotationCenter) {
      D3DXMatrixTranslation(&tmp, -rotationCenter->x, -rotationCenter->y, -rotationCenter->z);
      r *= tmp;
      r *= rot;
      D3DXMatrixTranslation(&tmp, rotationCenter->x, rotationCenter->y, rotationCenter->z);
      r *= tmp;
    } else {
      r *= rot;
    }
  }
  if (translation) {
    // The translation is added, not assigned, so the offset the centred rotation put in the fourth
    // row is kept.
    r._41 += translation->x;
    r._42 += translation->y;
    r._43 += translation->z;
  }
  *out = r;
  return out;
}

// ---- quaternions

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  *out = D3DXQUATERNION(0, 0, 0, 1);
  return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionDot(q, q)); }

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float len = D3DXQuaternionLength(q);
  *out = len > 0.0f ? *q * (1.0f / len) : D3DXQUATERNION(0, 0, 0, 0);
  return out;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
  return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float lenSq = D3DXQuaternionDot(q, q);
  // A zero quaternion has no inverse; hand back zero rather than NaNs.
  if (lenSq == 0.0f) {
    *out = D3DXQUATERNION(0, 0, 0, 0);
    return out;
  }
  const float inv = 1.0f / lenSq;
  *out = D3DXQUATERNION(-q->x * inv, -q->y * inv, -q->z * inv, q->w * inv);
  return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  // Hamilton product b (x) a, so that a's rotation is applied first.
  const D3DXQUATERNION p = *b, q = *a;
  *out = D3DXQUATERNION(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                        p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                        p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                        p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
  const D3DXVECTOR3 n = normalized(*axis);
  // Half angles: angle = pi about (0,0,1) gives (0, 0, 1, 0) up to rounding of the cosine.
  const float s = std::sin(angle * 0.5f);
  *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  const float trace = m->_11 + m->_22 + m->_33;
  D3DXQUATERNION q;
  // Pick the largest component to divide by so the result stays accurate near 180 degrees.
  if (trace > 0.0f) {
    // For the identity the trace is 3, so s = 4 and the result is (0, 0, 0, 1).
    const float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
    q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
  } else if (m->_11 > m->_22 && m->_11 > m->_33) {
    // With a trace that is not positive, the divisor comes from the component of the largest
    // diagonal entry, here x.
    const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;  // 4x
    q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
  } else if (m->_22 > m->_33) {
    const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;  // 4y
    q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
  } else {
    const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;  // 4z
    q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
  }
  *out = q;
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
  // Same order as the matrix builder: roll, then pitch, then yaw.
  D3DXQUATERNION qr, qp, qy;
  const D3DXVECTOR3 ax(1, 0, 0), ay(0, 1, 0), az(0, 0, 1);
  // operator* goes through D3DXQuaternionMultiply, which applies its left operand first, so the
  // product below applies roll, pitch and yaw in that order.
  D3DXQuaternionRotationAxis(&qr, &az, roll);
  D3DXQuaternionRotationAxis(&qp, &ax, pitch);
  D3DXQuaternionRotationAxis(&qy, &ay, yaw);
  *out = qr * qp * qy;
  return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t) {
  float cosom = D3DXQuaternionDot(a, b);
  D3DXQUATERNION end = *b;
  // q and -q are the same rotation; go the short way round.
  if (cosom < 0.0f) {
    cosom = -cosom;
    end = end * -1.0f;
  }
  // These are the plain lerp weights used for nearly equal rotations; that result is not
  // renormalised.
  float k0 = 1.0f - t, k1 = t;
  // Nearly equal rotations: sin(omega) ~ 0, plain lerp is exact enough and avoids the divide.
  if (cosom < 0.9999f) {
    // After the flip cosom lies in 0..0.9999, so omega is in (0, pi/2] and sinom is not zero.
    const float omega = std::acos(cosom);
    const float sinom = std::sin(omega);
    k0 = std::sin((1.0f - t) * omega) / sinom;
    k1 = std::sin(t * omega) / sinom;
  }
  *out = *a * k0 + end * k1;
  return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
  // w is clamped because rounding can push it past 1, where acos gives NaN.
  const float w = q->w > 1.0f ? 1.0f : (q->w < -1.0f ? -1.0f : q->w);
  if (angle) *angle = 2.0f * std::acos(w);
  // The axis is the vector part as stored, not divided by sin(angle / 2); for a unit quaternion
  // its length is that sine.
  if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
}

// ---- planes

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -dot(*point, *normal));
  // d is minus the point's dot with the normal, so the point satisfies ax + by + cz + d = 0.
  return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, const D3DXVECTOR3* c) {
  // The winding of a, b, c picks the normal's side. Collinear points give a zero normal and so the
  // plane (0,0,0,0).
  const D3DXVECTOR3 n = normalized(cross(*b - *a, *c - *a));
  return D3DXPlaneFromPointNormal(out, a, &n);
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
  // d is divided too, so D3DXPlaneDotCoord then returns the true signed distance.
  const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  *out = len > 0.0f ? D3DXPLANE(p->a / len, p->b / len, p->c / len, p->d / len) : D3DXPLANE(0, 0, 0, 0);
  return out;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  const D3DXVECTOR3 dir = *b - *a;
  const float denom = D3DXPlaneDotNormal(p, &dir);
  // For a line parallel to the plane, null is returned and out is not written.
  if (denom == 0.0f) return nullptr;
  // t is a parameter on the whole line, not clamped to the segment: t = 0.5 is the midpoint of a
  // and b.
  const float t = -D3DXPlaneDotCoord(p, a) / denom;
  *out = *a + dir * t;
  return out;
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
  const D3DXVECTOR4 v(p->a, p->b, p->c, p->d);
  D3DXVECTOR4 r;
  // The plane goes through m as a row vector as it stands; to move a plane with a point transform,
  // pass that transform's inverse transpose.
  D3DXVec4Transform(&r, &v, m);
  *out = D3DXPLANE(r.x, r.y, r.z, r.w);
  return out;
}

// ---- colours

D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) {
  *out = D3DXCOLOR(a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b),
                   a->a + s * (b->a - a->a));
  // Channels are not clamped, so s outside 0..1 can leave the 0..1 range.
  return out;
}
