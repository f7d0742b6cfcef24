/*
 * Derives the character's per-update displacement and its rising, falling and on-ground states
 * from the body origin, the vertical velocity and the ground probe.
 */
#include "game/physics/CharacterControllerComp.h"

void CharacterControllerComp::updateDisplacement() {
  Vector3 origin;
  getBodyOrigin(origin);
  displacement = origin - previousOrigin;
  previousOrigin = origin;
}

bool CharacterControllerComp::isFalling() { return getVerticalVelocity() <= 0.0f && !checkGround(nullptr); }

bool CharacterControllerComp::isRising() { return getVerticalVelocity() > 0.0f; }

bool CharacterControllerComp::isOnGround() {
  // The probe runs only when not rising.
  if (isRising()) return false;
  return !isFalling();
}
