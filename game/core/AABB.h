#pragma once
// Axis-aligned box that keeps its corners, centre, half extents and size
// together; only the two setters write them, so they always agree.
#include "game/core/Vector3.h"

class AABB {
 public:
  /// An empty box: min = +FLT_MAX, max = -FLT_MAX, so size, halfExtents and center are -inf.
  AABB();
  /// A box from its two corners.
  AABB(const Vector3& min_, const Vector3& max_);

  /// Stores the corners and derives size, halfExtents and center.
  void setMinMax(const Vector3& min_, const Vector3& max_);
  /// Stores centre and half extents and derives the corners and size.
  void setCenterExtents(const Vector3& center_, const Vector3& halfExtents_);
  /// Writes to out the box enclosing this box moved by m (an empty box stays empty).
  void transform(const D3DXMATRIX& m, AABB& out) const;
  /// True when p lies within the box on X and Z, bounds included (y is not looked at).
  bool containsXZ(const Vector3& p) const;
  /// True when min exceeds max on some axis (nothing was ever put in the box).
  bool isEmpty() const;

  Vector3 min;          ///< Lowest corner.
  Vector3 max;          ///< Highest corner.
  Vector3 center;       ///< (min + max) / 2.
  Vector3 halfExtents;  ///< (max - min) / 2.
  Vector3 size;         ///< max - min.
};
