/*
 * Starts an animation on its entity when a "smash" arrives while the player stands on a source
 * platform chosen once at init. init picks the animation kind (a rigid animation on the entity,
 * otherwise bones via findComponent), subscribes, and calls chooseSource to fix sourceName.
 * onSmash compares the player's ground entity name with sourceName and starts the animation at
 * most once. update steps the BonePlatformMotion for the bones variant only, passing the position,
 * the bone animation and the sound.
 */
#include "game/gameplay/mechanisms/SmashAnimByDistanceComp.h"

#include <limits>

#include "game/animation/BonesAnimationComp.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/sound/SoundComp.h"

SmashAnimByDistanceComp::~SmashAnimByDistanceComp() {
  EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this));
  GameplayManager::get().removeComponent(this);
}

void SmashAnimByDistanceComp::init() {
  Entity* owner = getOwner();
  ownTransform = owner->getTransform();
  rigid = owner->getComponent<RigidAnimationComp>();
  if (rigid == nullptr) {
    bones = owner->findComponent<BonesAnimationComp>();
    // rigidVariant starts true, so it is false only when the owner has no rigid animation.
    rigidVariant = false;
  }
  EventDispatcher::get().subscribe(EventNames::SMASH, [this](Event& e) { onSmash(e); }, listenerKey(this));
  motion.triggered = false;
  chooseSource();
  // Seeds the motion with the starting position before any update steps it.
  motion.lastPosition = ownTransform->getPosition();
  // Only the bones variant uses a sound; the rigid variant leaves sound null.
  if (!rigidVariant) sound = owner->getComponent<SoundComp>();
  GameplayManager::get().addComponent(this);
}

void SmashAnimByDistanceComp::chooseSource() {
  // This one entity is bound to cucharabridge whatever the distances.
  if (getOwner()->getName() == "smashplat004") {
    sourceName = "cucharabridge";
    return;
  }
  // A piece the level lacks is infinitely far, so it is never the nearest.
  const EntityManager& entities = EntityManager::get();
  const Vector3& here = ownTransform->getPosition();
  auto distanceTo = [&](const char* name) {
    const Entity* e = entities.getEntityByName(name);
    return e != nullptr ? here.distanceXZ(e->getPosition()) : std::numeric_limits<float>::infinity();
  };
  const float dc = distanceTo("cucharabridge");
  const float d2 = distanceTo("p_floating_b002");
  const float d3 = distanceTo("p_floating_b003");
  // The comparisons are strict, so a piece is chosen only when it is nearer than both others. Any
  // tie for nearest falls to p_floating_b003, and so does a level with none of the three. Example:
  // dc 4, d2 4, d3 9 chooses p_floating_b003.
  if (dc < d2 && dc < d3) sourceName = "cucharabridge";
  else if (d2 < dc && d2 < d3) sourceName = "p_floating_b002";
  else sourceName = "p_floating_b003";
}

void SmashAnimByDistanceComp::markForRemoval() {
  EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this));
  Component::markForRemoval();
}

void SmashAnimByDistanceComp::onSmash(Event&) {
  // After one accepted smash, later smashes are ignored for the life of the component.
  if (motion.triggered) return;
  Entity* player = EntityManager::get().getEntityByTag("player");
  CharacterControllerComp* body = player ? player->findComponent<CharacterControllerComp>() : nullptr;
  // A missing player, a missing body, or a player standing on any other entity rejects the smash
  // without setting triggered.
  if (body == nullptr || body->getGroundEntityName() != sourceName) return;
  if (rigidVariant) {
    if (rigid != nullptr) rigid->play();
  } else if (bones != nullptr) {
    bones->playAction("away");
  }
  // Set even when the chosen animation pointer is null, so the component never tries again.
  motion.triggered = true;
}

void SmashAnimByDistanceComp::update() {
  if (!rigidVariant) motion.step(ownTransform->getPosition(), bones, sound);
}
