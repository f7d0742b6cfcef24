#pragma once
// What one attack file describes: the limb trails switched on for part of the
// attack, the combat colliders spawned for part of it, and the window in
// which the fighter cannot be interrupted. Times are seconds of the attack's
// animation.
#include <vector>

#include "game/core/Vector3.h"

/// A limb trail switched on for part of an attack.
struct SteleInfo {
  int type = -1;         ///< Limb: 0 left hand, 1 right hand, 2 left foot, 3 right foot.
  float timeIn = 0.0f;   ///< Switched on from this animation time.
  float timeOut = 0.0f;  ///< Switched off from this animation time.
  bool active = false;   ///< Runtime: the window has been entered.
};

/// A combat collider spawned for part of an attack.
struct ColliderInfo {
  int origin = 1;         ///< Bone it follows (see AttacksComp::getBoneName).
  float timeIn = 0.0f;    ///< Spawned after this animation time.
  float timeOut = 0.0f;   ///< Removed after this animation time.
  int type = -1;          ///< 1 grows to 20, 2 grows to 3 and travels, other values follow the bone.
  float size = 0.5f;      ///< Sphere radius.
  float speed = 1.0f;     ///< Speed factor of its motion.
  Vector3 offset;         ///< Read and kept; nothing uses it.
  bool spawned = false;   ///< Runtime: its entity exists.
};

/// One attack of a fighter.
struct AttackInfo {
  int comboType = -1;            ///< 1: "area1" particles at the start; 3: "recharge" before it in a combo.
  int damageType = 0;            ///< Picks the random damage and the default impact type.
  float timeStartBlocked = 0.0f; ///< The fighter cannot be interrupted from this time...
  float timeEndBlocked = 0.0f;   ///< ...to this time.
  int impactType = 0;            ///< Sent as "damageType"; 0 derives it from damageType.
  bool canMove = false;          ///< The fighter may steer while it plays.
  bool unlockType = false;       ///< Breaks a shield.
  std::vector<SteleInfo> steles;        ///< In file order.
  std::vector<ColliderInfo> colliders;  ///< In file order.
};
