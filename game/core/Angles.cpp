/*
 * Converts yaw and pitch to a unit direction and back.
 */
#include "game/core/Angles.h"

#include <cmath>

Vector3 directionFromAngles(float yaw, float pitch) {
  const float cp = std::cos(pitch);
  return {std::sin(yaw) * cp, std::sin(pitch), std::cos(yaw) * cp};
}

void anglesFromDirection(const Vector3& direction, float& yaw, float& pitch) {
  // atan2 works on ratios, so the direction need not have unit length; for example, (1, 0, 0)
  // gives yaw pi/2 and pitch 0.
  yaw = std::atan2(direction.x, direction.z);
  pitch = std::atan2(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
}
