/*
 * Plays a crackle once per handler when a "smash" event comes while the player stands on the
 * floating platform nearest the handler's entity. init picks the nearest of three named platforms
 * by ground-plane distance and subscribes, keyed by the handler's address. The destructor
 * unsubscribes only after init has subscribed. onSmash compares the name of the player's ground
 * entity with the chosen platform and plays through the owner's SoundComp.
 */
#include "game/sound/SmashSoundHandler.h"

#include <limits>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/sound/SoundComp.h"

namespace {
const char* const kPlatforms[3] = {"cucharabridge", "p_floating_b002", "p_floating_b003"};
// The handler's address is the key, so unsubscribe removes only this handler's listener.
ListenerKey keyOf(const SmashSoundHandler* h) { return reinterpret_cast<ListenerKey>(h); }
}  // namespace

std::string SmashSoundHandler::nearestPlatform(const Vector3& point) {
  float d[3];
  for (int i = 0; i < 3; ++i) {
    // A platform the level lacks is infinitely far.
    const Entity* e = EntityManager::get().getEntityByName(kPlatforms[i]);
    d[i] = e ? point.distanceXZ(e->getPosition()) : std::numeric_limits<float>::infinity();
  }
  // The comparisons are strict: distances of 3, 2 and 2 fail both tests and give the third name.
  // With all three platforms missing, every distance is infinite and the third name is chosen.
  if (d[0] < d[1] && d[0] < d[2]) return kPlatforms[0];
  if (d[1] < d[0] && d[1] < d[2]) return kPlatforms[1];
  return kPlatforms[2];
}

void SmashSoundHandler::init() {
  crackled_ = false;
  // Without an owner, the distance is measured from a default Vector3.
  platformName_ = nearestPlatform(owner_ ? owner_->getPosition() : Vector3());
  EventDispatcher::get().subscribe("smash", [this](Event& e) { onSmash(e); }, keyOf(this));
  subscribed_ = true;
}

SmashSoundHandler::~SmashSoundHandler() {
  if (subscribed_) EventDispatcher::get().unsubscribe("smash", keyOf(this));
}

void SmashSoundHandler::onSmash(Event&) {
  if (crackled_ || owner_ == nullptr) return;
  // The player is found by its "player" tag on each smash.
  Entity* player = EntityManager::get().getEntityByTag("player");
  CharacterControllerComp* body = player ? player->findComponent<CharacterControllerComp>() : nullptr;
  if (body == nullptr) return;
  if (body->getGroundEntityName() != platformName_) return;
  if (SoundComp* sound = owner_->getComponent<SoundComp>()) sound->playSound("crackle", false);
  // The flag is set even when the owner has no SoundComp, so a later smash plays nothing either.
  crackled_ = true;
}
