#pragma once
// Yaw/pitch <-> direction. Yaw 0, pitch 0 looks down +Z; yaw turns toward +X,
// pitch toward +Y. Radians.
#include "game/core/Vector3.h"

/// Unit direction (sin yaw * cos pitch, sin pitch, cos yaw * cos pitch).
Vector3 directionFromAngles(float yaw, float pitch);
/// Yaw = atan2(x, z) and pitch = atan2(y, sqrt(x^2 + z^2)) of a direction.
void anglesFromDirection(const Vector3& direction, float& yaw, float& pitch);
