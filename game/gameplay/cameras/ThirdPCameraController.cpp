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

float frameTime() { return GameTimer::get().delta; }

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
}

void ThirdPCameraController::yawRotate(float angle) { offset.rotateY(angle); }

void ThirdPCameraController::lookAtTarget() {
  if (camera != nullptr) camera->lookAt(eye, lookTarget, kUpAxis);
}

void ThirdPCameraController::followStep(float blend, float heightIncrement) {
  const Vector3 t = targetPosition();
  focus = focus * (1.0f - blend) + t * blend;
  eye = focus + offset;
  lookTarget = t;
  if (heightOffset < 1.5f) heightOffset += heightIncrement;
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
  pitchStep = previousPitchStep * kDegree * 0.7f + input * t * lookSensitivity * 0.3f;
  if (e + pitchStep >= maxElevation) pitchStep = maxElevation - e;
  if (e + pitchStep <= minElevation) pitchStep = minElevation - e;
  pitchRotate(pitchStep);
  previousPitchStep = pitchStep;
  if (bandElevation < e && e < maxElevation) {
    const float d = eye.distance(targetPosition());
    if ((d > minDistance && pitchStep < 0.0f) || (d < maxDistance && pitchStep > 0.0f)) {
      Vector3 n;
      offset.normalizedCopy(n);
      const float k = (pitchStep - e) * distancePerRadian * -0.1f;
      const float s = pitchStep >= 0.0f ? 1.0f : -1.0f;
      desiredOffset = offset + n * (k * s);
    }
  }
}

void ThirdPCameraController::pitchToward(float goal, float blend) {
  pitchStep = (goal - elevation()) * blend + previousPitchStep * kDegree * (1.0f - blend);
  previousPitchStep = pitchStep;
  pitchRotate(pitchStep);
}

void ThirdPCameraController::freeControl() {
  desiredOffset = offset;
  const float t = frameTime();
  const ControlSettings& controls = ControlSettings::get();
  float y = controls.getCameraYaw();
  const float p = controls.getCameraPitch();
  if (y != 0.0f) {
    y *= 1.5f;
    yawStep = previousYawStep * 0.7f + y * kDegree * t * 0.3f;
    yawRotate(yawStep);
    previousYawStep = yawStep;
  }
  const Vector3 targetPos = targetPosition();
  if (p != 0.0f) {
    pitchWithInput(p, t);
  } else if (eye.distance(targetPos) < minDistance) {
    // Too close: back off at 20 units a second.
    Vector3 n;
    offset.normalizedCopy(n);
    desiredOffset = offset + n * (t * 20.0f);
  }
  offset = offset * 0.85f + desiredOffset * 0.15f;
  if (y != 0.0f || p != 0.0f || activity())
    idleTime = 0.0f;
  else
    idleTime += t;
  if (idleTime > 6.0f && !LogicParams::get().getValue("isOnWar")) changeState("helpMode");
  focus = focus * 0.9f + targetPos * 0.1f;
  focus.y = focus.y * 0.92f + targetPos.y * 0.08f;
  eye = focus + offset;
  holdElevation();
  lookTarget = focus;
  if (heightOffset < 1.5f) heightOffset += 0.005f;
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
  yawStep = -a * 0.05f * frameTime();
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
  focus = (ownTransform ? ownTransform->getPosition() : focus) * 0.98f + p * 0.02f;
  eye = focus;
  lookTarget = targetPosition();
  if (heightOffset < 1.5f) heightOffset += 0.01f;
  lookTarget.y += heightOffset;
  lookAtTarget();
  offset = eye - focus;
  if (oldFocus.distanceXZ(focus) <= 0.1f) changeState("race");
}

void ThirdPCameraController::race() {
  focus = focus * 0.9f + raceSidePoint() * 0.1f;
  eye = focus;
  lookTarget = targetPosition();
  if (heightOffset < 1.5f) heightOffset += 0.01f;
  lookTarget.y += heightOffset;
  lookAtTarget();
  offset = eye - focus;
}

void ThirdPCameraController::dead() {}

void ThirdPCameraController::alignToPlayerFront() {
  const float a = camera->getAngleTo(targetPosition() + target->getFront());
  float s = -30.0f * frameTime() * a;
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
  yawStep = -a * 0.2f * frameTime();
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
  eye = t - target->getFront() * minDistance + Vector3(0.0f, 2.0f, 0.0f);
  offset = eye - t;
  focus = eye;
  lookTarget = t;
  lookTarget.y += heightOffset;
  lookAtTarget();
  if (collision != nullptr) {
    collision->setSubject(entity);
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
  if (target == nullptr) return;
  const Vector3 t = targetPosition();
  eye = t - target->getFront() * minDistance;
  offset = eye - t;
  desiredOffset = offset;
  focus = t;
  lastTargetPosition = t;
  lookTarget = t;
  lookTarget.y += heightOffset;
  lookAtTarget();
  if (collision != nullptr) {
    collision->setSubject(player);
    collision->activate();
  }
  changeState("freeControl");
}
