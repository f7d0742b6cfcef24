/*
 * Builds a self-extending path of platforms. rise marks a platform risen, plays its animation and
 * sound, and creates a trigger entity named after it, kept in triggers_. When that trigger is
 * first entered, "trigger_first_enter" carries the name as "type", so the matching platform calls
 * riseNearest, which rises the closest unrisen platform. update keeps the newest trigger's physics
 * body on the platform, and markForRemoval and the destructor drop the subscription and the
 * gameplay registration.
 */
#include "game/gameplay/mechanisms/RisePlatformComp.h"

#include <limits>

#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/gameplay/mechanisms/EventRead.h"
#include "game/physics/PhysicBodyComp.h"
#include "game/sound/SoundComp.h"

RisePlatformComp::RisePlatformComp() = default;

// The trigger entities in triggers_ are freed by their unique_ptrs after this body runs.
RisePlatformComp::~RisePlatformComp() {
  EventDispatcher::get().unsubscribe(EventNames::TRIGGER_FIRST_ENTER, listenerKey(this));
  GameplayManager::get().removeComponent(this);
}

void RisePlatformComp::init() {
  Entity* owner = getOwner();
  name = owner->getName();
  ownTransform = owner->getTransform();
  animation = owner->getComponent<RigidAnimationComp>();
  EventDispatcher::get().subscribe(EventNames::TRIGGER_FIRST_ENTER, [this](Event& e) { onTriggerFirstEnter(e); },
                                   listenerKey(this));
  GameplayManager::get().addComponent(this);
}

void RisePlatformComp::markForRemoval() {
  EventDispatcher::get().unsubscribe(EventNames::TRIGGER_FIRST_ENTER, listenerKey(this));
  // Each trigger built so far is marked for removal too, so it leaves with the platform.
  for (const auto& trigger : triggers_) trigger->markForRemoval();
  Component::markForRemoval();
}

void RisePlatformComp::update() {
  Entity* trigger = getTriggerEntity();
  if (trigger == nullptr || ownTransform == nullptr) return;
  // Only the newest trigger follows the platform; triggers from earlier rises stay where they were
  // placed.
  if (PhysicBodyComp* body = trigger->findComponent<PhysicBodyComp>()) body->setPosition(ownTransform->getPosition());
}

void RisePlatformComp::rise() {
  // Set first, so any later riseNearest skips this platform.
  risen = true;
  if (animation != nullptr) animation->play();
  if (SoundComp* sound = getOwner()->getComponent<SoundComp>()) sound->playSound("platform_up", false);
  // The trigger has the platform's name, so its first entry names this platform.
  std::unique_ptr<Entity> trigger(new Entity);
  trigger->setName(name);
  trigger->setTag("trigger");
  if (ownTransform != nullptr) trigger->getTransform()->setPosition(ownTransform->getPosition());
  TriggerBuilder builder;
  builder.beginEntity(trigger.get());
  builder.createCollisionShape(trigger.get(), name);
  // init runs after the shape is in place; from here triggers_ owns the entity.
  trigger->init();
  triggers_.push_back(std::move(trigger));
}

void RisePlatformComp::riseNearest() {
  std::vector<Entity*> platforms;
  EntityManager::get().getEntitiesByTag(platforms, "trigger_rigidanim");
  RisePlatformComp* nearest = nullptr;
  // Starts at the largest float so any finite distance wins the first comparison.
  float best = std::numeric_limits<float>::max();
  for (Entity* candidate : platforms) {
    RisePlatformComp* platform = candidate->getComponent<RisePlatformComp>();
    if (platform == nullptr || platform->hasRisen()) continue;
    // Distances are measured in the XZ plane from this platform. Without a transform every
    // candidate scores 0, so the first unrisen one in the list wins. The strict < gives ties to
    // the earlier candidate: distances 6, 3, 3 choose the second.
    const float d = ownTransform != nullptr ? ownTransform->getDistanceXZTo(candidate->getPosition()) : 0.0f;
    if (d < best) {
      best = d;
      nearest = platform;
    }
  }
  // When every tagged platform has risen, nothing happens.
  if (nearest != nullptr) nearest->rise();
}

void RisePlatformComp::onTriggerFirstEnter(Event& event) {
  // Events whose "type" names another platform are ignored, so each trigger advances the path only
  // through the platform that built it.
  if (eventParamOr<std::string>(event.params, "type", std::string()) == name) riseNearest();
}
