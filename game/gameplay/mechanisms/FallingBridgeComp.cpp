/*
 * Turns a kinematic Bullet body through a state machine. It stays idle until a dash or a touch of
 * its body pairs with the player facing it or with the other trigger within 2 s, or until a nearby
 * smash. It then falls with growing angular speed until integrate clamps it to a quarter turn,
 * bounces with shrinking speed while jittering the bodies found at its ends, and deactivates in
 * finishState. Every turn rotates the body first and then moves the entity to the body's new
 * transform. onSceneReset raises only a deactivated bridge, using the transform saved by init.
 */
#include "game/gameplay/mechanisms/FallingBridgeComp.h"

#include <cmath>

#include "game/core/AABB.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/mechanisms/EventRead.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/SweepQueries.h"
#include "game/render/DebugDraw.h"
#include "platform/base/Random.h"

namespace {
constexpr float kPi = 3.14159265f;
// The fallen angle: integrate clamps |angle| to this quarter turn, and the bounce test measures
// from it.
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kFacingLimit = 0.5235988f;  // 30 degrees
constexpr float kFacingDistance = 4.0f;
constexpr float kPairWindow = 2.0f;          // a dash and a touch this close together fell it
constexpr float kSmashReach = 10.0f;
// Tolerance in radians, both for touching the ground and for a bounce speed small enough to stop.
constexpr float kSettled = 0.0001f;
// Fraction of a quarter turn per second used by the self quake: pi/2 * 0.05 is about 0.079 rad/s,
// so reaching the pi/64 (about 0.049 rad) limit takes about 0.62 s.
constexpr float kTremble = 0.05f;
const Vector3 kFallAxis(0.0f, 0.0f, 1.0f);
const Vector3 kJitterAxis(0.0f, 1.0f, 0.0f);

// Zero counts as positive. earthQuakingMyselfState relies on this to see that a tilt toward -1 has
// swung back to or past zero.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Bodies without mass are not copied back to their entities by the physics step: the
// entity is put where its body now is, so what is drawn turns with what collides.
void placeEntityAtBody(PhysicBodyComp* body) {
  Entity* owner = body != nullptr ? body->getOwner() : nullptr;
  const ColliderComp* collider = owner != nullptr ? owner->getComponent<ColliderComp>() : nullptr;
  // A missing body, owner or collider leaves the entity where it is.
  if (collider == nullptr) return;
  Vector3 position;
  D3DXQUATERNION rotation;
  collider->computeEntityTransform(position, rotation, body->getWorldTransform());
  owner->getTransform()->setWorldPositionAndRotation(position, rotation);
}

void turn(PhysicBodyComp* body, const Vector3& axis, float angle) {
  if (body == nullptr) return;
  body->rotate(axis, angle);
  placeEntityAtBody(body);
}
}  // namespace

FallingBridgeComp::FallingBridgeComp() { initialTransform.setIdentity(); }

FallingBridgeComp::~FallingBridgeComp() {
  unsubscribeAll();
  GameplayManager::get().removeComponent(this);
}

void FallingBridgeComp::init() {
  Entity* owner = getOwner();
  ownTransform = owner->getTransform();
  body = owner->getComponent<DynamicRigidbodyComp>();
  Entity* player = EntityManager::get().getEntityByTag("player");
  playerTransform = player ? player->getTransform() : nullptr;
  registerStates();
  // Only dash for now; the smash listener is added by onSceneReset.
  subscribeGlobal(false);
  subscribe(EventNames::COLLISION_ENTER, [this](Event& e) { onCollision(e); }, listenerKey(this));
  if (btRigidBody* rigid = body ? body->getRigidBody() : nullptr) {
    // Turned by the game, not by gravity: kinematic, so the sync carries the entity with it
    // and what stands on it is carried too.
    rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Keeps Bullet from putting the kinematic body to sleep between the game's turns.
    rigid->setActivationState(DISABLE_DEACTIVATION);
    // Saved once, so restoreInitialTransform can stand a fallen bridge back up.
    initialTransform = body->getWorldTransform();
  }
  GameplayManager::get().addComponent(this);
}

void FallingBridgeComp::markForRemoval() {
  unsubscribeAll();
  // The listener on the body's own collisions is removed too; unsubscribeAll leaves it alone.
  unsubscribe(EventNames::COLLISION_ENTER, listenerKey(this));
  aicontroller::markForRemoval();
}

void FallingBridgeComp::subscribeGlobal(bool smash) {
  EventDispatcher& global = EventDispatcher::get();
  global.subscribe(EventNames::DASH, [this](Event& e) { onDash(e); }, listenerKey(this));
  if (smash) {
    global.subscribe(EventNames::SMASH, [this](Event& e) { onSmash(e); }, listenerKey(this));
    listeningSmash = true;
  }
}

void FallingBridgeComp::unsubscribeAll() {
  EventDispatcher& global = EventDispatcher::get();
  global.unsubscribe(EventNames::SMASH, listenerKey(this));
  global.unsubscribe(EventNames::DASH, listenerKey(this));
  global.unsubscribe(EventNames::IMPACT, listenerKey(this));
  listeningSmash = false;
}

void FallingBridgeComp::registerStates() {
  addState("idleState", &FallingBridgeComp::idleState);
  addState("fallingState", &FallingBridgeComp::fallingState);
  addState("startFallingState", &FallingBridgeComp::startFallingState);
  addState("fallenState", &FallingBridgeComp::fallenState);
  addState("bouncingState", &FallingBridgeComp::bouncingState);
  addState("earthQuakingState", &FallingBridgeComp::earthQuakingState);
  addState("earthQuakingMyselfState", &FallingBridgeComp::earthQuakingMyselfState);
  addState("finishState", &FallingBridgeComp::finishState);
  changeState("idleState");
}

void FallingBridgeComp::reset() {
  // Same values as the member initializers. fallDirection -1 makes the turn about Z negative.
  restitution = 0.85f;
  maxBounces = 4;
  bounceCount = 0;
  fallDirection = -1.0f;
  angularVelocity = 0.0f;
  angleStep = 0.0f;
  angle = 0.0f;
  angularAcceleration = 0.5f;
  quakeTimer = 0.0f;
  quakeDuration = 1.5f;
  jitterAngle = 0.0f;
  tiltPhase = 1.0f;
  particlesPlayed = false;
  timeSinceDash = 999.0f;
  timeSinceCollision = 999.0f;
}

void FallingBridgeComp::onSceneReset() {
  // Only a bridge that ran through finishState, and so was deactivated, is raised. A standing or
  // falling one keeps its state.
  if (isActive()) return;
  // From here on, a smash within reach also fells the bridge.
  subscribeGlobal(true);
  activate();
  reset();
  restoreInitialTransform();
  changeState("idleState");
}

void FallingBridgeComp::update() {
  const float dt = GameTimer::get().delta;
  timeSinceDash += dt;
  timeSinceCollision += dt;
  // A dash started a few steps short carries the player up to the slab, where the character
  // stops just short of touching it (no contact to pair with): reaching it, facing it, while
  // the dash is still fresh counts as dashing into it.
  // (A fall resets the timer, so this asks once.)
  if (timeSinceDash <= kPairWindow && playerFacing()) fall();
  runCurrentState();
}

bool FallingBridgeComp::playerFacing() const {
  // A level without a player has nobody to face the bridge.
  if (playerTransform == nullptr || ownTransform == nullptr) return false;
  const Vector3& here = ownTransform->getPosition();
  // The player must look within 30 degrees of the bridge and be at most 4 away in Manhattan
  // distance. An offset of (3, 0, 0.5) is 3.5 away and qualifies.
  return std::fabs(playerTransform->getAngleTo(here)) <= kFacingLimit &&
         here.manhattanDistance(playerTransform->getPosition()) <= kFacingDistance;
}

void FallingBridgeComp::fall() {
  const std::string state = getState();
  // Only a standing bridge (idle or in the small self quake) can start a fall. Calls while it
  // falls or lies down do nothing.
  if (state != "idleState" && state != "earthQuakingMyselfState") return;
  // Zeroes angle and speed for the new fall and pushes both trigger timers to 999, which ends the
  // repeated check in update.
  reset();
  changeState("startFallingState");
}

void FallingBridgeComp::onDash(Event&) {
  timeSinceDash = 0.0f;
  // A dash counts when the player already faces the bridge or touched it in the last 2 s.
  // Otherwise the fresh stamp lets a later touch, or the player turning to face it, pair with this
  // dash.
  if (playerFacing() || timeSinceCollision <= kPairWindow) fall();
}

void FallingBridgeComp::onCollision(Event&) {
  timeSinceCollision = 0.0f;
  // The mirror of onDash: the touch stamp lets a dash within the next 2 s pair with it.
  if (playerFacing() || timeSinceDash <= kPairWindow) fall();
}

void FallingBridgeComp::onSmash(Event& event) {
  // A smash without a Vector3 "source" is measured from a default-constructed Vector3.
  const Vector3 source = eventParamOr<Vector3>(event.params, "source", Vector3());
  if (ownTransform != nullptr && ownTransform->getPosition().manhattanDistance(source) <= kSmashReach) fall();
}

void FallingBridgeComp::turnBody(float step) { turn(body, kFallAxis, step); }

void FallingBridgeComp::restoreInitialTransform() {
  if (body == nullptr) return;
  body->setWorldTransform(initialTransform);
  placeEntityAtBody(body);
}

bool FallingBridgeComp::integrate() {
  const float dt = GameTimer::get().delta;
  // Speed grows by 0.5 rad/s² toward fallDirection, and the step is 2.5 times speed times dt.
  // After one 1/60 s frame the speed is about -0.0083 and the step about -0.00035 rad.
  angularVelocity += angularAcceleration * fallDirection * dt;
  angleStep = dt * (angularVelocity * 2.5f);
  while (std::fabs(angleStep) > kTwoPi) angleStep -= signOf(angleStep) * kTwoPi;
  bool landed = false;
  // An overshoot is cut so the bridge ends exactly at fallDirection * pi/2, and the caller is told
  // it landed.
  if (std::fabs(angle + angleStep) > kHalfPi) {
    angleStep = fallDirection * kPi * 0.5f - angle;
    landed = true;
  }
  turnBody(angleStep);
  angle += angleStep;
  return landed;
}

void FallingBridgeComp::idleState() {}

// Passes through for one frame; fallingState starts on the next update.
void FallingBridgeComp::startFallingState() { changeState("fallingState"); }

void FallingBridgeComp::fallingState() {
  if (integrate()) changeState("fallenState");
}

void FallingBridgeComp::fallenState() {
  if (body != nullptr && ownTransform != nullptr) {
    const btTransform world = body->getWorldTransform();
    const Vector3 p = toVector3(world.getOrigin());
    Vector3 front = ownTransform->getFront();
    Vector3 left = ownTransform->getLeft();
    front.normalize();
    left.normalize();
    Vector3 n;
    // n is front crossed with left. The top end is taken along n from the body's origin.
    front.cross(left, n);
    n.normalize();
    float h = 0.0f;
    if (const ColliderComp* collider = getOwner()->getComponent<ColliderComp>()) {
      AABB box;
      collider->getAabb(box, false);
      // Half the height of the collider's box; the top end lies 2h along n.
      h = (box.max.y - box.min.y) * 0.5f;
    }
    topEnd_ = p + n * (2.0f * h);
    footEnd_ = p;
    // Each probe is a sphere cast 0.1 long along left, starting 0.1 to the left of the top end and
    // of the foot.
    const Vector3 a = left * 0.1f;
    const Vector3 s1 = p + n * (2.0f * h) + a;
    const Vector3 s2 = p + a;
    PhysicBodyComp* hit = nullptr;
    // A hit on the bridge's own body is stored as null so the bridge never jitters itself. A cast
    // that hits nothing leaves the earlier value.
    if (sphereCast(s1, s1 + a, 2, 0.2f, &hit)) shakenA = hit == body ? nullptr : hit;
    hit = nullptr;
    if (sphereCast(s2, s2 + a, 2, 0.2f, &hit)) shakenB = hit == body ? nullptr : hit;
  }
  // Probing happens once per landing; bouncing starts on the next frame.
  changeState("bouncingState");
}

void FallingBridgeComp::bouncingState() {
  const float dt = GameTimer::get().delta;
  // d is how far |angle| is from the quarter turn. Only moving toward the ground within 1e-4 of it
  // counts as an impact.
  const float d = std::fabs(angle) - kHalfPi;
  const bool movingDown = signOf(angularVelocity) == fallDirection;
  const bool atGround = std::fabs(d) < kSettled && movingDown;
  if (atGround) {
    ++bounceCount;
    // Reverses and damps the speed more with each bounce by the factor 0.85 / (n * 0.5 + 1). That
    // gives about 0.567 on the first bounce, 0.425 on the second and 0.34 on the third.
    angularVelocity = -angularVelocity * restitution / (static_cast<float>(bounceCount) * 0.5f + 1.0f);
    // Each impact restarts the shaking window.
    quakeTimer = 0.0f;
    if (!particlesPlayed) {
      // Started from the pool where the ends came down, so no level has to place them (a
      // placed one-shot group plays once as the level starts and cannot be played again).
      ParticleSystemManager& particles = ParticleSystemManager::get();
      const D3DXQUATERNION still(0.0f, 0.0f, 0.0f, 1.0f);
      particles.spawnGroup("bridge_fall", true, topEnd_, still);
      particles.spawnGroup("bridge_base", true, footEnd_, still);
      particlesPlayed = true;
    }
  }
  const bool settled = atGround && std::fabs(angularVelocity) < kSettled;
  // Stops after four bounces at most, even if the speed is still large.
  if (settled || bounceCount >= maxBounces) {
    changeState("earthQuakingState");
    // The last step lands exactly on the quarter turn.
    angularVelocity += angularAcceleration * fallDirection * dt;
    // Snaps the last step onto the quarter turn, whatever angle the bounce left.
    angleStep = fallDirection * kPi * 0.5f - angle;
    turnBody(angleStep);
    angle += angleStep;
  } else if (integrate()) {
    // Falling back onto the ground: the clamp already put it there.
  }
  // Jitter runs during the first half of quakeDuration after the latest impact, 0.75 s with the
  // defaults.
  quakeTimer += dt;
  if (quakeTimer <= quakeDuration * 0.5f) jitter();
}

void FallingBridgeComp::earthQuakingState() {
  quakeTimer += GameTimer::get().delta;
  // Continues the timer from bouncingState, so the finish comes about 0.75 s after the last
  // impact.
  if (quakeTimer > quakeDuration * 0.5f) {
    quakeTimer = 0.0f;
    changeState("finishState");
    return;
  }
  jitter();
}

void FallingBridgeComp::finishState() {
  // A deactivated bridge does nothing here.
  if (!isActive()) return;
  unsubscribeAll();
  unsubscribe(EventNames::COLLISION_ENTER, listenerKey(this));
  angularVelocity = 0.0f;
  angleStep = 0.0f;
  angle = 0.0f;
  // Angles are zeroed while the body stays down. onSceneReset restores the saved transform, which
  // matches angle 0.
  deactivate();
}

void FallingBridgeComp::earthQuakingMyselfState() {
  const float dt = GameTimer::get().delta;
  quakeTimer += dt;
  // Tilts toward fallDirection up to pi/64, swings back until angle reaches or passes zero, then
  // stands up from the saved transform and returns to idle.
  const float limit = kPi / 64.0f;
  if (tiltPhase > 0.0f) {
    tiltStep = fallDirection * kPi * 0.5f * kTremble * dt;
    if (std::fabs(angle) >= limit) {
      // The last outward step lands exactly on the limit before the swing back.
      tiltStep = fallDirection * limit - angle;
      tiltPhase = -1.0f;
    }
  } else if (signOf(angle) == fallDirection) {
    tiltStep = -fallDirection * kPi * 0.5f * kTremble * dt;
  } else {
    tiltPhase = 1.0f;
    restoreInitialTransform();
    angle = 0.0f;
    changeState("idleState");
    return;
  }
  turnBody(tiltStep);
  angle += tiltStep;
}

void FallingBridgeComp::jitter() {
  // Without a body under the top end nothing shakes, even if one was found at the foot.
  if (shakenA == nullptr) return;
  if (jitterAngle == 0.0f) {
    // r is 0 to 54 degrees in radians. Starting from zero, the blend gives 0.04 * r, at most about
    // 0.038 rad.
    const float r = static_cast<float>(platform::rand() % 55) * 0.017453292f;
    jitterAngle = 0.04f * r + 0.96f * jitterAngle;
    // Frames alternate: one turns both end bodies by jitterAngle, the next turns them back and
    // clears it, so they shake about their own pose.
    turn(shakenA, kJitterAxis, jitterAngle);
    turn(shakenB, kJitterAxis, jitterAngle);
  } else {
    turn(shakenA, kJitterAxis, -jitterAngle);
    turn(shakenB, kJitterAxis, -jitterAngle);
    jitterAngle = 0.0f;
  }
}

void FallingBridgeComp::renderDebug() {
  if (body == nullptr || ownTransform == nullptr) return;
  const Vector3 p = toVector3(body->getWorldTransform().getOrigin());
  Vector3 left = ownTransform->getLeft();
  left.normalize();
  const Vector3 end = p + left * 0.01f;
  drawDebugLine(end, end + Vector3(0.0f, 0.001f, 0.0f), 0xFFFF0000u);
}
