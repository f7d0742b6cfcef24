/*
 * Plays the platform's loop and stop sounds from the frame-to-frame change in Z, and picks the
 * "away" or "back" bone action from its sign. The moving flags keep each sound from restarting
 * every frame. The halt check only runs once triggered is set.
 */
#include "game/gameplay/mechanisms/BonePlatformMotion.h"

#include <cmath>

#include "game/animation/BonesAnimationComp.h"
#include "game/sound/SoundComp.h"

namespace {
// Per-frame Z changes: above the first the platform counts as moving, within the second as halted.
constexpr float kMoving = 0.025f;
constexpr float kHalted = 0.015f;
}  // namespace

void BonePlatformMotion::step(const Vector3& position, BonesAnimationComp* bones, SoundComp* sound) {
  const float d = position.z - lastPosition.z;
  // Away is tested before back, so only one start sound plays per frame. A change between 0.015
  // and 0.025 (for example 0.02) neither starts nor halts the sound.
  if (!movingAway && d > kMoving) {
    if (sound != nullptr) sound->playSound("plataforma_loop", false);
    movingAway = true;
    stopped = false;
  } else if (!movingBack && d < -kMoving) {
    if (sound != nullptr) sound->playSound("plataforma_loop", false);
    movingBack = true;
    stopped = false;
  } else if (triggered && !stopped && std::fabs(d) <= kHalted) {
    if (sound != nullptr) {
      sound->stopSound("plataforma_loop");
      sound->playSound("plataforma_stop", false);
    }
    stopped = true;
    // Clearing both flags lets the next move past 0.025 in either direction start the loop again.
    movingAway = movingBack = false;
  }
  // The action is chosen every frame from any nonzero change, however small. A frame with no Z
  // change leaves the current action alone.
  if (bones != nullptr) {
    if (d > 0.0f) bones->playAction("away");
    else if (d < 0.0f) bones->playAction("back");
  }
  lastPosition = position;
}
