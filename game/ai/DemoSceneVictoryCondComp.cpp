/*
 * Runs a three-state death watch on the player every frame. idle tests life and height, playerDead
 * waits kDeadWait seconds, and goToLastCheckpoint pins the player's body to the stored pose before
 * announcing the respawn and returning to idle. The player's pointers come from onSceneLoaded, and
 * the shared timer is zeroed before each timed state, so each wait starts from nothing. A separate
 * listener replays the checkpoint particles when a check trigger is entered, and listening_ makes
 * the unsubscribe happen once.
 */
#include "game/ai/DemoSceneVictoryCondComp.h"

#include "game/ai/AIPlayer.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/LogicParams.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/CollisionEventKeys.h"

namespace {
const D3DXQUATERNION kNoRotation(0, 0, 0, 1);

bool isCheckTrigger(const std::string& name) {
  return name == "trigger_check" || name == "trigger_check001" || name == "trigger_check002" ||
         name == "trigger_cin_check";
}

// A missing character, or one without a ragdoll, is skipped, so a level lacking either one still
// respawns.
void disableRagdollOf(const char* tag) {
  Entity* character = EntityManager::get().getEntityByTag(tag);
  RagdollControllerComp* ragdoll = character != nullptr ? character->findComponent<RagdollControllerComp>() : nullptr;
  if (ragdoll == nullptr) return;
  ragdoll->disableRagdoll();
  // The controller stops holding the character where it fell (activate clears its flag).
  ragdoll->activate();
}
}  // namespace

DemoSceneVictoryCondComp::DemoSceneVictoryCondComp() {
  // The switch keeps the member's address, so the destructor unregisters it before the object
  // goes.
  LogicParams::get().registerParam("enableVictory", &enableVictory);
}

DemoSceneVictoryCondComp::~DemoSceneVictoryCondComp() {
  LogicParams::get().unregisterParam("enableVictory", &enableVictory);
  GameplayManager::get().removeComponent(this);
  if (listening_) EventDispatcher::get().unsubscribe(EventNames::TRIGGER_FIRST_ENTER, listenerKey(this));
}

void DemoSceneVictoryCondComp::init() {
  addState("idle", &DemoSceneVictoryCondComp::idle);
  addState("playerDead", &DemoSceneVictoryCondComp::playerDead);
  addState("goToLastCheckpoint", &DemoSceneVictoryCondComp::goToLastCheckpoint);
  changeState("idle");
  GameplayManager::get().addComponent(this);
  EventDispatcher::get().subscribe(EventNames::TRIGGER_FIRST_ENTER, [this](Event& e) { onTriggerFirstEnter(e); },
                                   listenerKey(this));
  listening_ = true;
}

void DemoSceneVictoryCondComp::markForRemoval() {
  if (listening_) EventDispatcher::get().unsubscribe(EventNames::TRIGGER_FIRST_ENTER, listenerKey(this));
  // Cleared so that the destructor does not unsubscribe a second time.
  listening_ = false;
  aicontroller::markForRemoval();
}

void DemoSceneVictoryCondComp::onSceneLoaded() {
  // A level without a player has nothing to watch: the states then wait without touching anything.
  Entity* player = EntityManager::get().getEntityByTag("player");
  playerController = player != nullptr ? player->getComponent<AIPlayer>() : nullptr;
  body = player != nullptr ? player->findComponent<CharacterControllerComp>() : nullptr;
  playerTransform = player != nullptr ? player->getTransform() : nullptr;
  if (playerTransform == nullptr) return;
  // The player's pose at scene load is the first checkpoint, so a death before any setCheckpoint
  // respawns the player there.
  checkpointPosition = playerTransform->getPosition();
  checkpointRotation = playerTransform->getRotation();
}

void DemoSceneVictoryCondComp::update() { runCurrentState(); }

void DemoSceneVictoryCondComp::setCheckpoint(const Vector3& position, const D3DXQUATERNION& rotation) {
  checkpointPosition = position;
  checkpointRotation = rotation;
}

void DemoSceneVictoryCondComp::onTriggerFirstEnter(Event& event) {
  const std::string* type = event.params.findString(CollisionEventKeys::TYPE);
  // A missing type parameter or any other trigger name is ignored.
  if (type == nullptr || !isCheckTrigger(*type)) return;
  // The glow plays again where its group stands: it is placed by the level, not moved here.
  ParticleSystemManager::get().restartGroup("enter_checkpoint", false, Vector3(), kNoRotation);
}

void DemoSceneVictoryCondComp::idle() {
  if (playerController == nullptr || playerTransform == nullptr) return;
  const float height = playerTransform->getPosition().y;
  // Either case ends the wait. A player still alive at height -6 dies by the fall, with fellOff
  // true. A player whose life ran out at height 0 gets fellOff false.
  if (playerController->isAlive() && !(height < kFallHeight)) return;
  fellOff = height < kFallHeight;
  timer = 0.0f;
  // This is sent only once per death, because the following frames run playerDead instead of idle.
  EventDispatcher::get().sendEvent(Event(EventNames::PLAYER_DEAD));
  changeState("playerDead");
}

void DemoSceneVictoryCondComp::playerDead() {
  timer += GameTimer::get().delta;
  if (timer < kDeadWait) return;
  timer = 0.0f;
  changeState("goToLastCheckpoint");
}

void DemoSceneVictoryCondComp::goToLastCheckpoint() {
  // Repeated every frame of this state, like the pose below, so the body stays held at the
  // checkpoint for the whole hold.
  disableRagdollOf("hun");
  disableRagdollOf("po");
  if (body != nullptr) {
    body->setTransform(checkpointPosition, checkpointRotation);
    // The fall took the body out of play; back at the checkpoint it collides and enters
    // triggers again (the next checkpoint must still see the player).
    body->activate();
  }
  timer += GameTimer::get().delta;
  // At 60 frames per second, the 0.2 second hold lasts about 12 frames.
  if (timer < kHoldAtCheckpoint) return;
  timer = 0.0f;
  EventDispatcher::get().sendEvent(Event(EventNames::RESPAWN_TO_LAST_CHECKPOINT));
  changeState("idle");
}
