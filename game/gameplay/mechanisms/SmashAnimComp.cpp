/*
 * Plays the entity's rigid animation on the first "entity_smashed" received through the
 * component's own subscription. The played flag makes later events do nothing, and markForRemoval
 * ends the subscription before setting the base removal mark.
 */
#include "game/gameplay/mechanisms/SmashAnimComp.h"

#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"

void SmashAnimComp::init() {
  animation = getOwner()->findComponent<RigidAnimationComp>();
  subscribe(EventNames::ENTITY_SMASHED, [this](Event& e) { onSmashed(e); }, listenerKey(this));
}

void SmashAnimComp::markForRemoval() {
  // The same key is cleared on both the global dispatcher and the component's own subscription, so
  // the handler is gone whichever one held it.
  EventDispatcher::get().unsubscribe(EventNames::ENTITY_SMASHED, listenerKey(this));
  unsubscribe(EventNames::ENTITY_SMASHED, listenerKey(this));
  Component::markForRemoval();
}

void SmashAnimComp::onSmashed(Event&) {
  // played is public, so setting it to true from outside also stops the animation from starting.
  if (played) return;
  played = true;
  if (animation != nullptr) animation->play();
}
