#include "game/gameplay/cameras/CollisionCameraComponent.h"

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/physics/SweepHit.h"
#include "game/physics/SweepQueries.h"

CollisionCameraComponent::CollisionCameraComponent() = default;

CollisionCameraComponent::~CollisionCameraComponent() {
  if (registered_) GameplayManager::get().removeComponent(this);
}

void CollisionCameraComponent::init() {
  camera = owner_ ? owner_->getComponent<CameraComp>() : nullptr;
  GameplayManager::get().addComponent(this);
  registered_ = true;
}

void CollisionCameraComponent::lateUpdate() {
  if (!isActive() || camera == nullptr) return;
  const Vector3 a = camera->target;
  const Vector3 p = camera->getPosition();
  SweepHit hit;
  // Filter 2: only the level's static geometry stops the camera, never a character.
  if (!sphereCastHit(a, p, 2, &hit, 0.2f)) return;
  camera->lookAt(a + (p - a) * hit.fraction, a, Vector3(0, 1, 0));
}
