#pragma once
// Drives the sample level's ragdoll trial: a while after the level starts the
// trial body is knocked down by a smash beside it, and once its ragdoll rests
// it is made to get up (as a companion does for a fallen guardian); then again.
#include "game/core/Component.h"
#include "game/core/Vector3.h"

class RagdollComp;
class RagdollControllerComp;

/// The knock-down and get-up cycle of a "ragdoll_test" entity; updated by the gameplay manager.
class RagdollTrialComp : public Component {
 public:
  /// Leaves the gameplay manager's list.
  ~RagdollTrialComp() override;
  /// Finds the ragdoll and its controller and joins the gameplay manager's list.
  void init() override;
  /// Builds the ragdoll first; then throws, waits for rest, raises, waits, and throws again.
  void update() override;

  float standingTime = 3.0f;     ///< Seconds the body stands between a recovery and the next knock-down.
  Vector3 smashOffset{-2.5f, 0.0f, 0.0f};  ///< Where the smash comes from, relative to the body.

 private:
  enum class Phase { Standing, Down, GettingUp };

  RagdollComp* ragdoll = nullptr;
  RagdollControllerComp* controller = nullptr;
  Phase phase = Phase::Standing;
  float timer = 0.0f;
  float nextThrow = 1.5f;
};
