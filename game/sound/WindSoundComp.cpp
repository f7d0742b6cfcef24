/*
 * Keeps two different wind sounds playing around the player. After init() caches the transforms
 * and the SoundComp, each update moves the owner onto the player. It then refills every slot whose
 * sound has stopped, picking a wind name that is in neither slot.
 */
#include "game/sound/WindSoundComp.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/sound/SoundComp.h"

WindSoundComp::~WindSoundComp() { GameplayManager::get().removeComponent(this); }

void WindSoundComp::init() {
  if (owner_ == nullptr) return;
  soundComp_ = owner_->getComponent<SoundComp>();
  ownTransform_ = owner_->getTransform();
  playerTransform_ = EntityManager::get().getPlayerTransform();
  for (int i = 0; i < 6; ++i) names_[i] = "wind" + std::to_string(i + 1);
  // A name that is never loaded, so the first update fills both slots.
  for (std::string& s : slots_) s = " ";
  GameplayManager::get().addComponent(this);
}

void WindSoundComp::update() {
  if (playerTransform_ == nullptr) playerTransform_ = EntityManager::get().getPlayerTransform();
  if (ownTransform_ != nullptr && playerTransform_ != nullptr)
    ownTransform_->setPosition(playerTransform_->getOwner()->getPosition());
  if (soundComp_ == nullptr) return;
  for (std::string& s : slots_) {
    if (soundComp_->isSoundActive(s)) continue;
    const std::string& next = pickWindSound();
    soundComp_->playSound(next, false);
    // The slot is written before the next slot is filled, so the second pick already excludes the
    // first one's new sound and the two slots differ.
    s = next;
  }
}

const std::string& WindSoundComp::pickWindSound() {
  // The whole second seeds the draw, so picks within the same second follow the same sequence
  // unless a slot's contents change the outcome.
  unsigned start = static_cast<unsigned>(static_cast<int>(GameTimer::get().getTime()));
  random_.srand(start);
  // Bounded: with fewer free names than slots the search would never end.
  for (int tries = 0; tries < 64; ++tries) {
    // Each try reseeds with a running sum that grows by at least 10. With start 7, the first try
    // seeds 17 plus the first draw.
    start = start + static_cast<unsigned>(random_.rand()) + 10u;
    random_.srand(start);
    const std::string& candidate = names_[random_.rand() % 6];
    if (candidate != slots_[0] && candidate != slots_[1]) return candidate;
  }
  // If no try succeeded, this falls back to the first name in order that neither slot holds.
  for (const std::string& n : names_)
    if (n != slots_[0] && n != slots_[1]) return n;
  return names_[0];
}
