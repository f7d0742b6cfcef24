#pragma once
// The sound and action step of a bone-animated platform that a trigger sets
// moving: a loop sound while it moves along Z, a stop sound when it halts
// after the trigger, and the "away" or "back" action by the direction it moves.
#include "game/core/Vector3.h"

class BonesAnimationComp;
class SoundComp;

struct BonePlatformMotion {
  bool movingAway = false;
  bool movingBack = false;
  bool stopped = false;
  bool triggered = false;
  Vector3 lastPosition;

  /// One frame at position: sounds by the Z change since the last frame, then the action.
  void step(const Vector3& position, BonesAnimationComp* bones, SoundComp* sound);
};
