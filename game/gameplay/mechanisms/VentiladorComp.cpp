#include "game/gameplay/mechanisms/VentiladorComp.h"

#include "game/ai/AIManager.h"
#include "game/core/Entity.h"
#include "game/core/EventNames.h"
#include "game/core/EventParams.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/physics/PhysicBodyComp.h"

namespace {
constexpr int kFanDamage = 2000;
constexpr float kPush = 60.0f;
constexpr float kLift = 120.0f;
}  // namespace

VentiladorComp::~VentiladorComp() { GameplayManager::get().removeComponent(this); }

void VentiladorComp::init() {
  ownTransform = getOwner()->getTransform();
  body = getOwner()->findComponent<PhysicBodyComp>();
  GameplayManager::get().addComponent(this);
  subscribe(EventNames::COLLISION_ENTER, [this](Event& e) { onTouch(e); }, listenerKey(this));
  // Another key: the dispatcher keeps one subscription per key and name, and both names share the handler.
  subscribe(EventNames::COLLISION_FIRST_ENTER, [this](Event& e) { onTouch(e); }, listenerKey(&body));
}

void VentiladorComp::onTouch(Event&) {
  // Whatever touched the fan, it is the player who is hit.
  const Vector3& left = ownTransform->getLeft();
  EventParams params;
  params["damage"] = kFanDamage;
  params["forceDir"] = Vector3(kPush * left.x, kLift, kPush * left.z);
  AIManager::get().sendMessageTo("player", "processImpact", &params);
}
