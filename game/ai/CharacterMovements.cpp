#include "game/ai/CharacterMovements.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/TurnAngles.h"
#include "game/animation/SplineComp.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/LogicParams.h"
#include "game/core/TransformComp.h"
#include "game/physics/CharacterControllerComp.h"

namespace {
constexpr float kHalfTurnEnd = 3.4906585f;   // 200 degrees
constexpr float kSnapTurn = 0.05235988f;     // 3 degrees: smaller requests snap at once
constexpr float kRadToDeg = 57.2957763671875f;

float frameDelta() { return GameTimer::get().delta; }

// The run keeps this much of its velocity per 1/60 s and takes the rest from the request.
constexpr float kVelocityKeep = 0.85f;

// Eases velocity (a displacement per 1/60 s) toward target (the same) over dt seconds, one
// 1/60 s step at a time in closed form, and returns the distance those steps cover. At 60
// frames a second that is one step, velocity * 0.85 + target * 0.15 moved by; at 5 frames a
// second the twelve steps of a frame cover what twelve frames would, so a release slides the
// same distance at every frame rate.
Vector3 easeVelocity(Vector3& velocity, const Vector3& target, float dt) {
  const float kept = keptOver(kVelocityKeep, dt);
  const Vector3 gap = velocity - target;
  velocity = target + gap * kept;
  return target * (dt / kTuningTick) + gap * (kVelocityKeep / (1.0f - kVelocityKeep) * (1.0f - kept));
}

bool needsSpline(const std::string& state) {
  return state == "race" || state == "rotate180OnRace" || state == "walk";
}
}  // namespace

CharacterMovements::CharacterMovements() = default;

CharacterMovements::~CharacterMovements() {
  if (registered_) {
    AIManager::get().unregisterController(this);
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
  }
}

void CharacterMovements::resetFields() {
  splineIndex = 1;
  velocity = Vector3();
  moveAngle = 0.0f;
  moveDirection = -1;
  lastDirection = -1;
  playerSpeed = 4.485f;
  pendingRotation = 0.0f;
  rotationSpeed = 10.0f;
  movingTime = 0.0f;
}

void CharacterMovements::registerStates() {
  resetFields();
  addState("idle", &CharacterMovements::idle);
  addState("rotate180", &CharacterMovements::rotate180);
  addState("race", &CharacterMovements::race);
  addState("rotate180OnRace", &CharacterMovements::rotate180OnRace);
  addState("walk", &CharacterMovements::walk);
  addState("doNothing", &CharacterMovements::doNothing);
  changeState("idle");
}

void CharacterMovements::findEntities() {
  EntityManager& em = EntityManager::get();
  if (Entity* player = em.getEntityByTag("player")) {
    playerTransform = player->getTransform();
    body = player->findComponent<CharacterControllerComp>();
  }
  if (Entity* cam = em.getEntityByName("mainCamera")) {
    cameraTransform = cam->getTransform();
    camera = cam->getComponent<CameraComp>();
  }
  Entity* spline = em.getEntityByName("cameraspline");
  cameraSpline = spline ? spline->findComponent<SplineComp>() : nullptr;
}

void CharacterMovements::init() {
  registerStates();
  findEntities();
  EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT,
                                   [this](Event& e) { onRespawn(e); }, listenerKey(this));
  LogicParams::get().registerFloatParam("playerSpeed", &playerSpeed);
  AIManager::get().registerController(this);
  registered_ = true;
}

void CharacterMovements::onRespawn(Event&) {
  resetFields();
  changeState("idle");
}

void CharacterMovements::requestState(const std::string& name) {
  // A level without a camera spline has nothing to run along: the player stays put.
  if (cameraSpline == nullptr && needsSpline(name)) {
    Log::errorOnce("movements-nospline:" + name, "state \"%s\" needs an entity named \"cameraspline\"; ignored",
                   name.c_str());
    return;
  }
  aicontroller::requestState(name);
}

Vector3 CharacterMovements::cameraView() const {
  if (camera == nullptr) return Vector3(0, 0, 1);
  // Up the picture, also when the camera looks straight down (a wall right behind the
  // character): its view then has no ground part and every key would give one heading or none.
  const Vector3 heading = camera->getGroundHeading();
  if (heading.lengthSq() > 0.0f) return heading;
  return camera->target - camera->getPosition();
}

float CharacterMovements::angleToCameraView(float angle) const {
  if (playerTransform == nullptr) return 0.0f;
  Vector3 d = cameraView();
  d.rotateY(angle);
  return playerTransform->getAngleTo(playerTransform->getPosition() + d);
}

bool CharacterMovements::splinePoint(int index, Vector3& out) const {
  if (cameraSpline == nullptr) return false;
  const int count = static_cast<int>(cameraSpline->getPointCount());
  if (index < 0 || index >= count) return false;
  out = cameraSpline->getPoint(static_cast<uint32_t>(index));
  return true;
}

Vector3 CharacterMovements::raceAim(int direction) const {
  Vector3 point;
  if (direction == 2 && splineIndex > 0 && splinePoint(splineIndex - 1, point)) return point;
  if (direction == 0 && splinePoint(splineIndex, point)) return point;
  return Vector3();
}

void CharacterMovements::turn(float angle) {
  if (body != nullptr)
    body->rotateYaw(angle);
  else if (playerTransform != nullptr)
    playerTransform->rotateY(angle);
}

void CharacterMovements::moveBy(const Vector3& offset) {
  if (body != nullptr)
    body->translate(offset);
  else if (playerTransform != nullptr)
    playerTransform->translate(offset);
}

void CharacterMovements::moveRelativeToCamera(float angle) {
  const float a = angleToCameraView(angle);
  pendingRotation = a;
  moveAngle = angle;
  if (std::fabs(a) < kHalfTurn) moveDirection = 0;
}

void CharacterMovements::raceMove(int direction) {
  if (playerTransform == nullptr) return;
  pendingRotation = playerTransform->getAngleTo(raceAim(direction));
  moveDirection = direction;
}

float CharacterMovements::directionToAngle(int direction, int secondDirection) {
  if (direction < 0 || direction > 3) return 0.0f;
  const float current = moveAngle * kRadToDeg;
  // -1 stands for "the current facing" in the table below.
  static const float kTable[4][5] = {
      {0.0f, 315.0f, -1.0f, 45.0f, 0.0f},
      {270.0f, 270.0f, 270.0f, -1.0f, 270.0f},
      {-1.0f, 225.0f, 180.0f, 135.0f, 180.0f},
      {90.0f, -1.0f, 90.0f, 90.0f, 90.0f},
  };
  const int column = (secondDirection >= 0 && secondDirection <= 3) ? secondDirection : 4;
  float degrees = kTable[direction][column];
  if (degrees < 0.0f) {
    if (current < 0.0f) return 0.0f;
    degrees = current;
  }
  moveDirection = direction;
  return degrees * kDegToRad;
}

void CharacterMovements::startRotate180(float angle) {
  changeState("rotate180");
  pendingRotation = 0.0f;
  moveAngle = angle;
}

void CharacterMovements::startRotate180OnRace(int direction) {
  if (cameraSpline == nullptr) return;
  changeState("rotate180OnRace");
  pendingRotation = 3.1415927f;
  lastDirection = direction;
  moveAngle = 180.0f;
}

void CharacterMovements::push(float strength) {
  if (playerTransform == nullptr) return;
  Vector3 front;
  playerTransform->getFront().normalizedCopy(front);
  velocity = front * strength;
  moveBy(velocity);
  moveDirection = 4;
}

void CharacterMovements::turnToCameraDirection(float angle) {
  turn(angleToCameraView(angle));
  lastDirection = static_cast<int>(angle);
}

bool CharacterMovements::isFacingCameraDirection() const {
  if (playerTransform == nullptr) return true;
  return std::fabs(playerTransform->getAngleTo(playerTransform->getPosition() + cameraView())) <= 1.5707963705f;
}

void CharacterMovements::update() {
  runCurrentState();
  const float dt = frameDelta();
  Vector3 target;
  if (moveDirection >= 0 && playerTransform != nullptr) {
    Vector3 front;
    playerTransform->getFront().normalizedCopy(front);
    // A slow first tenth of a second, so a tap turns the character without walking it off a ledge.
    target = movingTime <= 0.1f ? front * kTuningTick : front * (playerSpeed * kTuningTick);
  }
  moveBy(easeVelocity(velocity, target, dt));
  if (moveDirection >= 0) {
    movingTime += dt;
    lastDirection = moveDirection;
  } else {
    movingTime = 0.0f;
  }
  moveDirection = -1;
}

void CharacterMovements::idle() {
  const float a = std::fabs(pendingRotation);
  if (a > kSnapTurn && a < kHalfTurn) {
    // rotationSpeed / 60 of what is left per 1/60 s: a long frame cannot swing past the aim.
    turn(pendingRotation * takenOver(rotationSpeed * kTuningTick, frameDelta()));
    pendingRotation = 0.0f;
  } else if (a >= kHalfTurn && a < kHalfTurnEnd) {
    changeState("rotate180");
  } else {
    turn(pendingRotation);
    pendingRotation = 0.0f;
  }
}

void CharacterMovements::rotate180() {
  const float a = angleToCameraView(moveAngle);
  // Four turns a second, always the same way round, so the half turn reads as one motion.
  float step = -(frameDelta() * 3.1415927f * 8.0f);
  if (std::fabs(a) < std::fabs(step)) {
    step = -std::fabs(a);
    changeState("idle");
  }
  turn(step);
  moveDirection = -1;
  pendingRotation = a - step;
}

void CharacterMovements::rotate180OnRace() {
  if (playerTransform == nullptr || cameraSpline == nullptr) {
    changeState("idle");
    return;
  }
  const float a = playerTransform->getAngleTo(raceAim(lastDirection));
  float step = -(frameDelta() * 3.1415927f * 8.0f);
  if (std::fabs(a) < std::fabs(step)) {
    step = -std::fabs(a);
    changeState("race");
  }
  turn(step);
  moveDirection = -1;
  pendingRotation = a - step;
}

void CharacterMovements::race() {
  if (cameraSpline == nullptr || playerTransform == nullptr) {
    changeState("idle");
    return;
  }
  const int count = static_cast<int>(cameraSpline->getPointCount());
  Vector3 point;
  if (lastDirection == 0) {
    if (splinePoint(splineIndex, point) && playerTransform->getDistanceXZTo(point) < 0.2f && splineIndex < count - 1)
      ++splineIndex;
  } else if (lastDirection == 2) {
    const int i = splineIndex > 0 ? splineIndex - 1 : 0;
    if (splinePoint(i, point) && playerTransform->getDistanceXZTo(point) < 0.2f) splineIndex = i;
  }
  if (pendingRotation != 0.0f) {
    turn(pendingRotation);
    pendingRotation = 0.0f;
  }
}

void CharacterMovements::walk() {
  if (cameraSpline == nullptr || playerTransform == nullptr) {
    changeState("idle");
    return;
  }
  const int count = static_cast<int>(cameraSpline->getPointCount());
  Vector3 point;
  if (splinePoint(splineIndex, point) && playerTransform->getDistanceXZTo(point) < 0.5f) ++splineIndex;
  if (splineIndex >= count || splineIndex < 1) {
    changeState("doNothing");
    return;
  }
  Vector3 from, to;
  splinePoint(splineIndex - 1, from);
  splinePoint(splineIndex, to);
  Vector3 d;
  (to - from).normalizedCopy(d);
  d *= kTuningTick;
  moveBy(easeVelocity(velocity, d, frameDelta()));
  if (pendingRotation > 0.01f) {
    turn(pendingRotation);
    pendingRotation = 0.0f;
  }
}

void CharacterMovements::doNothing() {}
