#include "game/gameplay/cameras/ThirdPCameraController.h"

#include <algorithm>
#include <cmath>

#include "game/animation/SplineComp.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/core/LogicParams.h"
#include "game/core/TransformComp.h"
#include "game/gameplay/cameras/CollisionCameraComponent.h"

namespace {
constexpr float kDegree = 0.017453292f;
const Vector3 kUpAxis(0.0f, 1.0f, 0.0f);
// The lowest the eye goes above the target's feet: clear of the ground by more than the
// collision's probe.
constexpr float kGroundClearance = 0.3f;

float frameTime() { return GameTimer::get().delta; }

// The camera's rules were tuned at 60 frames a second: each is applied once per 1/60 s of game
// time, so a frame of dt seconds spans this many of their steps (one at 60 frames a second).
float ticksIn(float dt) { return dt / kTuningTick; }

// A point that keeps `keep` of its gap to a target per 1/60 s, over a frame of dt seconds in
// which the target went steadily from `from` to `to`. At 60 frames a second that is one step,
// point * keep + to * (1 - keep); a longer frame takes the steps it spans in closed form, each
// toward where the target stood then, so the point trails a running target as far at any frame
// rate. The weights are an average of the points, so a stale `from` cannot throw it away.
float trail(float point, float from, float to, float keep, float dt) {
  const float n = ticksIn(dt);
  if (!(n > 0.0f)) return point;
  const float kept = keptOver(keep, dt);
  const float gap = (from - point) * kept + (to - from) / n * (keep * ((1.0f - kept) / (1.0f - keep)));
  return to - gap;
}

Vector3 trail(const Vector3& point, const Vector3& from, const Vector3& to, float keep, float dt) {
  return Vector3(trail(point.x, from.x, to.x, keep, dt), trail(point.y, from.y, to.y, keep, dt),
                 trail(point.z, from.z, to.z, keep, dt));
}

// The turn of a carried look step over a frame of dt seconds: each 1/60 s the step becomes
// step * carry + drive and turns the camera by itself. At 60 frames a second that is one step;
// a longer frame sums the steps it spans in closed form. `step` is left at the last 1/60 s's
// step, which the next frame carries on.
float carriedTurn(float& step, float carry, float drive, float dt) {
  const float n = ticksIn(dt);
  if (!(n > 0.0f)) return 0.0f;
  const float kept = keptOver(carry, dt);
  const float steady = drive / (1.0f - carry);  // the step under a drive held for ever
  const float turn = steady * n + (step - steady) * (carry * ((1.0f - kept) / (1.0f - carry)));
  step = steady + (step - steady) * kept;
  return turn;
}

// The share of a frame's look input that drives each of its 1/60 s steps: the stick's deflection
// is a speed and drives every step alike; the mouse's pixels moved since the last frame are
// spread over the frame's steps, so the same movement turns the camera as far at any frame rate.
float lookShare(bool onStick, float dt) {
  const float n = ticksIn(dt);
  return onStick ? 1.0f : (n > 0.0f ? 1.0f / n : 0.0f);
}

// A value raised by `step` per 1/60 s while it is below `limit`: at 60 frames a second one
// step, the last of which may pass the limit; a longer frame takes the steps it spans up to that
// one.
float growBelow(float value, float step, float limit, float dt) {
  if (!(value < limit) || !(step > 0.0f)) return value;
  return value + step * std::min(ticksIn(dt), std::ceil((limit - value) / step));
}

// The elevation of a direction above the ground plane, radians.
float elevationOf(const Vector3& d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)); }

// `d` swung up or down to the elevation `goal`, keeping its length and its side; straight above
// or below, the side the camera's picture was seen from (behind its top). False when it has no
// length, or no side to keep.
bool swingTo(Vector3& d, float goal, const CameraComp* camera) {
  const float length = d.length();
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  Vector3 side;
  if (across > 1e-4f) {
    side = Vector3(d.x / across, 0.0f, d.z / across);
  } else {
    const Vector3 heading = camera != nullptr ? camera->getGroundHeading() : Vector3();
    if (heading.lengthSq() == 0.0f) return false;
    side = -heading;
  }
  d = side * (length * std::cos(goal)) + Vector3(0.0f, length * std::sin(goal), 0.0f);
  return true;
}

// Thousandths truncated, so jitter of the physics does not count as the target moving; truncated
// as floats, since a position far out (or not finite) has no thousandths an int can hold.
bool movedFrom(const Vector3& a, const Vector3& b) {
  return std::trunc(a.x * 1000.0f) != std::trunc(b.x * 1000.0f) ||
         std::trunc(a.y * 1000.0f) != std::trunc(b.y * 1000.0f) ||
         std::trunc(a.z * 1000.0f) != std::trunc(b.z * 1000.0f);
}
}  // namespace

ThirdPCameraController::ThirdPCameraController() = default;

ThirdPCameraController::~ThirdPCameraController() {
  if (!registered_) return;
  GameplayManager::get().removeComponent(this);
  EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
  EventDispatcher::get().unsubscribe(EventNames::PLAYER_DEAD, listenerKey(this));
}

void ThirdPCameraController::registerStates() {
  typedef ThirdPCameraController C;
  addState("freeControl", &C::freeControl);
  addState("helpMode", &C::helpMode);
  addState("bringCloser", &C::bringCloser);
  addState("smashing", &C::smashing);
  addState("beginRace", &C::beginRace);
  addState("race", &C::race);
  addState("dead", &C::dead);
  addState("alignToPlayerFront", &C::alignToPlayerFront);
  addState("waiting", &C::waiting);
  addState("followSpline", &C::followSpline);
  changeState("freeControl");
}

void ThirdPCameraController::init() {
  camera = owner_ ? owner_->getComponent<CameraComp>() : nullptr;
  GameplayManager::get().addComponent(this);
  ownTransform = owner_ ? owner_->getTransform() : nullptr;
  collision = owner_ ? owner_->getComponent<CollisionCameraComponent>() : nullptr;
  Entity* wispsEntity = EntityManager::get().getEntityByTag("wispsController");
  wisps = wispsEntity ? wispsEntity->getTransform() : nullptr;
  EventDispatcher& events = EventDispatcher::get();
  events.subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event& e) { onRespawn(e); }, listenerKey(this));
  events.subscribe(EventNames::PLAYER_DEAD, [this](Event& e) { onPlayerDead(e); }, listenerKey(this));
  registered_ = true;
  invertedLook = Config::get().inverted;
  reset();
  registerStates();
}

void ThirdPCameraController::reset() {
  yawStep = 0.0f;
  minDistance = 3.7f;
  maxDistance = 4.3f;
  pitchStep = -30.0f;
  lookSensitivity = 0.07f;
  pitchRotate(0.6108652f);
  previousYawStep = yawStep;
  previousPitchStep = pitchStep;
  heightOffset = 1.5f;
  idleTime = 0.0f;
  maxElevation = 1.2217305f;
  minElevation = -0.6108652f;
  bandElevation = -0.17453292f;
  distancePerRadian = (4.3f - 3.7f) / 1.3962633907794952f;
}

void ThirdPCameraController::onSceneLoaded() {
  Entity* wispsEntity = EntityManager::get().getEntityByTag("wispsController");
  wisps = wispsEntity ? wispsEntity->getTransform() : nullptr;
}

void ThirdPCameraController::onSceneReset() { reset(); }

void ThirdPCameraController::update() {
  // Every state places the camera relative to the target: without one there is nothing to place.
  if (target == nullptr || camera == nullptr) return;
  runCurrentState();
  targetBefore_ = targetPosition();
}

void ThirdPCameraController::requestState(const std::string& name) { changeState(name); }

Vector3 ThirdPCameraController::targetPosition() const { return target ? target->getPosition() : Vector3(); }

float ThirdPCameraController::elevation() const { return elevationOf(eye - targetPosition()); }

void ThirdPCameraController::pitchRotate(float angle) {
  Vector3 axis;
  offset.cross(kUpAxis, axis);
  // Straight above or below the focus there is no horizontal axis to pitch about.
  if (axis.lengthSq() < 1e-12f) return;
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &axis, angle);
  Vector3 rotated;
  offset.transformCoord(rotated, m);
  offset = rotated;
}

void ThirdPCameraController::setPitch(float radians) {
  pitchAngle = radians;
  if (target == nullptr) return;
  if (swingEyeTo(std::min(std::max(radians, minElevation), maxElevation))) {
    offset = eye - focus;
    lookAtTarget();
  }
}

bool ThirdPCameraController::swingEyeTo(float goal) {
  const Vector3 t = targetPosition();
  Vector3 d = eye - t;
  if (!swingTo(d, goal, camera)) return false;
  eye = t + d;
  return true;
}

void ThirdPCameraController::holdElevation() {
  // The pitch step keeps the eye's elevation about the target within the limits, but it turns
  // the eye about the focus, which lags behind a running target, and the distance band moves it
  // too: a burst of input, or a target running in under the eye, could still take it past them.
  const float e = elevation();
  if (e > maxElevation)
    swingEyeTo(maxElevation);
  else if (e < minElevation)
    swingEyeTo(minElevation);
  // The same limits about the focus, which the camera orbits and looks at: past them the eye
  // would go over the top of it, look straight down and pitch round the other way.
  Vector3 d = eye - focus;
  const float f = elevationOf(d);
  if ((f > maxElevation || f < minElevation) && swingTo(d, std::min(std::max(f, minElevation), maxElevation), camera))
    eye = focus + d;
  // Nor under the ground the target stands on. Below its feet the eye is under the level: beside
  // a causeway nothing stops it there, and on the ground the collision pulls it in along the line
  // of sight to right under the target's chin, looking up at the sky. The lowest view is from just
  // above the ground, at the camera's distance, with the whole target in the picture.
  const Vector3 t = targetPosition();
  if (eye.y < t.y + kGroundClearance) {
    const float length = eye.distance(t);
    if (length > kGroundClearance) swingEyeTo(std::asin(kGroundClearance / length));
  }
}

void ThirdPCameraController::yawRotate(float angle) { offset.rotateY(angle); }

void ThirdPCameraController::lookAtTarget() {
  if (camera != nullptr) camera->lookAt(eye, lookTarget, kUpAxis);
}

void ThirdPCameraController::followStep(float blend, float heightIncrement) {
  const Vector3 t = targetPosition();
  // Along the target's way since the last frame; a second step in the same frame starts where it stands.
  focus = trail(focus, targetBefore_, t, 1.0f - blend, frameTime());
  targetBefore_ = t;
  eye = focus + offset;
  lookTarget = t;
  heightOffset = growBelow(heightOffset, heightIncrement, 1.5f, frameTime());
  lookTarget.y += heightOffset;
  lookAtTarget();
  offset = eye - focus;
}

bool ThirdPCameraController::activity() const {
  const ControlSettings& controls = ControlSettings::get();
  return movedFrom(targetPosition(), lastTargetPosition) || controls.getCameraYaw() != 0.0f ||
         controls.getCameraPitch() != 0.0f;
}

void ThirdPCameraController::pitchWithInput(float input, float t) {
  const float e = elevation();
  if (invertedLook) input = -input;
  const float drive = input * kTuningTick * lookShare(ControlSettings::get().isLookOnStick(false), t);
  float carried = previousPitchStep;
  pitchStep = carriedTurn(carried, kDegree * 0.7f, drive * lookSensitivity * 0.3f, t);
  const float unclamped = pitchStep;
  if (e + pitchStep >= maxElevation) pitchStep = maxElevation - e;
  if (e + pitchStep <= minElevation) pitchStep = minElevation - e;
  pitchRotate(pitchStep);
  // Held at a limit, the frame's mean 1/60 s step is carried on.
  previousPitchStep = pitchStep == unclamped ? carried : pitchStep / std::max(1.0f, ticksIn(t));
  if (bandElevation < e && e < maxElevation) {
    const float d = eye.distance(targetPosition());
    if ((d > minDistance && pitchStep < 0.0f) || (d < maxDistance && pitchStep > 0.0f)) {
      Vector3 n;
      offset.normalizedCopy(n);
      // Per 1/60 s of the frame: its share of the pitch step less the elevation, n times.
      const float k = (pitchStep - e * ticksIn(t)) * distancePerRadian * -0.1f;
      const float s = pitchStep >= 0.0f ? 1.0f : -1.0f;
      desiredOffset = offset + n * (k * s);
    }
  }
}

void ThirdPCameraController::pitchToward(float goal, float blend) {
  // The blend's share of the way per 1/60 s; the carried step comes once, as it fades at once.
  const float dt = frameTime();
  pitchStep = (goal - elevation()) * takenOver(blend, dt) + previousPitchStep * kDegree * (1.0f - blend);
  previousPitchStep = pitchStep / std::max(1.0f, ticksIn(dt));
  pitchRotate(pitchStep);
}

void ThirdPCameraController::freeControl() {
  const float t = frameTime();
  const ControlSettings& controls = ControlSettings::get();
  float y = controls.getCameraYaw();
  const float p = controls.getCameraPitch();
  // The collision holds the camera turned from this view (swung round an obstacle, stopped at one
  // the input turned into, or taken past it): the input turns on from where the camera stands,
  // and the turn carried on from earlier frames stops there. A turn the input chose stays the
  // view's when the input ends.
  if (collision != nullptr && target != nullptr && (y != 0.0f || collision->holdsLookTurn())) {
    if (const float held = collision->takeHeldTurn()) {
      Vector3 around = focus + offset - targetPosition();
      around.rotateY(-held);
      offset = targetPosition() + around - focus;
      previousYawStep = 0.0f;
    }
  }
  // Laid after the view is taken: the blend below must not pull it back toward the one it left.
  desiredOffset = offset;
  float lookTurn = 0.0f;
  if (y != 0.0f) {
    y *= 1.5f;
    const float drive = y * kDegree * kTuningTick * lookShare(controls.isLookOnStick(true), t) * 0.3f;
    yawStep = carriedTurn(previousYawStep, 0.7f, drive, t);
    yawRotate(yawStep);
    // The way the input turns the view, not the step: turned back, the step carries on the other
    // way for a frame. A turn of the offset by a yaw step turns the eye about her the other way.
    lookTurn = -drive;
  }
  if (collision != nullptr) collision->setLookTurn(lookTurn);
  const Vector3 targetPos = targetPosition();
  if (p != 0.0f) {
    pitchWithInput(p, t);
  } else if (eye.distance(targetPos) < minDistance) {
    // Too close: back off at 20 units a second (3 through the blend below), a 1/60 s step at a
    // time up to the one that reaches the min distance: a long frame does not carry it further.
    constexpr float kBackOff = 20.0f * kTuningTick;
    const float steps = std::min(ticksIn(t), std::ceil((minDistance - eye.distance(targetPos)) / (kBackOff * 0.15f)));
    Vector3 n;
    offset.normalizedCopy(n);
    desiredOffset = offset + n * (kBackOff * steps);
  }
  // The desired offset is laid afresh each frame from the offset and the frame's own moves (the
  // turns above, the back-off, the distance band), each of which spans the frame's 1/60 s steps:
  // so the blend takes back the same share of them at any frame rate.
  offset = offset * 0.85f + desiredOffset * 0.15f;
  if (y != 0.0f || p != 0.0f || activity())
    idleTime = 0.0f;
  else
    idleTime += t;
  if (idleTime > 6.0f && !LogicParams::get().getValue("isOnWar")) changeState("helpMode");
  // Per 1/60 s along the target's way since the last frame: a tenth of the gap, and of the
  // height's gap a further 0.08 (0.9 * 0.92 kept).
  const Vector3 followed = trail(focus, targetBefore_, targetPos, 0.9f, t);
  focus = Vector3(followed.x, trail(focus.y, targetBefore_.y, targetPos.y, 0.9f * 0.92f, t), followed.z);
  eye = focus + offset;
  holdElevation();
  lookTarget = focus;
  heightOffset = growBelow(heightOffset, 0.005f, 1.5f, t);
  lookTarget.y += heightOffset;
  lookAtTarget();
  offset = eye - focus;
  lastTargetPosition = targetPos;
}

void ThirdPCameraController::helpMode() {
  if (activity()) {
    idleTime = 0.0f;
    changeState("freeControl");
    return;
  }
  if (wisps == nullptr || !wisps->isActive()) {
    idleTime = 0.0f;
    changeState("waiting");
    return;
  }
  Vector3 toWisps;
  (wisps->getPosition() - targetPosition()).normalizedCopy(toWisps);
  const float a = camera->getAngleTo(camera->getPosition() + toWisps);
  if (std::fabs(a) < 0.26f) {
    idleTime = 0.0f;
    changeState("waiting");
    return;
  }
  yawStep = -a * takenOver(0.05f * kTuningTick, frameTime());
  yawRotate(yawStep);
  previousYawStep = yawStep;
  followStep(0.05f, 0.01f);
  followStep(0.05f, 0.01f);
}

void ThirdPCameraController::waiting() {
  if (activity()) {
    idleTime = 0.0f;
    changeState("freeControl");
  }
  idleTime += frameTime();
  if (idleTime > 6.0f) {
    idleTime = 0.0f;
    changeState("bringCloser");
  }
}

void ThirdPCameraController::bringCloser() {
  if (activity()) {
    idleTime = 0.0f;
    changeState("freeControl");
    return;
  }
  const Vector3 t = targetPosition();
  if (eye.distanceXZ(t) > 1.5f) {
    Vector3 n;
    offset.normalizedCopy(n);
    offset = (offset - n * (frameTime() * 0.6f)) * 0.2f + offset * 0.8f;
  }
  focus = t;
  eye = focus + offset;
  lookTarget = t;
  if (heightOffset > 1.0f) heightOffset -= frameTime() * 0.1f;
  lookTarget.y += heightOffset;
  lookAtTarget();
  offset = eye - focus;
}

void ThirdPCameraController::smashing() {
  const float e0 = 1.134464f - elevation();
  pitchToward(1.134464f, 0.1f);
  followStep(0.05f, 0.01f);
  if (e0 <= 0.0001f) changeState("freeControl");
}

Vector3 ThirdPCameraController::raceSidePoint() const {
  Vector3 p = targetPosition() - target->getLeft() * 8.0f;
  p.y += 2.0f;
  return p;
}

void ThirdPCameraController::beginRace() {
  const Vector3 p = raceSidePoint();
  const Vector3 oldFocus = focus;
  const float dt = frameTime();
  // The side point rides along with the target.
  focus = trail(ownTransform ? ownTransform->getPosition() : focus, p - (targetPosition() - targetBefore_), p, 0.98f, dt);
  eye = focus;
  lookTarget = targetPosition();
  heightOffset = growBelow(heightOffset, 0.01f, 1.5f, dt);
  lookTarget.y += heightOffset;
  lookAtTarget();
  offset = eye - focus;
  // Moved by at most 0.1 per 1/60 s.
  if (oldFocus.distanceXZ(focus) <= 0.1f * ticksIn(dt)) changeState("race");
}

void ThirdPCameraController::race() {
  const Vector3 p = raceSidePoint();
  focus = trail(focus, p - (targetPosition() - targetBefore_), p, 0.9f, frameTime());
  eye = focus;
  lookTarget = targetPosition();
  heightOffset = growBelow(heightOffset, 0.01f, 1.5f, frameTime());
  lookTarget.y += heightOffset;
  lookAtTarget();
  offset = eye - focus;
}

void ThirdPCameraController::dead() {}

void ThirdPCameraController::alignToPlayerFront() {
  const float a = camera->getAngleTo(targetPosition() + target->getFront());
  // Half the angle per 1/60 s.
  float s = -a * takenOver(30.0f * kTuningTick, frameTime());
  if (std::fabs(a) <= std::fabs(s) || std::fabs(s) < 0.001f) {
    s = a;
    changeState("freeControl");
  }
  yawRotate(s);
  previousYawStep = s;
  pitchToward(0.6108652f, 0.1f);
  followStep(0.05f, 0.01f);
  followStep(0.05f, 0.01f);
  followStep(0.05f, 0.01f);
}

void ThirdPCameraController::followSpline() {
  if (spline == nullptr || spline->getPointCount() < 2) return;
  Vector3 d;
  (spline->getPoint(1) - spline->getPoint(0)).normalizedCopy(d);
  float a = camera->getAngleTo(camera->getPosition() + d);
  if (std::fabs(a) < 0.01f) a = 0.0f;
  yawStep = -a * takenOver(0.2f * kTuningTick, frameTime());
  yawRotate(yawStep);
  previousYawStep = yawStep;
  pitchToward(splineElevation, 0.01f);
  followStep(0.1f, 0.01f);
}

void ThirdPCameraController::setSpline(const std::string& entityName) {
  Entity* entity = EntityManager::get().getEntityByName(entityName);
  spline = entity ? entity->findComponent<SplineComp>() : nullptr;
  // A direction needs two points.
  if (spline != nullptr && spline->getPointCount() < 2) {
    Log::errorOnce("camspline:" + entityName, "camera spline \"%s\" has fewer than two points; not followed",
                   entityName.c_str());
    spline = nullptr;
  }
}

void ThirdPCameraController::alignToPlayer() {
  if (target == nullptr || camera == nullptr) return;
  if (std::fabs(camera->getAngleTo(targetPosition() + target->getFront())) > 0.13962634f)
    changeState("alignToPlayerFront");
}

void ThirdPCameraController::follow(const std::string& entityName) {
  const std::string state = getState();
  if ((state == "beginRace" || state == "race") && target != nullptr && target->getOwner() != nullptr &&
      target->getOwner()->getName() == entityName)
    return;
  Entity* entity = EntityManager::get().getEntityByName(entityName);
  if (entity == nullptr) {
    Log::errorOnce("camfollow:" + entityName, "main camera: no entity \"%s\" to follow", entityName.c_str());
    return;
  }
  target = entity->getTransform();
  const Vector3 t = targetPosition();
  targetBefore_ = t;
  // Placed anew: the idle turn toward the wisps waits for six seconds of the player's own idling
  // (a flight shown meanwhile, at the level's start, does not count).
  idleTime = 0.0f;
  if (state == "helpMode" || state == "waiting" || state == "bringCloser") changeState("freeControl");
  eye = t - target->getFront() * minDistance + Vector3(0.0f, 2.0f, 0.0f);
  offset = eye - t;
  focus = eye;
  lookTarget = t;
  lookTarget.y += heightOffset;
  lookAtTarget();
  if (collision != nullptr) {
    collision->setSubject(target);
    collision->activate();
  }
}

void ThirdPCameraController::onPlayerDead(Event&) {
  if (collision != nullptr) collision->deactivate();
  changeState("dead");
}

void ThirdPCameraController::onRespawn(Event&) {
  reset();
  Entity* player = EntityManager::get().getEntityByName("player");
  target = player ? player->getTransform() : nullptr;
  if (collision != nullptr) collision->setSubject(target);
  if (target == nullptr) return;
  const Vector3 t = targetPosition();
  eye = t - target->getFront() * minDistance;
  offset = eye - t;
  desiredOffset = offset;
  focus = t;
  lastTargetPosition = t;
  targetBefore_ = t;
  lookTarget = t;
  lookTarget.y += heightOffset;
  lookAtTarget();
  if (collision != nullptr) collision->activate();
  changeState("freeControl");
}
