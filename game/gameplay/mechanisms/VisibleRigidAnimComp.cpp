/*
 * Plays its entity's rigid animation whenever something collides with it while the player's
 * AIPlayer reports itself visible. init finds the animation and subscribes the touch handler to
 * collision entry. The destructor undoes the gameplay registration, and markForRemoval ends the
 * subscription.
 */
#include "game/gameplay/mechanisms/VisibleRigidAnimComp.h"

#include "game/ai/AIPlayer.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameplayManager.h"

VisibleRigidAnimComp::~VisibleRigidAnimComp() { GameplayManager::get().removeComponent(this); }

void VisibleRigidAnimComp::init() {
  animation = getOwner()->findComponent<RigidAnimationComp>();
  subscribe(EventNames::COLLISION_ENTER, [this](Event& e) { onTouch(e); }, listenerKey(this));
  GameplayManager::get().addComponent(this);
}

void VisibleRigidAnimComp::markForRemoval() {
  EventDispatcher::get().unsubscribe(EventNames::COLLISION_ENTER, listenerKey(this));
  // The own subscription ends too: a removed entity's prop no longer answers touches.
  unsubscribe(EventNames::COLLISION_ENTER, listenerKey(this));
  Component::markForRemoval();
}

void VisibleRigidAnimComp::onTouch(Event&) {
  // The player and its controller are looked up on every touch; a missing player, controller or
  // animation makes the touch do nothing. With no played flag, each touch while the player is
  // visible calls play again.
  Entity* player = EntityManager::get().getEntityByTag("player");
  AIPlayer* controller = player ? player->getComponent<AIPlayer>() : nullptr;
  if (controller != nullptr && controller->isVisible() && animation != nullptr) animation->play();
}
