/*
 * Owns the registry of every state-machine controller and behaviour tree of the level and drives
 * them each frame. A vector keeps the update order and an id map keyed by owner entity routes
 * messages and state requests. init subscribes to five events, resets the script switches and
 * registers them with LogicParams, then reads the combat file. update runs all active controllers,
 * prunes trees marked for removal, and updates a single active tree per frame in round-robin
 * order. The remaining methods answer player-centred queries about nearby enemies and manage the
 * attack slots and the "combat_ended" event.
 */
#include "game/ai/AIManager.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIEnemyInfo.h"
#include "game/ai/TurnAngles.h"
#include "game/ai/XMLAICombatParser.h"
#include "game/ai/aicontroller.h"
#include "game/ai/bt.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/Log.h"
#include "game/core/LogicParams.h"
#include "game/core/Profiler.h"

namespace {
const char* const kCombatFile = "data/IA/AICombat.xml";
constexpr float kReach = 3.0f;         // horizontal reach of the target queries
constexpr float kNearCombat = 22.0f;   // "an enemy is near" for the war music and stance
constexpr float kSmashCrowd = 5.0f;    // radius of the multi-smash count
constexpr float kFrontBound = 5.2359877f;

const AIEnemyInfo* enemyInfo(const Entity* e) { return e->findComponent<AIEnemyInfo>(); }

// A missing info component counts as not standing; the enemy also needs life above zero and no
// active ragdoll.
bool isStanding(const AIEnemyInfo* info) {
  return info != nullptr && info->getLife() > 0.0f && !info->isRagdollActive();
}

// A null or already listed item is ignored. emplace never overwrites an existing id, so when two
// components share an owner, only the first keeps the id entry.
template <class T>
void addOnce(std::vector<T*>& list, std::map<int, T*>& byId, T* item) {
  if (item == nullptr || std::find(list.begin(), list.end(), item) != list.end()) return;
  list.push_back(item);
  // An owner is needed for the id; an unowned component is updated but gets no messages.
  if (item->getOwner() != nullptr) byId.emplace(static_cast<int>(item->getOwnerId()), item);
}

// The map is keyed by id, not by item, so it is scanned by value. The entry is erased only when
// this item holds it, which leaves another component's entry for the same entity untouched.
template <class T>
void removeFrom(std::vector<T*>& list, std::map<int, T*>& byId, T* item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
  for (auto m = byId.begin(); m != byId.end(); ++m) {
    if (m->second == item) {
      byId.erase(m);
      break;
    }
  }
}
}  // namespace

void AIManager::init() {
  EventDispatcher& bus = EventDispatcher::get();
  const ListenerKey key = listenerKey(this);
  bus.subscribe("smash_start", [this](Event& e) { onSmashStart(e); }, key);
  bus.subscribe("enemy_dead", [this](Event& e) { onEnemyDead(e); }, key);
  bus.subscribe("pause_game", [this](Event& e) { onPauseGame(e); }, key);
  bus.subscribe("resume_game", [this](Event& e) { onResumeGame(e); }, key);
  bus.subscribe(EventNames::COMPONENT_REMOVED, [this](Event& e) { onComponentRemoved(e); }, key);
  multiSmash = false;
  enemyLife = true;
  treeCursor = 0;
  pauseAll = false;
  pauseEnemy = false;
  enemyAttack = true;
  smashCount = 0;
  lastEndedGroup.clear();
  LogicParams& logic = LogicParams::get();
  logic.registerParam("pauseAll", &pauseAll);
  logic.registerParam("pauseEnemy", &pauseEnemy);
  logic.registerParam("multiSmash", &multiSmash);
  logic.registerParam("enemyLife", &enemyLife);
  logic.registerParam("enemyAttack", &enemyAttack);
  // A failed read keeps the combat parameters from the previous load, even though the switches
  // above were just reset.
  loadCombatParameters(kCombatFile);
}

bool AIManager::loadCombatParameters(const std::string& path) {
  // The parser writes the values it reads straight into this manager.
  XMLAICombatParser parser(*this);
  if (parser.xmlParseFile(path)) return true;
  Log::errorOnce("aicombat:" + path, "%s; the combat parameters stay as they were", parser.getErrorText().c_str());
  return false;
}

void AIManager::update() {
  static Profile* const profile = Profiler::get().getEntry("ai");
  const ProfileScope timed(profile);
  // While paused, nothing is pruned either, so controllers and trees marked for removal stay
  // listed until play resumes.
  if (pauseAll) return;
  // By position: a controller's state may register another controller during the pass.
  // A controller whose entity is leaving goes at once rather than running on as a zombie.
  for (size_t i = 0; i < controllers_.size();) {
    aicontroller* c = controllers_[i];
    if (c->isMarkedForRemoval()) {
      // Erasing shifts the next controller into slot i, so i must not advance. Inactive
      // controllers stay registered and are only skipped.
      unregisterController(c);
      continue;
    }
    if (c->isActive()) c->update();
    ++i;
  }
  for (size_t i = 0; i < trees_.size();) {
    // Marked trees are pruned before a tree is chosen, so the cursor indexes only trees still in
    // the list.
    if (trees_[i]->isMarkedForRemoval())
      unregisterBehaviourTree(trees_[i]);
    else
      ++i;
  }
  // pauseEnemy stops only the trees; controllers have already run this frame.
  if (pauseEnemy) return;
  const int n = static_cast<int>(trees_.size());
  if (n == 0) return;
  // Starts at the tree after the last one updated and wraps to 0 when the cursor is on the last
  // index or past the end after removals. With n=4 and treeCursor=1, the order is 2,3,0,1; with
  // treeCursor=3 it starts at 0. If no tree is active, nothing runs and the cursor stays where it
  // was.
  int i = treeCursor < n - 1 ? treeCursor + 1 : 0;
  for (int visited = 0; visited < n; ++visited, i = (i + 1) % n) {
    bt* tree = trees_[static_cast<size_t>(i)];
    if (tree->isActive()) {
      treeCursor = i;
      tree->update();
      return;
    }
  }
}

void AIManager::clear() {
  controllers_.clear();
  controllersById_.clear();
  trees_.clear();
  treesById_.clear();
  attackSlots.clear();
}

void AIManager::registerController(aicontroller* controller) { addOnce(controllers_, controllersById_, controller); }

void AIManager::registerBehaviourTree(bt* tree) { addOnce(trees_, treesById_, tree); }

void AIManager::unregisterController(aicontroller* controller) {
  removeFrom(controllers_, controllersById_, controller);
}

void AIManager::unregisterBehaviourTree(bt* tree) { removeFrom(trees_, treesById_, tree); }

bool AIManager::sendMessage(int id, const std::string& name, EventParams* params) {
  bool result = false;
  const auto c = controllersById_.find(id);
  if (c != controllersById_.end()) result = c->second->onMessage(name, params);
  const auto t = treesById_.find(id);
  if (t != treesById_.end()) {
    // With enemyLife off, a "damage" of 0 is written, even when the key was absent. The controller
    // has already seen the original params, and a null params goes through unchanged.
    if (!enemyLife && params != nullptr) (*params)["damage"] = 0;
    // When both exist, the tree's answer replaces the controller's.
    result = t->second->onMessage(name, params);
  }
  return result;
}

bool AIManager::sendMessageTo(const std::string& entityName, const std::string& name, EventParams* params) {
  Entity* entity = EntityManager::get().getEntityByName(entityName);
  if (entity == nullptr) {
    Log::errorOnce("sendmessageto:" + entityName, "message \"%s\" to an entity \"%s\" that does not exist",
                   name.c_str(), entityName.c_str());
    return false;
  }
  return sendMessage(static_cast<int>(entity->getId()), name, params);
}

void AIManager::changeStateOf(int id, const std::string& stateName) {
  const auto c = controllersById_.find(id);
  if (c != controllersById_.end()) c->second->requestState(stateName);
  const auto t = treesById_.find(id);
  // Both the controller and the tree get the request when the entity has both.
  if (t != treesById_.end()) t->second->setCurrentNode(stateName);
}

bool AIManager::knowsState(int id, const std::string& stateName) const {
  const auto c = controllersById_.find(id);
  const auto t = treesById_.find(id);
  // An entity with no AI at all reports true, so callers do not reject a state nobody would handle
  // anyway.
  if (c == controllersById_.end() && t == treesById_.end()) return true;
  return (c != controllersById_.end() && c->second->hasState(stateName)) ||
         (t != treesById_.end() && t->second->findNode(stateName) != nullptr);
}

int AIManager::getAttackSlot(const std::string& slot) const {
  const auto it = attackSlots.find(slot);
  return it == attackSlots.end() ? -1 : it->second;
}

void AIManager::claimAttackSlot(const std::string& slot, int holder) {
  // emplace inserts -1 only for an unknown slot and otherwise returns the current holder. A slot
  // held by 7 that is claimed by 9 stays with 7.
  int& current = attackSlots.emplace(slot, -1).first->second;
  if (current == -1) current = holder;
}

void AIManager::onPauseGame(Event&) { pauseAll = true; }

void AIManager::onResumeGame(Event&) { pauseAll = false; }

void AIManager::onComponentRemoved(Event& event) {
  // The id is looked up in the owner-id maps, so it is treated as an entity id; -1 when the event
  // carries none. Only the component holding the entity's entry is removed.
  const int id = event.params.get<int>("id", -1);
  const auto c = controllersById_.find(id);
  if (c != controllersById_.end()) unregisterController(c->second);
  const auto t = treesById_.find(id);
  if (t != treesById_.end()) unregisterBehaviourTree(t->second);
}

void AIManager::onSmashStart(Event&) {
  Entity* player = EntityManager::get().getEntityByTag("player");
  if (player == nullptr) return;
  const Vector3 at = player->getPosition();
  smashCount = 0;
  // Counts active trees whose owner is enabled and lies within 5.0 of the player.
  for (bt* tree : trees_) {
    Entity* owner = tree->getOwner();
    if (tree->isActive() && owner != nullptr && owner->isEnabled() &&
        owner->getTransform()->getDistanceTo(at) < kSmashCrowd)
      ++smashCount;
  }
  // Three or more trees nearby set multiSmash; two or fewer leave it as it was, since nothing here
  // clears it. The count is zeroed again, so it means something only during this call.
  if (smashCount > 2) multiSmash = true;
  smashCount = 0;
}

void AIManager::onEnemyDead(Event& event) {
  const std::string origin = event.params.get("origin", "");
  std::vector<Entity*> enemies;
  EntityManager::get().getEntitiesByTag(enemies, "enemy");
  for (const Entity* e : enemies) {
    const AIEnemyInfo* info = enemyInfo(e);
    // Any living enemy of the same group means the combat is not over.
    if (info != nullptr && info->getLife() > 0.0f && info->getGroupName() == origin) return;
  }
  // One "combat_ended" per group, until another group has ended.
  if (origin == lastEndedGroup) return;
  Event ended("combat_ended");
  // The target is the entity named after the group, which may be null when no such entity exists.
  ended.params["target"] = EntityManager::get().getEntityByName(origin);
  ended.params["type"] = origin;
  EventDispatcher::get().sendEvent(ended);
  lastEndedGroup = origin;
}

Entity* AIManager::getEnemyInFront() const {
  Entity* player = EntityManager::get().getEntityByTag("player");
  if (player == nullptr) return nullptr;
  const TransformComp* from = player->getTransform();
  Entity* best = nullptr;
  // Starting at the bound admits only enemies whose absolute angle is below it. The comparison is
  // strict, so on a tie the enemy found first is kept.
  float bestAngle = kFrontBound;
  for (Entity* e : EntityManager::get().getActiveEntitiesByTag("enemy")) {
    if (!isStanding(enemyInfo(e))) continue;
    const Vector3 at = e->getPosition();
    if (from->getDistanceXZTo(at) >= kReach) continue;
    const float angle = std::fabs(from->getAngleTo(at));
    if (angle < bestAngle) {
      bestAngle = angle;
      best = e;
    }
  }
  return best;
}

Entity* AIManager::getEnemyInFocus(float referenceAngle, float& outAngle) const {
  EntityManager& entities = EntityManager::get();
  Entity* player = entities.getEntityByTag("player");
  Entity* cameraHolder = entities.getEntityByTag("mainCamera");
  const CameraComp* camera = cameraHolder ? cameraHolder->getComponent<CameraComp>() : nullptr;
  if (player == nullptr || camera == nullptr) return nullptr;
  // Up the picture on the ground, also when the camera looks straight down on a guardian pressed
  // against the player.
  const Vector3 heading = camera->getGroundHeading();
  // Falls back to the camera's own front when the ground heading has zero length.
  const Vector3 halfFront = heading.lengthSq() > 0.0f ? heading * 0.5f : camera->front * 0.5f;
  Entity* chosen = nullptr;
  float best = 10.0f;
  // No life or ragdoll check is made here, unlike getEnemyInFront.
  for (Entity* e : entities.getActiveEntitiesByTag("enemy")) {
    const Vector3 at = e->getPosition();
    if (player->getTransform()->getDistanceXZTo(at) >= kReach) continue;
    const Vector3 ahead(at.x + halfFront.x, at.y + halfFront.y, at.z + halfFront.z);
    // The angle from the enemy toward a point half a heading ahead of it, shifted by pi, is
    // compared with the reference.
    const float a = e->getTransform()->getAngleTo(ahead) + kPi;
    const float off = std::fabs(a - referenceAngle);
    // A candidate must lie within focusAngle of the reference and nearer to it than the best so
    // far; best then holds the candidate's angle rather than its offset.
    if (off < focusAngle && off < std::fabs(best - referenceAngle)) {
      best = a;
      chosen = e;
    }
  }
  if (chosen != nullptr) outAngle = best;
  return chosen;
}

bool AIManager::isAnyEnemyNear() const {
  Entity* player = EntityManager::get().getEntityByTag("player");
  if (player == nullptr) return false;
  for (Entity* e : EntityManager::get().getActiveEntitiesByTag("enemy"))
    if (player->getTransform()->getDistanceXZTo(e->getPosition()) < kNearCombat) return true;
  return false;
}
