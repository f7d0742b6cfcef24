#include "game/core/FrustumCulling.h"

#include <cmath>

namespace {

D3DXPLANE columnCombination(const D3DXMATRIX& m, int column, float sign) {
  // Column 3 (the w column) plus or minus another column of the matrix.
  return D3DXPLANE(m._14 + sign * m(0, column), m._24 + sign * m(1, column), m._34 + sign * m(2, column),
                   m._44 + sign * m(3, column));
}

D3DXPLANE normalised(const D3DXPLANE& p) {
  const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  // A degenerate matrix gives a zero normal; keep the plane rather than divide by zero.
  if (length == 0.0f) return p;
  const float inv = 1.0f / length;
  return D3DXPLANE(p.a * inv, p.b * inv, p.c * inv, p.d * inv);
}

}  // namespace

void computeFrustumPlanes(D3DXPLANE planes[kFrustumPlaneCount], const D3DXMATRIX& viewProj) {
  planes[0] = normalised(columnCombination(viewProj, 0, -1.0f));  // right
  planes[1] = normalised(columnCombination(viewProj, 0, +1.0f));  // left
  planes[2] = normalised(columnCombination(viewProj, 1, +1.0f));  // bottom
  planes[3] = normalised(columnCombination(viewProj, 1, -1.0f));  // top
  planes[4] = normalised(columnCombination(viewProj, 2, -1.0f));  // far
  // At clip z = -w rather than z = 0, so it never culls a box that touches
  // the view volume in front of the camera.
  planes[5] = normalised(columnCombination(viewProj, 2, +1.0f));  // near
}

int classifyAABBInFrustum(const D3DXPLANE planes[kFrustumPlaneCount], const AABB& box) {
  const Vector3& c = box.center;
  const Vector3& h = box.halfExtents;
  bool intersects = false;
  for (int i = 0; i < kFrustumPlaneCount; ++i) {
    const D3DXPLANE& p = planes[i];
    const float r = std::fabs(p.a) * h.x + std::fabs(p.b) * h.y + std::fabs(p.c) * h.z;
    const float s = p.a * c.x + p.b * c.y + p.c * c.z;
    if (-p.d > s + r) return FRUSTUM_OUTSIDE;
    if (-p.d > s - r) intersects = true;
  }
  return intersects ? FRUSTUM_INTERSECTING : FRUSTUM_INSIDE;
}
