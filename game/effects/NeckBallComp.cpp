#include "game/effects/NeckBallComp.h"

#include "game/animation/AnimationComp.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/render/LightComp.h"

namespace {
// The circle leans forward over po's chest, and sits a little in front of her head.
constexpr float kTilt = 0.2f;
constexpr float kForward = 0.02f;
// A reset puts the countdown far above every index, so no ball lights by itself.
constexpr float kResetCountdown = 50.0f;
}  // namespace

void NeckBallComp::init() {
  Entity* owner = getOwner();
  transform = getTransform();
  particles = owner->getComponent<ParticleGroupComp>();
  light = owner->getComponent<LightComp>();
  GameplayManager::get().addComponent(this);
}

void NeckBallComp::onSceneLoaded() {
  animation = nullptr;
  const Entity* carrier = getOwner();
  for (const Entity* e = carrier; e != nullptr && animation == nullptr; e = e->getParentEntity()) {
    animation = e->getComponent<AnimationComp>();
    carrier = e;
  }
  const Entity* parent = getOwner()->getParentEntity();
  headFallback_ = animation != nullptr ? carrier->getTransform() : parent != nullptr ? parent->getTransform() : nullptr;
  model = animation != nullptr ? animation->getModel() : nullptr;
  boneId = model != nullptr ? model->getBoneId(boneName) : -1;
}

void NeckBallComp::startCountdown(float count) {
  activate();
  countdown = count;
}

void NeckBallComp::resetBall() {
  if (particles != nullptr) particles->stop();
  if (light != nullptr) light->deactivate();
  countdown = kResetCountdown;
  deactivate();
}

Vector3 NeckBallComp::getHeadPosition() {
  // The model is taken again: po's animation may rebuild its instance.
  model = animation != nullptr ? animation->getModel() : nullptr;
  // Without a skeleton the ball circles its carrier (never its own position, which it moves).
  Vector3 head = headFallback_ != nullptr ? headFallback_->getPosition() : Vector3();
  // The skeleton is posed at po's root in world space.
  if (model != nullptr && boneId >= 0) model->getBonePosition(boneId, head);
  return head;
}

void NeckBallComp::update() {
  const float dt = GameTimer::get().delta;
  elapsed += dt;
  if (countdown <= static_cast<float>(index)) {
    if (particles != nullptr) {
      if (!particles->isPlaying()) particles->reset();
      particles->play();
    }
    if (light != nullptr) light->activate();
  }
  if (countdown > 0.0f) countdown -= dt;

  Vector3 around = offset;
  around.rotateY(spinSpeed * elapsed);
  around.y += yOffset;
  const TransformComp* player = EntityManager::get().getPlayerTransform();
  Vector3 front(0.0f, 0.0f, 1.0f);
  if (player != nullptr) {
    D3DXMATRIX tilt;
    D3DXMatrixRotationAxis(&tilt, &player->getLeft(), kTilt);
    Vector3 tilted;
    D3DXVec3TransformNormal(&tilted, &around, &tilt);
    around = tilted;
    front = player->getFront();
  }
  if (transform == nullptr) return;
  placed = getHeadPosition() + around + front * kForward;
  transform->setWorldPosition(placed);
  placedThisFrame = player != nullptr;
  if (placedThisFrame) playerAtPlacing = player->getPosition();
}

void NeckBallComp::lateUpdate() {
  if (!placedThisFrame || transform == nullptr) return;
  placedThisFrame = false;
  const TransformComp* player = EntityManager::get().getPlayerTransform();
  if (player == nullptr) return;
  transform->setWorldPosition(placed + (player->getPosition() - playerAtPlacing));
}
