#include "game/core/AABB.h"

#include <cfloat>
#include <cmath>

AABB::AABB() {
  setMinMax(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

AABB::AABB(const Vector3& min_, const Vector3& max_) { setMinMax(min_, max_); }

void AABB::setMinMax(const Vector3& min_, const Vector3& max_) {
  min = min_;
  max = max_;
  size = max - min;
  halfExtents = size * 0.5f;
  center = min + halfExtents;
}

void AABB::setCenterExtents(const Vector3& center_, const Vector3& halfExtents_) {
  center = center_;
  halfExtents = halfExtents_;
  max = center + halfExtents;
  min = center - halfExtents;
  size = max - min;
}

void AABB::transform(const D3DXMATRIX& m, AABB& out) const {
  // The empty box's centre and extents are infinite; moving them would give
  // NaN corners that pass or fail every test at random.
  if (isEmpty()) {
    out = AABB();
    return;
  }
  Vector3 c;
  center.transformCoord(c, m);
  // Extents through the absolute rotation-and-scale part: the box of the
  // rotated box, which never shrinks under a rotation.
  const Vector3& h = halfExtents;
  const Vector3 e(h.x * std::fabs(m._11) + h.y * std::fabs(m._21) + h.z * std::fabs(m._31),
                  h.x * std::fabs(m._12) + h.y * std::fabs(m._22) + h.z * std::fabs(m._32),
                  h.x * std::fabs(m._13) + h.y * std::fabs(m._23) + h.z * std::fabs(m._33));
  out.setMinMax(c - e, c + e);
}

bool AABB::containsXZ(const Vector3& p) const {
  return min.x <= p.x && p.x <= max.x && min.z <= p.z && p.z <= max.z;
}

bool AABB::isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
