#include "game/gameplay/SmashComp.h"

#include "game/core/Entity.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/physics/CharacterControllerComp.h"

SmashComp::~SmashComp() {
  EventDispatcher::get().unsubscribe("smash", listenerKey(this));
  GameplayManager::get().removeComponent(this);
}

void SmashComp::markForRemoval() {
  EventDispatcher::get().unsubscribe("smash", listenerKey(this));
  // The removal mark is set too, so the gameplay list lets go of the component with its entity.
  aicontroller::markForRemoval();
}

void SmashComp::init() {
  Entity* owner = getOwner();
  body = owner ? owner->findComponent<CharacterControllerComp>() : nullptr;
  if (body == nullptr && owner != nullptr && owner->getParentEntity() != nullptr)
    body = owner->getParentEntity()->findComponent<CharacterControllerComp>();
  registerStates();
  EventDispatcher::get().subscribe("smash", [this](Event& e) { onSmash(e); }, listenerKey(this));
  GameplayManager::get().addComponent(this);
}

void SmashComp::update() { runCurrentState(); }

void SmashComp::registerStates() {
  smashElapsed = 0.0f;
  smashDuration = 1.0f;
  addState("idleSmashState", &SmashComp::idleSmashState);
  addState("smashingState", &SmashComp::smashingState);
  changeState("idleSmashState");
}

void SmashComp::onSmash(Event&) {
  if (body == nullptr) return;
  PhysicBodyComp* ground = nullptr;
  if (body->checkGround(&ground)) changeState("smashingState");
}

void SmashComp::idleSmashState() {}

void SmashComp::smashingState() {
  // The unscaled delta: the smash slows the game, and this second runs in real time.
  smashElapsed += GameTimer::get().smoothedDelta;
  if (smashElapsed > smashDuration) {
    smashElapsed = 0.0f;
    changeState("idleSmashState");
    GameTimer::get().timeScale = 1.0f;
  }
}
