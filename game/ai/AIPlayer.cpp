/*
 * Drives the player entity: the life both characters share, the attacker slots, the script
 * parameters, and which of the entities tagged "hun" and "po" is enabled. init registers four
 * states: the two change states enable one character, disable the other, hand over the target
 * enemy and settle in "hun" or "po", whose handlers are empty. It also finds both character
 * controllers and subscribes to the respawn event; the destructor undoes these only when init ran.
 * Requests, state queries and hit messages reach the owner's transform children whose tag equals
 * the current state's name.
 */
#include "game/ai/AIPlayer.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayerHun.h"
#include "game/ai/AIPlayerPo.h"
#include "game/ai/BTGuardian.h"
#include "game/ai/CharacterMovements.h"
#include "game/animation/AnimationComp.h"
#include "game/effects/DemoRenderManager.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/LogicParams.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/sound/SoundComp.h"

AIPlayer::AIPlayer() = default;

// Only a controller whose init ran has registrations to undo, so one that was never initialised
// skips all of them.
AIPlayer::~AIPlayer() {
  if (!registered_) return;
  AIManager::get().unregisterController(this);
  EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
  LogicParams& logic = LogicParams::get();
  logic.unregisterParam("pauseDead", &pauseDead);
  logic.unregisterFloatParam("playerLife", &playerLife);
  logic.unregisterParam("gravityOn", &gravityOn);
  logic.unregisterParam("isPoVisible", &isPoVisible);
  logic.unregisterParam("isOnWar", &isOnWar);
}

// Rebuilds the slots with attackerSlotCount entries, all empty (3 gives {-1, -1, -1}). It sets
// firstSwitch, so the change state entered next plays no particles or sound. The war flags and
// timers are left alone.
void AIPlayer::resetFields() {
  playerLife = 300.0f;
  gravityOn = true;
  attackerSlots.assign(static_cast<size_t>(attackerSlotCount), -1);
  isPoVisible = true;
  firstSwitch = true;
  pauseDead = false;
}

void AIPlayer::registerStates() {
  resetFields();
  if (owner_ != nullptr) body = owner_->findComponent<CharacterControllerComp>();
  addState("changeToHun", &AIPlayer::changeToHun);
  addState("changeToPo", &AIPlayer::changeToPo);
  addState("hun", &AIPlayer::hunState);
  addState("po", &AIPlayer::poState);
  // Po starts a level; a level whose po has no controller starts with hun, so it stays playable.
  changeState(poHasController() ? "changeToPo" : "changeToHun");
}

bool AIPlayer::poHasController() const {
  Entity* poEntity = EntityManager::get().getEntityByTag("po");
  if (poEntity == nullptr) return false;
  for (Component* c : poEntity->getComponents())
    if (dynamic_cast<aicontroller*>(c) != nullptr) return true;
  return false;
}

// The states are registered, which already picks the opening change state, before the hun, po,
// movement and sound look-ups. The script names registered here are the ones the destructor
// removes.
void AIPlayer::init() {
  registerStates();
  EntityManager& em = EntityManager::get();
  Entity* hunEntity = em.getEntityByTag("hun");
  hun = hunEntity ? hunEntity->getComponent<AIPlayerHun>() : nullptr;
  Entity* poEntity = em.getEntityByTag("po");
  po = poEntity ? poEntity->getComponent<AIPlayerPo>() : nullptr;
  movements = owner_ ? owner_->getComponent<CharacterMovements>() : nullptr;
  sound = owner_ ? owner_->getComponent<SoundComp>() : nullptr;
  AIManager::get().registerController(this);
  EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event& e) { onRespawn(e); },
                                   listenerKey(this));
  LogicParams& logic = LogicParams::get();
  logic.registerParam("pauseDead", &pauseDead);
  logic.registerFloatParam("playerLife", &playerLife);
  logic.registerParam("gravityOn", &gravityOn);
  logic.registerParam("isPoVisible", &isPoVisible);
  logic.registerParam("isOnWar", &isOnWar);
  registered_ = true;
  switchTimer = 0.0f;
  warCheckTimer = 0.0f;
  isOnWar = false;
  previousIsOnWar = false;
}

void AIPlayer::onRespawn(Event&) { onSceneReset(); }

// The character that was active is entered again through its change state, silently because
// resetFields set firstSwitch. Any other state, including a switch still under way toward po,
// falls back to hun.
void AIPlayer::onSceneReset() {
  const bool poActive = getState() == "po";
  resetFields();
  changeState(poActive ? "changeToPo" : "changeToHun");
}

void AIPlayer::update() {
  const float dt = GameTimer::get().delta;
  // The half second between two switches is the player's, not only the game's: at a frame
  // a second the game's held clock runs at a tenth of the clock's, and a click seconds later
  // was lost.
  switchTimer += std::max(dt, GameTimer::get().frameTime);
  // switchTimer restarts on every press that passes the half-second gate, even when requestSwitch
  // refuses it, so a refused press also makes the next one wait.
  if (ControlSettings::get().isActionJustPressed(CA_SWITCH_CHARACTER) && switchTimer > 0.5f) {
    requestSwitch();
    switchTimer = 0.0f;
  }
  // Slots of attackers that died or left the level are free again.
  EntityManager& em = EntityManager::get();
  // A slot is freed when its entity no longer exists, or when it is a guardian whose life is not
  // above 0. An entity without a guardian controller keeps its slot.
  for (int& slot : attackerSlots) {
    if (slot < 0) continue;
    const Entity* holder = em.getEntityById(static_cast<unsigned>(slot));
    const BTGuardian* guardian = holder != nullptr ? holder->getComponent<BTGuardian>() : nullptr;
    if (holder == nullptr || (guardian != nullptr && !(guardian->getLife() > 0.0f))) slot = -1;
  }
  if (body != nullptr) body->setGravityEnabled(gravityOn);
  // The near-enemy poll runs when the whole seconds of warCheckTimer are even. Setting the timer
  // to 1 afterwards makes it wait until the sum reaches 2 again, about 60 frames later at 60
  // frames a second. The first update after init polls at once, since the timer starts at 0.
  warCheckTimer += dt;
  if (static_cast<int>(warCheckTimer) % 2 == 0) {
    isOnWar = AIManager::get().isAnyEnemyNear();
    warCheckTimer = 1.0f;
    // warMode is written to the characters only when the poll result differs from the last one, so
    // it is not overwritten on every poll.
    if (isOnWar != previousIsOnWar) {
      if (hun != nullptr) hun->warMode = isOnWar;
      if (po != nullptr) po->warMode = isOnWar;
    }
  }
  previousIsOnWar = isOnWar;
  runCurrentState();
  // The inactive character's clock runs on: hun's smash look, po's invisibility and reveal.
  if (getState() == "po") {
    if (hun != nullptr) hun->advanceTimers();
  } else if (po != nullptr) {
    po->updateAbilityTimers();
  }
}

// A switch leaves only a settled "hun" or "po"; a missing character controller counts as not busy.
// Going to po also needs po to have a controller, while going back to hun has no such check.
void AIPlayer::requestSwitch() {
  const std::string state = getState();
  if (state == "hun" && (hun == nullptr || !hun->busy)) {
    if (poHasController()) changeState("changeToPo");
  } else if (state == "po" && (po == nullptr || !po->busy)) {
    changeState("changeToHun");
  }
}

// Enables hun before disabling po and hands po's target enemy to hun, so the fight goes on against
// the same enemy. isPoVisible is cleared for scripts, and "hun" is entered last.
void AIPlayer::changeToHun() {
  EntityManager& em = EntityManager::get();
  if (Entity* h = em.getEntityByTag("hun")) h->enable();
  if (Entity* p = em.getEntityByTag("po")) p->disable();
  if (hun != nullptr && po != nullptr) hun->focusEnemy = po->focusEnemy;
  if (!firstSwitch) switchEffects("changeHun");
  firstSwitch = false;
  isPoVisible = false;
  DemoRenderManager::get().onChangeToHun();
  // One line a switch: the only sign outside the process of who is playing.
  Log::debugPrint("player: hun is active\n");
  changeState("hun");
}

void AIPlayer::changeToPo() {
  EntityManager& em = EntityManager::get();
  if (Entity* p = em.getEntityByTag("po")) p->enable();
  if (Entity* h = em.getEntityByTag("hun")) h->disable();
  if (hun != nullptr && po != nullptr) po->focusEnemy = hun->focusEnemy;
  if (!firstSwitch) switchEffects("changePo");
  firstSwitch = false;
  isPoVisible = true;
  DemoRenderManager::get().onChangeToPo();
  Log::debugPrint("player: po is active\n");
  changeState("po");
}

void AIPlayer::switchEffects(const char* particles) {
  if (Entity* player = EntityManager::get().getEntityByTag("player"))
    ParticleSystemManager::get().spawnGroup(particles, true, player->getPosition(), D3DXQUATERNION(0, 0, 0, 1));
  if (sound != nullptr) sound->playSound("change", false);
}

void AIPlayer::hunState() {}
void AIPlayer::poState() {}

// The current state's name serves as the tag of the character to reach. Every child of the owner's
// transform with that tag gets the request, through the AI manager, by its entity id.
void AIPlayer::requestState(const std::string& name) {
  if (owner_ == nullptr) return;
  const std::string state = getState();
  for (const auto& child : owner_->getTransform()->getChildren()) {
    Entity* e = child.second ? child.second->getOwner() : nullptr;
    if (e != nullptr && e->getTag() == state) AIManager::get().changeStateOf(static_cast<int>(e->getId()), name);
  }
}

bool AIPlayer::activeCharacterKnows(const std::string& name) const {
  if (owner_ == nullptr) return true;
  const std::string state = getState();
  for (const auto& child : owner_->getTransform()->getChildren()) {
    Entity* e = child.second ? child.second->getOwner() : nullptr;
    if (e != nullptr && e->getTag() == state && !AIManager::get().knowsState(static_cast<int>(e->getId()), name))
      return false;
  }
  return true;
}

// A damage that would leave life at 0 or below turns the hit into type 4 before it is passed on.
// For example, life 20 and damage 25 give -5, so the character gets the fatal type and life is
// clamped to 0. Only the first child that takes the message counts, and life drops only then.
// pauseDead keeps both the type and the life unchanged.
bool AIPlayer::onMessage(const std::string& name, EventParams* params) {
  const int damage = params ? params->get<int>("damage", 0) : 0;
  if (owner_ == nullptr) return false;
  const std::string state = getState();
  bool taken = false;
  for (const auto& child : owner_->getTransform()->getChildren()) {
    Entity* e = child.second ? child.second->getOwner() : nullptr;
    if (e == nullptr || e->getTag() != state) continue;
    if (!pauseDead && playerLife - static_cast<float>(damage) <= 0.0f && params != nullptr) (*params)["damageType"] = 4;
    if (AIManager::get().sendMessage(static_cast<int>(e->getId()), name, params)) {
      taken = true;
      break;
    }
  }
  if (!taken) return false;
  DemoRenderManager::get().notifyPlayerHit();
  if (!pauseDead) playerLife = std::max(playerLife - static_cast<float>(damage), 0.0f);
  return true;
}

bool AIPlayer::isVisible() const { return !(getState() == "po" && po != nullptr && po->invisible); }

void AIPlayer::enableRace() {
  if (hun != nullptr) hun->raceMode = true;
  if (po != nullptr) po->raceMode = true;
  if (movements != nullptr) movements->requestState("race");
}

void AIPlayer::pauseActiveAnimation(float seconds) {
  const std::string state = getState();
  if (state != "hun" && state != "po") return;
  Entity* active = EntityManager::get().getEntityByTag(state);
  if (active == nullptr) return;
  if (AnimationComp* animation = active->getComponent<AnimationComp>()) animation->holdFor(seconds);
}

// An id already held takes a further slot; releaseAttackerSlot empties every slot holding it.
bool AIPlayer::takeAttackerSlot(int entityId) {
  for (int& slot : attackerSlots)
    if (slot < 0) {
      slot = entityId;
      return true;
    }
  return false;
}

void AIPlayer::releaseAttackerSlot(int entityId) {
  for (int& slot : attackerSlots)
    if (slot == entityId) slot = -1;
}

// The search wraps to the first slot: with slots {7, -1, 9}, the next after 9 is 7 and the next
// after 7 is -1, an empty slot.
int AIPlayer::getNextAttacker(int entityId) const {
  const size_t n = attackerSlots.size();
  for (size_t i = 0; i < n; ++i)
    if (attackerSlots[i] == entityId) return attackerSlots[(i + 1) % n];
  return -1;
}

bool AIPlayer::hasFreeAttackerSlot() const {
  return std::find(attackerSlots.begin(), attackerSlots.end(), -1) != attackerSlots.end();
}

bool AIPlayer::hasAttacker(int entityId) const {
  return std::find(attackerSlots.begin(), attackerSlots.end(), entityId) != attackerSlots.end();
}

std::string AIPlayer::getActivePlayerName() const {
  std::string state = getState();
  if (state != "po" && state != "hun") state.clear();
  return state;
}
