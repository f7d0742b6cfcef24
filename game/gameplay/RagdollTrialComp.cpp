/*
 * Runs a repeating knock-down cycle on the trial body as a three-phase state machine updated by
 * the gameplay manager. Standing waits nextThrow seconds (1.5 the first time, standingTime after
 * that), then hands the controller a smash force computed from the body and a point smashOffset
 * beside it; Down waits until the ragdoll rests and forces recovery; GettingUp waits for the
 * recovery to finish and rearms the timer.
 */
#include "game/gameplay/RagdollTrialComp.h"

#include "game/ai/RagdollControllerComp.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/physics/RagdollComp.h"
#include "game/physics/RagdollForceParams.h"

RagdollTrialComp::~RagdollTrialComp() { GameplayManager::get().removeComponent(this); }

void RagdollTrialComp::init() {
  ragdoll = owner_->getComponent<RagdollComp>();
  controller = owner_->getComponent<RagdollControllerComp>();
  timer = 0.0f;
  GameplayManager::get().addComponent(this);
}

void RagdollTrialComp::update() {
  // Without the ragdoll or its controller the component does nothing.
  if (!ragdoll || !controller) return;
  // Enabling the entity builds its ragdoll, which the animation then places.
  if (!ragdoll->isBuilt()) owner_->enable();
  // The timer runs in every phase, but only Standing reads it; the other phases reset it when they
  // hand back.
  timer += GameTimer::get().delta;
  switch (phase) {
    case Phase::Standing: {
      if (timer < nextThrow) return;
      const Vector3 position = owner_->getPosition();
      // Worked: a body at (4, 0, 2) gets a smash computed with the point (1.5, 0, 2).
      controller->activateRagdoll(RagdollForceParams::get().computeSmashForce(position, position + smashOffset));
      phase = Phase::Down;
      timer = 0.0f;
      return;
    }
    case Phase::Down:
      if (!controller->isRagdollAtRest()) return;
      controller->forceRecover();
      phase = Phase::GettingUp;
      return;
    case Phase::GettingUp:
      if (!controller->isRecoveryFinished()) return;
      phase = Phase::Standing;
      timer = 0.0f;
      nextThrow = standingTime;
      return;
  }
}
