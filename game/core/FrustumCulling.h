#pragma once
// The geometry of every culling test: six planes from a view-projection
// matrix, and an axis-aligned box classified against them. Planes are in the
// order right, left, bottom, top, far, near; a point p is on the inner side of
// a plane when a*p.x + b*p.y + c*p.z + d >= 0.
#include "game/core/AABB.h"
#include "platform/d3dx/d3dx_math.h"

/// Number of planes in a frustum plane set.
constexpr int kFrustumPlaneCount = 6;

/// Box classification results.
enum FrustumClass { FRUSTUM_INSIDE = 0, FRUSTUM_OUTSIDE = 1, FRUSTUM_INTERSECTING = 2 };

/// Fills the six normalised planes from a row-vector view-projection matrix (clip = point * viewProj).
void computeFrustumPlanes(D3DXPLANE planes[kFrustumPlaneCount], const D3DXMATRIX& viewProj);
/// 0 inside, 1 outside (of at least one plane), 2 intersecting.
int classifyAABBInFrustum(const D3DXPLANE planes[kFrustumPlaneCount], const AABB& box);
