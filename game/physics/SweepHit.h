#pragma once
#include "game/core/Vector3.h"

class PhysicBodyComp;

/// First hit of a sphere sweep; all zero, hit false and component null when cleared.
struct SweepHit {
  Vector3 normal;                       ///< Hit normal in world space.
  Vector3 point;                        ///< Hit point in world space.
  bool hit = false;                     ///< Something was hit.
  PhysicBodyComp* component = nullptr;  ///< Body component of the object hit, or null.
  float fraction = 0.0f;                ///< Fraction of the sweep at the hit, 0 to 1.

  /// Back to the cleared state.
  void clear() { *this = SweepHit(); }
};
