/*
 * Opens a level object once its guarding enemies' fight ends. init picks a rigid animation, or
 * else a bone animation with its sound, and subscribes to the combat-ended event. The first update
 * looks up the group name of the nearest guarding enemy. onCombatEnded then starts the animation
 * only when the event's "type" equals that name. In the bone variant every update also steps the
 * shared motion helper, which onCombatEnded arms through triggered.
 */
#include "game/gameplay/mechanisms/WinCombatAnimComp.h"

#include <vector>

#include "game/ai/BTGuardian.h"
#include "game/animation/BonesAnimationComp.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/mechanisms/EventRead.h"
#include "game/sound/SoundComp.h"

namespace {
// Enemies farther than this do not guard the object.
constexpr float kGroupReach = 300.0f;
}

WinCombatAnimComp::~WinCombatAnimComp() {
  EventDispatcher::get().unsubscribe(EventNames::COMBAT_ENDED, listenerKey(this));
  GameplayManager::get().removeComponent(this);
}

void WinCombatAnimComp::init() {
  Entity* owner = getOwner();
  // Reset here so that a re-init looks the group up again on its next update.
  groupLookedUp = false;
  rigidVariant = true;
  ownTransform = owner->getTransform();
  rigid = owner->getComponent<RigidAnimationComp>();
  if (rigid == nullptr) {
    bones = owner->findComponent<BonesAnimationComp>();
    // The bone variant is chosen even when findComponent finds no bones; onCombatEnded then does
    // nothing.
    rigidVariant = false;
  }
  EventDispatcher::get().subscribe(EventNames::COMBAT_ENDED, [this](Event& e) { onCombatEnded(e); },
                                   listenerKey(this));
  // Reset and seeded with the current position, so the motion state starts from where the object
  // stands.
  motion = BonePlatformMotion();
  motion.lastPosition = ownTransform->getPosition();
  if (!rigidVariant) sound = owner->getComponent<SoundComp>();
  GameplayManager::get().addComponent(this);
}

void WinCombatAnimComp::markForRemoval() {
  EventDispatcher::get().unsubscribe(EventNames::COMBAT_ENDED, listenerKey(this));
  Component::markForRemoval();
}

void WinCombatAnimComp::findGroup() {
  std::vector<Entity*> enemies;
  EntityManager::get().getEntitiesByTag(enemies, "enemy");
  const Vector3& here = ownTransform->getPosition();
  float best = kGroupReach;
  for (Entity* enemy : enemies) {
    const float d = enemy->getTransform()->getDistanceXZTo(here);
    // Using >= keeps the first of equally distant enemies and excludes one at exactly 300. For
    // example, guardians at 120 and 80 give the group of the one at 80.
    if (d >= best) continue;
    // An enemy without its tree belongs to no group.
    const BTGuardian* tree = enemy->getComponent<BTGuardian>();
    if (tree == nullptr) continue;
    best = d;
    groupName = tree->getGroupName();
  }
}

void WinCombatAnimComp::update() {
  // The group is looked up once, on the first update rather than in init, and stays fixed
  // afterwards even if enemies move.
  if (!groupLookedUp) {
    findGroup();
    groupLookedUp = true;
  }
  if (!rigidVariant) motion.step(ownTransform->getPosition(), bones, sound);
}

void WinCombatAnimComp::onCombatEnded(Event& event) {
  if (eventParamOr<std::string>(event.params, "type", std::string()) != groupName) return;
  if (rigidVariant) {
    if (rigid != nullptr) rigid->play();
  } else if (bones != nullptr) {
    bones->playCycle("move");
    motion.triggered = true;
  }
}
