/*
 * Shows a particle glow at po's right hand while her reveal action plays. update deactivates the
 * component as soon as the action is not playing and clears the spawn flag for the next gesture;
 * during the action it spawns the group once the action has run past 0.2 s and after that moves
 * the group to the hand each frame.
 */
#include "game/gameplay/RevealerController.h"

#include <string>

#include "game/animation/AnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"

const char* const RevealerController::kAction = "revealingTheHidden";
const char* const RevealerController::kParticles = "reveal_hidden";

namespace {
// The hand is raised into view before the glow appears.
constexpr float kSpawnAfter = 0.2f;
constexpr float kAboveHand = 0.15f;
// Built once on first use, so the per-frame calls pass a stored string instead of building one
// from the char pointer.
const std::string& actionName() {
  static const std::string name(RevealerController::kAction);
  return name;
}
const std::string& particlesName() {
  static const std::string name(RevealerController::kParticles);
  return name;
}
}  // namespace

void RevealerController::init() {
  animation = getOwner()->getComponent<AnimationComp>();
  handEffectSpawned = false;
  GameplayManager::get().addComponent(this);
}

Vector3 RevealerController::handPoint() const {
  // The skeleton is posed at po's root in world space.
  Vector3 hand = animation != nullptr ? animation->getBonePosition("Bip001 R Hand") : getTransform()->getPosition();
  hand.y += kAboveHand;
  return hand;
}

void RevealerController::update() {
  // A missing animation also ends the gesture, so the component switches itself off.
  if (animation == nullptr || !animation->isActionPlaying(actionName())) {
    deactivate();
    handEffectSpawned = false;
    return;
  }
  ParticleSystemManager& particles = ParticleSystemManager::get();
  if (handEffectSpawned) {
    particles.setGroupPosition(particlesName(), handPoint());
  } else if (animation->getAnimationTime(actionName()) > kSpawnAfter) {
    // The identity quaternion spawns the group unrotated; true is passed as the group's second
    // argument.
    particles.spawnGroup(particlesName(), true, handPoint(), D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
    handEffectSpawned = true;
  }
}
