/*
 * Drives a firefly as a named-state machine that the AI manager updates each frame. At rest it
 * loops random spline paths around its home point. When the player touches the ground object found
 * under it at scene load, it claims the nearest dormant guardian of that group through the
 * manager's attack slots. It then flies a Catmull-Rom curve to that guardian's head, hides inside
 * it and wakes it. Dispatcher events move it on when the guardian falls as a ragdoll or dies. With
 * no enemy left, it runs off and disables itself. timer, points, headPoint and the cached target
 * components are shared between states, and each state resets them before handing over.
 */
#include "game/ai/AIFirefly.h"

#include <algorithm>
#include <cmath>

#include <boost/any.hpp>

#include "game/ai/AIManager.h"
#include "game/ai/BTGuardian.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/ai/TurnAngles.h"
#include "game/ai/XMLSplineParser.h"
#include "game/animation/AnimationComp.h"
#include "game/animation/SplineComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/RandomGenerator.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/PhysicBodyComp.h"
#include "game/physics/RagdollComp.h"
#include "game/physics/SweepQueries.h"
#include "game/sound/SoundComp.h"
#include "platform/base/Directory.h"
#include "platform/base/Random.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

constexpr const char* kHeadBone = "Bip001 Head";
constexpr const char* kHum = "fireflies";
constexpr const char* kPathPrefix = "firefly";
// Each Catmull-Rom segment needs four consecutive points, so five points give two segments.
constexpr size_t kPointCount = 5;
// Dormant enemies farther than this (horizontally) are not the firefly's business.
constexpr float kSearchRadius = 50.0f;
// The five-point flight passes P1 -> P2 -> P3 in 1.5 / (N - 2) s per segment: 1.0 s in all.
constexpr float kFlightSegmentTime = 1.5f / static_cast<float>(kPointCount - 2);
// Closer than this (horizontally) to the head counts as arrived; the step below never
// lands exactly on the head point, so an exact comparison would wait for rounding luck.
constexpr float kArrivalDistance = 0.01f;
// Per-second growth of the pull toward the head. After 0.5 s each step covers 40% of the remaining
// gap, and from 1.25 s on it covers all of it.
constexpr float kInsideGain = 0.8f;
constexpr float kSpitTime = 0.5f;
// Within this distance of the ragdoll's head bone the firefly stops trailing and waits for the
// body to come to rest.
constexpr float kNearBodyDistance = 0.5f;
// A target this far below the ground object's position has fallen out of the level and is given
// up.
constexpr float kFallenBelowFloor = 2.0f;
// A fixed step per update, not scaled by the frame time; running away ends after kRunTime seconds
// of frame time.
constexpr float kRunStep = 0.1f;
constexpr float kRunTime = 5.0f;

float frameTime() { return GameTimer::get().delta; }

// The entity stored under key, or null when it is absent or of another type (an
// event sent by a script must not end the game with a bad cast).
Entity* entityParam(const Event& event, const char* key) {
  const auto it = event.params.find(key);
  if (it == event.params.end()) return nullptr;
  // The pointer form of any_cast gives null on a type mismatch instead of throwing.
  Entity* const* entity = boost::any_cast<Entity*>(&it->second);
  return entity ? *entity : nullptr;
}

}  // namespace

// Unsubscribes only if init subscribed. The firefly owns its loaded idle paths and deletes them.
AIFirefly::~AIFirefly() {
  if (subscribed_) {
    EventDispatcher& events = EventDispatcher::get();
    const ListenerKey key = listenerKey(this);
    events.unsubscribe(EventNames::SCENE_LOADED, key);
    events.unsubscribe(EventNames::COLLISION_ENTER, key);
    events.unsubscribe(EventNames::ENEMY_ON_RAGDOLL, key);
    events.unsubscribe(EventNames::ENEMY_START_DYING, key);
  }
  for (SplineComp* path : paths) delete path;
}

// Sizing points to kPointCount lets calculatePoints write indices 0 to 4 without growing the
// vector.
void AIFirefly::resetFields() {
  timer = 0.0f;
  headPoint = Vector3();
  lapTime = 3.0f;
  pathIndex = 0;
  points.assign(kPointCount, Vector3());
  target = nullptr;
  targetTransform = nullptr;
  targetTree = nullptr;
  targetAnimation = nullptr;
  targetRagdollControl = nullptr;
}

// Fields are reset before the states are mapped, so the first idle update starts from lap time 3 s
// on path 0.
void AIFirefly::registerStates() {
  resetFields();
  addState("idle", &AIFirefly::idle);
  addState("selectEnemy", &AIFirefly::selectEnemy);
  addState("calculatePoints", &AIFirefly::calculatePoints);
  addState("movingToEnemy", &AIFirefly::movingToEnemy);
  addState("movingToInside", &AIFirefly::movingToInside);
  addState("activateEnemy", &AIFirefly::activateEnemy);
  addState("inside", &AIFirefly::inside);
  addState("selectDir", &AIFirefly::selectDir);
  addState("runAway", &AIFirefly::runAway);
  addState("spitFirefly", &AIFirefly::spitFirefly);
  addState("navigateToEnemySmashed", &AIFirefly::navigateToEnemySmashed);
  changeState("idle");
}

void AIFirefly::init() {
  registerStates();
  AIManager::get().registerController(this);
  // ownTransform must be set before home is read from it at the end of init.
  ownTransform = getTransform();
  sound = owner_->getComponent<SoundComp>();
  if (sound != nullptr) {
    sound->activate();
    // The hum loops for the firefly's whole life: hidden in a guardian's head the component
    // is switched off, which mutes it, and coming out again fades it back in.
    sound->playSound(kHum, true);
  }
  EventDispatcher& events = EventDispatcher::get();
  const ListenerKey key = listenerKey(this);
  events.subscribe(EventNames::SCENE_LOADED, [this](Event& e) { onSceneLoaded(e); }, key);
  events.subscribe(EventNames::COLLISION_ENTER, [this](Event& e) { onCollisionEnter(e); }, key);
  events.subscribe(EventNames::ENEMY_ON_RAGDOLL, [this](Event& e) { onEnemyOnRagdoll(e); }, key);
  events.subscribe(EventNames::ENEMY_START_DYING, [this](Event& e) { onEnemyStartDying(e); }, key);
  subscribed_ = true;
  loadPaths();
  home = ownTransform->getPosition();
}

// Only entries whose first 7 characters are "firefly" are read. The name is appended straight to
// folder, so folder must end with a separator. A file that fails to parse still adds its spline,
// so the count is the number of matching files. An unreadable folder returns the count so far.
size_t AIFirefly::loadPaths(const std::string& folder) {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::listDirectory(folder, entries)) {
    Log::debugPrint("Error open dir /%s\n", folder.c_str());
    return paths.size();
  }
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.isDirectory || entry.name.compare(0, 7, kPathPrefix) != 0) continue;
    SplineComp* path = new SplineComp;
    XMLSplineParser parser(path);
    if (!parser.xmlParseFile(folder + entry.name))
      Log::debugPrint("XML parser failed %s\n", parser.getErrorText().c_str());
    paths.push_back(path);
  }
  return paths.size();
}

void AIFirefly::onSceneReset() {
  owner_->enable();
  resetFields();
  placeAt(home);
  changeState("idle");
  // Frees the three named fireflies' attack claims so every guardian can be chosen again.
  std::map<std::string, int>& slots = AIManager::get().attackSlots;
  slots["firefly0"] = -1;
  slots["firefly1"] = -1;
  slots["firefly2"] = -1;
}

void AIFirefly::update() { runCurrentState(); }

bool AIFirefly::onMessage(const std::string&, EventParams*) { return false; }

void AIFirefly::setGroup(const std::string& name, const Vector3& floorPosition) {
  group = name;
  groundPoint = floorPosition;
}

Vector3 AIFirefly::position() const { return ownTransform->getPosition(); }

void AIFirefly::placeAt(const Vector3& p) { ownTransform->setPosition(p); }

// Glow particles and hum switch together; either component may be absent.
void AIFirefly::setGlowActive(bool on) {
  ParticleGroupComp* glow = owner_->findComponent<ParticleGroupComp>();
  if (glow != nullptr) on ? glow->activate() : glow->deactivate();
  if (sound != nullptr) on ? sound->activate() : sound->deactivate();
}

Vector3 AIFirefly::targetHead() const {
  // The skeleton is posed where the enemy stands: the bone is already in the world.
  return targetAnimation ? targetAnimation->getBonePosition(kHeadBone) : targetTransform->getPosition();
}

// False while no target is bound; otherwise the event's "target" entity is compared by id.
bool AIFirefly::isTarget(Event& event) const {
  const Entity* e = entityParam(event, "target");
  return e != nullptr && target != nullptr && e->getId() == target->getId();
}

void AIFirefly::onSceneLoaded(Event&) {
  group.clear();
  groundPoint = Vector3();
  const Vector3 p = position();
  PhysicBodyComp* hit = nullptr;
  // Casts a 0.2-radius sphere from 0.5 to 10.5 units below the firefly. The first body hit names
  // the group and gives the ground point.
  const bool swept = sphereCast(p + Vector3(0, -0.5f, 0), p + Vector3(0, -10.5f, 0), 2, 0.2f, &hit);
  if (swept && hit != nullptr && hit->getOwner() != nullptr) {
    group = hit->getOwner()->getName();
    hit->getPosition(groundPoint);
    Log::dbg("AIFirefly %s\n", group.c_str());
    return;
  }
  // Only a firefly that found no ground draws a new idle path here. Its group stays empty, so
  // onCollisionEnter ignores every collision for it.
  if (swept) Log::dbg("Firefly %d without ground\n", static_cast<int>(getOwnerId()));
  // Without idle paths the firefly stays at home: there is nothing to draw from.
  if (!paths.empty()) pathIndex = platform::rand() % static_cast<int>(paths.size());
}

void AIFirefly::onCollisionEnter(Event& event) {
  if (getState() != "idle" || group.empty()) return;
  const Entity* who = entityParam(event, "target");
  const Entity* what = entityParam(event, "other");
  if (who == nullptr || what == nullptr) return;
  // Selection starts only while idle, when the collision pairs the player with this firefly's
  // ground object.
  if (who->getName() == "player" && what->getName() == group) changeState("selectEnemy");
}

void AIFirefly::onEnemyOnRagdoll(Event& event) {
  if (!isTarget(event)) return;
  placeAt(targetHead());
  setGlowActive(true);
  timer = 0.0f;
  changeState("spitFirefly");
}

void AIFirefly::onEnemyStartDying(Event& event) {
  if (!isTarget(event)) return;
  setGlowActive(true);
  timer = 0.0f;
  changeState("selectEnemy");
}

void AIFirefly::idle() {
  if (paths.empty()) {
    placeAt(home);
    return;
  }
  Vector3 offset;
  // advance returns false at the end of a lap. The offset is relative to home, so every path is
  // flown around the same point.
  if (paths[static_cast<size_t>(pathIndex)]->advance(offset, lapTime)) {
    placeAt(home + offset);
    return;
  }
  pathIndex = platform::rand() % static_cast<int>(paths.size());
  // Draws the next lap time from 3.0 to 5.7 s in 0.3 s steps.
  lapTime = 3.0f + 0.3f * static_cast<float>(platform::rand() % 10);
}

void AIFirefly::bindTarget(Entity* enemy) {
  target = enemy;
  targetTransform = enemy->getTransform();
  targetTree = enemy->findComponent<BTGuardian>();
  targetAnimation = enemy->findComponent<AnimationComp>();
  targetRagdollControl = enemy->findComponent<RagdollControllerComp>();
  // headPoint is captured once for the flight plan; inside and navigateToEnemySmashed refresh it
  // later.
  headPoint = targetHead();
}

void AIFirefly::selectEnemy() {
  EntityManager& entities = EntityManager::get();
  enemies_.clear();
  entities.getEntitiesByTag(enemies_, "enemy");
  Entity* chosen = nullptr;
  float best = kSearchRadius;
  for (Entity* enemy : enemies_) {
    if (!enemy->isEnabled()) continue;
    const BTGuardian* tree = enemy->findComponent<BTGuardian>();
    // Only a dormant guardian of this firefly's own group qualifies. An active one is already
    // fighting.
    if (tree == nullptr || tree->isActive() || tree->getGroupName() != group) continue;
    const float d = ownTransform->getDistanceXZTo(enemy->getPosition());
    // The strict comparison keeps the first of two equally near enemies, and nothing at exactly 50
    // units qualifies.
    if (d < best) {
      best = d;
      chosen = enemy;
    }
  }
  // With no candidate, the timer is zeroed so runAway measures its 5 s from this point.
  if (chosen == nullptr) {
    timer = 0.0f;
    changeState("selectDir");
    return;
  }
  // Already bound to this enemy: the state stays selectEnemy and the search repeats on the next
  // update.
  if (chosen == target) return;
  const int chosenId = static_cast<int>(chosen->getId());
  AIManager& ai = AIManager::get();
  fireflies_.clear();
  entities.getEntitiesByTag(fireflies_, "firefly");
  for (const Entity* firefly : fireflies_)
    if (firefly->isEnabled() && firefly != owner_ && ai.getAttackSlot(firefly->getName()) == chosenId) return;
  // The claim on the last enemy is stale by now; left in place it would refuse the new one.
  ai.attackSlots[getOwnerName()] = -1;
  ai.claimAttackSlot(getOwnerName(), chosenId);
  bindTarget(chosen);
  changeState("calculatePoints");
}

// Catmull-Rom passes only through the inner points, so the flight runs points[1] to points[2] to
// points[3]. points[0] and points[4] only shape the ends. The curve therefore stops 2 units in
// front of the head, and movingToInside closes that gap.
void AIFirefly::calculatePoints() {
  const Vector3 s = position();
  const Vector3 t = targetTransform->getPosition();
  const Vector3 f = targetTransform->getFront();
  const Vector3 u = targetTransform->getUp();
  points[0] = s + Vector3(5.0f, 0.0f, -5.0f);
  points[1] = s;
  points[2] = t + (f + u) * 2.0f;
  points[3] = headPoint + f * 2.0f;
  points[4] = headPoint;
  timer = 0.0f;
  changeState("movingToEnemy");
}

void AIFirefly::movingToEnemy() {
  // A guardian that woke on its own during the flight is abandoned.
  if (targetTree != nullptr && targetTree->isActive()) {
    changeState("selectEnemy");
    return;
  }
  // timer counts segments, not seconds. At 60 frames per second each update adds (1/60)/0.5 ≈
  // 0.033.
  timer += frameTime() / kFlightSegmentTime;
  const int k = static_cast<int>(timer);
  // k is 0 or 1 while flying. Once timer reaches 2.0, after 1.0 s, the curve is done.
  if (k < static_cast<int>(kPointCount) - 3) {
    Vector3 p;
    D3DXVec3CatmullRom(&p, &points[k], &points[k + 1], &points[k + 2], &points[k + 3], timer - static_cast<float>(k));
    placeAt(p);
    return;
  }
  timer = 0.0f;
  changeState("movingToInside");
}

void AIFirefly::movingToInside() {
  timer += frameTime();
  const Vector3 p = position();
  // Only the horizontal gap is tested. Each step still carries the height along by the same gain.
  if (p.distanceXZ(headPoint) < kArrivalDistance) {
    changeState("activateEnemy");
    return;
  }
  // The gain grows with the time spent; capped at 1 the step lands on the head point
  // instead of overshooting and swinging ever wider.
  const float gain = std::min(timer * kInsideGain, 1.0f);
  placeAt(p + (headPoint - p) * gain);
}

void AIFirefly::activateEnemy() {
  // The guardian is enabled as the firefly disappears into it.
  if (target != nullptr) target->enable();
  setGlowActive(false);
  changeState("inside");
}

void AIFirefly::inside() {
  if (target == nullptr) {
    changeState("selectEnemy");
    return;
  }
  headPoint = targetHead();
  placeAt(headPoint);
  // A target without a tree, or with life not above zero, sends the firefly looking for another.
  // The negated test also counts NaN life as dead.
  if (targetTree == nullptr || !(targetTree->life > 0.0f)) changeState("selectEnemy");
}

void AIFirefly::spitFirefly() {
  timer += frameTime();
  // The firefly waits half a second at the fallen head before trailing the body.
  if (timer >= kSpitTime) {
    timer = 0.0f;
    changeState("navigateToEnemySmashed");
  }
}

void AIFirefly::navigateToEnemySmashed() {
  if (target == nullptr) {
    changeState("selectEnemy");
    return;
  }
  const float dt = frameTime();
  timer += dt;
  Vector3 b;
  RagdollComp* ragdoll = target->findComponent<RagdollComp>();
  if (ragdoll != nullptr && ragdoll->isActive() && ragdoll->isBuilt()) {
    const btVector3 origin = ragdoll->getBonePose(kHeadBone).getOrigin();
    b = Vector3(origin.x(), origin.y(), origin.z());
  }
  if (targetTransform->getPosition().y < groundPoint.y - kFallenBelowFloor) {
    timer = 0.0f;
    changeState("selectEnemy");
    return;
  }
  if (b.distance(headPoint) > kNearBodyDistance) {
    Vector3 towardOld = headPoint - b;
    towardOld.normalize();
    // The point is set dt units from the body's head, on the side it came from. With dt = 0.016
    // that is 1.6 cm, so on the next update the firefly is within kNearBodyDistance and waits.
    headPoint = b + towardOld * dt;
    placeAt(headPoint);
    return;
  }
  // Waits here until the ragdoll rests. Then the guardian recovers, its tree is triggered, and the
  // firefly hides inside again.
  if (targetRagdollControl == nullptr || !targetRagdollControl->isRagdollAtRest()) return;
  setGlowActive(false);
  targetRagdollControl->forceRecover();
  timer = 0.0f;
  if (targetTree != nullptr) targetTree->triggerNode("activateRagdoll");
  changeState("inside");
}

void AIFirefly::selectDir() {
  // The draw picks a compass direction; a single draw over 0..10 spans the full turn.
  const float a = RandomGenerator::get().range(0.0f, 10.0f);
  // For example, a = 2.5 gives angle π/2 and direction (1, 0, 0).
  const float angle = a / 10.0f * kTwoPi;
  runDirection = Vector3(std::sin(angle), 0.0f, std::cos(angle));
  changeState("runAway");
}

void AIFirefly::runAway() {
  placeAt(position() + runDirection * kRunStep);
  timer += frameTime();
  // After 5 s of frame time the entity is disabled and its attack slot is freed.
  if (timer >= kRunTime) {
    owner_->disable();
    AIManager::get().attackSlots[getOwnerName()] = -1;
  }
}
