#pragma once
// Conversions between the game's D3DX-layout math and Bullet's. Both encode a
// rotation quaternion as (axis * sin(a/2), cos(a/2)), so components copy over.
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "game/core/Vector3.h"

/// The game vector as a Bullet vector.
inline btVector3 toBt(const D3DXVECTOR3& v) { return btVector3(v.x, v.y, v.z); }
/// The game quaternion as a Bullet quaternion.
inline btQuaternion toBt(const D3DXQUATERNION& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
/// The Bullet vector as a game vector.
inline Vector3 toVector3(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
/// The Bullet quaternion as a game quaternion.
inline D3DXQUATERNION toD3DX(const btQuaternion& q) { return D3DXQUATERNION(q.x(), q.y(), q.z(), q.w()); }
/// The Bullet transform as a D3DX world matrix (row vectors: the rows are the
/// images of the axes, then the origin), which is OpenGL's column-major layout.
inline D3DXMATRIX toD3DXMatrix(const btTransform& t) {
  btScalar m[16];
  t.getOpenGLMatrix(m);
  return D3DXMATRIX(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14],
                    m[15]);
}
