/*
 * Starts a waterfall once, when the player first comes near it. The component joins the gameplay
 * manager's update list in init() and leaves it in the destructor. Each update compares
 * ground-plane distances and, on the first frame within range, starts the sound and particles and
 * then deactivates itself.
 */
#include "game/sound/WaterfallByDistanceComp.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/sound/SoundComp.h"
#include "game/sound/SoundManager.h"

// Leaving the list keeps the manager from calling into a destroyed component.
WaterfallByDistanceComp::~WaterfallByDistanceComp() { GameplayManager::get().removeComponent(this); }

void WaterfallByDistanceComp::init() {
  transform_ = owner_ ? owner_->getTransform() : nullptr;
  playerTransform_ = EntityManager::get().getPlayerTransform();
  GameplayManager::get().addComponent(this);
}

void WaterfallByDistanceComp::update() {
  if (transform_ == nullptr) return;
  // The player's transform may not exist at init(), so it is looked up again on each frame until
  // it is found.
  if (playerTransform_ == nullptr) playerTransform_ = EntityManager::get().getPlayerTransform();
  // A level without a player yet is heard from the listener, which stands where the player would.
  const Vector3 player = playerTransform_ ? playerTransform_->getOwner()->getPosition()
                                          : SoundManager::get().getListenerPosition();
  // The check is strict: a player 24.9 units away triggers the waterfall, but one exactly 25 units
  // away does not.
  if (owner_->getPosition().distanceXZ(player) >= 25.0f) return;
  if (SoundComp* sound = owner_->getComponent<SoundComp>()) sound->playSound("waterfall", true);
  D3DXQUATERNION still;
  D3DXQuaternionIdentity(&still);
  ParticleSystemManager::get().spawnGroup("waterfall_vertical", true, owner_->getPosition(), still);
  // Deactivating the component makes the trigger fire only once.
  deactivate();
}
