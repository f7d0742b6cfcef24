/*
 * Drives a camera entity through scripted shots as a named-state machine, which registers itself
 * with AIManager once and runs its current state every update. init must run first, since it
 * caches the owner's transform and CameraComp, and update does nothing without them. Scripts start
 * shots through follow or requestState. The accent states build a three-point curve and hand over
 * to inAccent. followSpline copies a spline's points and hands over to following. Each flight's
 * end is reported once as a kEndedEvent, guarded by flightEnded_, which each new flight clears.
 */
#include "game/gameplay/cameras/CinematicCameraControllerComp.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/animation/SplineComp.h"
#include "game/core/CameraComp.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "platform/base/Random.h"
#include "platform/d3dx/d3dx_math.h"

namespace {
const Vector3 kUp(0.0f, 1.0f, 0.0f);
const Vector3 kRollAxis(0.0f, 0.0f, 1.0f);
constexpr float kAccentTurn = 0.5235988f;  // 30 degrees
// Pi over two, the widest field of view inAccent widens to.
constexpr float kWidestView = 1.5707964f;

// Gives an empty name when the component has no owner.
std::string nameOf(const Component* c) { return c->getOwner() ? c->getOwner()->getName() : std::string(); }

// Catmull-Rom runs from p1 at s = 0 to p2 at s = 1, with p0 and p3 shaping the tangents.
Vector3 catmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float s) {
  D3DXVECTOR3 out;
  D3DXVec3CatmullRom(&out, &p0, &p1, &p2, &p3, s);
  return Vector3(out);
}
}  // namespace

CinematicCameraControllerComp::CinematicCameraControllerComp() = default;

CinematicCameraControllerComp::CinematicCameraControllerComp(float seconds, Entity* subjectEntity)
    : subject(subjectEntity), duration(seconds) {}

CinematicCameraControllerComp::~CinematicCameraControllerComp() = default;

void CinematicCameraControllerComp::activate() {}

// Can run more than once: the cached pointers are refreshed each time, but states and AIManager
// registration are set up only once.
void CinematicCameraControllerComp::init() {
  ownTransform = owner_ ? owner_->getTransform() : nullptr;
  camera = owner_ ? owner_->getComponent<CameraComp>() : nullptr;
  if (!registered_) {
    registerStates();
    AIManager::get().registerController(this);
    registered_ = true;
  }
}

void CinematicCameraControllerComp::onSceneReset() {}

void CinematicCameraControllerComp::update() {
  // Without its camera (an entity built wrongly) there is nothing to drive.
  if (camera == nullptr || ownTransform == nullptr) return;
  runCurrentState();
}

// Switches state immediately. The new state's method runs on the next update.
void CinematicCameraControllerComp::requestState(const std::string& name) { changeState(name); }

void CinematicCameraControllerComp::registerStates() {
  typedef CinematicCameraControllerComp C;
  addState("idle", &C::idle);
  addState("followObject", &C::followObject);
  addState("accentToPlayer", &C::accentToPlayer);
  addState("accentToObject", &C::accentToObject);
  addState("inAccent", &C::inAccent);
  addState("followSpline", &C::followSpline);
  addState("following", &C::following);
  addState("earthquake", &C::earthquake);
  // Where a flight ends: the camera holds its last point until the script moves on.
  addState("freeControl", &C::flightOver);
  changeState("idle");
}

// Aims at a point 2 units ahead along the owner's front.
void CinematicCameraControllerComp::lookFromOwnTransform() {
  eye = ownTransform->getPosition();
  lookTarget = eye + ownTransform->getFront() * 2.0f;
  camera->lookAt(eye, lookTarget, kUp);
}

void CinematicCameraControllerComp::idle() { lookFromOwnTransform(); }

// Alternates frames: one frame rolls by a fresh random angle, the next rolls it back and zeroes
// it. r is 0 to 54, times degrees-to-radians times 0.01, so the roll is at most 0.54 degrees.
void CinematicCameraControllerComp::earthquake() {
  if (jitter != 0.0f) {
    ownTransform->rotate(kRollAxis, -jitter);
    jitter = 0.0f;
  } else {
    const int r = platform::rand() % 55;
    jitter = static_cast<float>(r) * 0.017453292f * 0.01f + jitter * 0.99f;
    ownTransform->rotate(kRollAxis, jitter);
  }
  lookFromOwnTransform();
}

// Places the eye 3.7 units behind the followed entity along its front and records that as the
// offset. Then followObject takes over, easing back to 3.7 at rate 3.2.
void CinematicCameraControllerComp::follow(const std::string& entityName) {
  // A script may attach this controller to an entity without a camera: there is nothing to aim.
  if (camera == nullptr || ownTransform == nullptr) {
    Log::errorOnce("cinefollow-nocamera:" + nameOf(this), "cinematic camera %s: no camera on the entity; follow ignored",
                   nameOf(this).c_str());
    return;
  }
  Entity* entity = EntityManager::get().getEntityByName(entityName);
  TransformComp* transform = entity ? entity->getTransform() : nullptr;
  if (transform == nullptr) {
    Log::errorOnce("cinefollow:" + entityName, "cinematic camera %s: no entity \"%s\" to follow",
                   nameOf(this).c_str(), entityName.c_str());
    return;
  }
  approach = 3.2f;
  followDistance = 3.7f;
  followed = transform;
  eye = followed->getPosition() - followed->getFront() * followDistance;
  offset = eye - followed->getPosition();
  focus = eye;
  camera->lookAt(eye, lookTarget, kUp);
  changeState("followObject");
}

// The turn step is -30·dt·a, replaced by a when it would overshoot or is below 0.001. Worked: a =
// 0.2, dt = 0.016 gives s = -0.096. The focus ends the frame on the followed position, so the next
// frame blends that old position 90% with the new one.
void CinematicCameraControllerComp::followObject() {
  if (followed == nullptr) return;
  const float dt = GameTimer::get().delta;
  const Vector3 at = followed->getPosition();
  const float a = camera->getAngleTo(at + followed->getFront());
  float s = -30.0f * dt * a;
  if (std::fabs(a) <= std::fabs(s) || std::fabs(s) < 0.001f) s = a;
  offset.rotateY(s);
  // The eye eases back to the follow distance at the approach rate, whichever side it strayed to.
  const float length = offset.length();
  if (length > 0.0f) {
    const float blend = std::min(1.0f, approach * dt);
    // Worked: length 5, distance 3.7, approach 3.2, dt 0.016 gives blend 0.0512 and a new length
    // of 5 - 1.3 · 0.0512 ≈ 4.93.
    offset *= (length + (followDistance - length) * blend) / length;
  }
  focus = focus * 0.9f + at * 0.1f;
  eye = focus + offset;
  lookTarget = focus;
  camera->lookAt(eye, lookTarget, kUp);
  offset = eye - focus;
  focus = at;
}

// The curve runs from the camera's current position to a point reach units out from the target.
// That point is along the target's front turned 30 degrees, and raised 0.5. With index 1 and
// secondIndex 2, inAccent uses points 0, 1, 2, 2, so the last point is doubled as the end tangent.
void CinematicCameraControllerComp::startAccent(const Vector3& at, const Vector3& front, const Vector3& firstOffset,
                                                float reach) {
  const Vector3 start = ownTransform->getPosition();
  Vector3 side = front;
  side.rotateY(kAccentTurn);
  // A controller reused for a second accent starts a fresh curve.
  points.clear();
  points.push_back(start + firstOffset);
  points.push_back(start);
  points.push_back(at + side * reach + Vector3(0.0f, 0.5f, 0.0f));
  index = 1;
  secondIndex = 2;
  pathLookTarget = at + Vector3(0.0f, 1.5f, 0.0f);
  camera->lookAt(points[1], pathLookTarget, kUp);
  progress = 0.0f;
  flightEnded_ = false;
  changeState("inAccent");
}

// Runs once on entering the state, because startAccent switches to inAccent. Offset (6, 0, -3) and
// reach 2.5.
void CinematicCameraControllerComp::accentToPlayer() {
  const Entity* player = EntityManager::get().getEntityByTag("player");
  if (player == nullptr) {
    Log::errorOnce("cineaccent:player", "cinematic camera %s: no player to accent; it stays idle",
                   nameOf(this).c_str());
    changeState("idle");
    return;
  }
  const TransformComp* t = player->getTransform();
  startAccent(t->getPosition(), t->getFront(), Vector3(6.0f, 0.0f, -3.0f), 2.5f);
}

// Uses the subject given to the constructor, with offset (5, 0, -5) and reach 2.3.
void CinematicCameraControllerComp::accentToObject() {
  if (subject == nullptr) {
    Log::errorOnce("cineaccent:" + nameOf(this), "cinematic camera %s: an accent needs an object; it stays idle",
                   nameOf(this).c_str());
    changeState("idle");
    return;
  }
  const TransformComp* t = subject->getTransform();
  startAccent(t->getPosition(), t->getFront(), Vector3(5.0f, 0.0f, -5.0f), 2.3f);
}

void CinematicCameraControllerComp::inAccent() {
  if (points.size() < 3) return;
  if (progress >= 1.0f) return;  // rests on the end of its curve
  // Unscaled time: a slowed or stopped game does not hold the shot.
  progress += duration > 0.0f ? GameTimer::get().smoothedDelta / duration : 1.0f;
  const float s = std::min(progress, 1.0f);
  const Vector3 p = catmullRom(points[index - 1], points[index], points[secondIndex], points[index + 1], s);
  ownTransform->setPosition(p);
  camera->lookAt(p, pathLookTarget, kUp);
  // Widens by 0.01 per frame, stopping at pi over two.
  if (widenView && camera->fov < kWidestView)
    camera->setPerspective(std::min(camera->fov + 0.01f, kWidestView), camera->aspect, camera->znear, camera->zfar);
  if (progress >= 1.0f) reportEnd();
}

// Fewer than three spline points ends the flight at once, which still reports the end.
void CinematicCameraControllerComp::followSpline() {
  flightEnded_ = false;
  const SplineComp* spline = subject ? subject->getComponent<SplineComp>() : nullptr;
  if (spline == nullptr || spline->getPointCount() < 3) {
    Log::errorOnce("cinespline:" + nameOf(this), "cinematic camera %s: a flight needs a spline of three points or more",
                   nameOf(this).c_str());
    endFlight();
    return;
  }
  points.clear();
  for (uint32_t i = 0; i < spline->getPointCount(); ++i) points.push_back(spline->getPoint(i));
  pathLookTarget = points[1];
  camera->lookAt(points[1], points[2], kUp);
  progress = 0.0f;
  changeState("following");
}

// Checks every control action in the enum range from CA_FORWARD to CA_SWITCH_CHARACTER.
bool CinematicCameraControllerComp::playerActed() const {
  const ControlSettings& controls = ControlSettings::get();
  for (int action = CA_FORWARD; action <= CA_SWITCH_CHARACTER; ++action)
    if (controls.isActionActive(action)) return true;
  return false;
}

void CinematicCameraControllerComp::following() {
  const int n = static_cast<int>(points.size());
  if (n < 3) return;
  // Worked: 6 points give 3 segments, and segment k runs from point k + 1 to point k + 2. progress
  // gains delta · 4 / duration, so it reaches 3 after three quarters of the duration. With 3
  // points there are 0 segments, and the flight ends at point 1 on its first frame.
  const int segments = n - 3;  // from point 1 to point n - 2
  if (duration > 0.0f) progress += GameTimer::get().delta / (duration / static_cast<float>(n - 2));
  int k = static_cast<int>(std::min(progress, static_cast<float>(segments)));
  // The player taking control ends the flight where it is headed.
  if (duration <= 0.0f || k >= segments || playerActed()) {
    progress = static_cast<float>(segments);
    k = segments;
  }
  Vector3 p;
  if (k >= segments) {
    p = points[n - 2];
  } else {
    p = catmullRom(points[k], points[k + 1], points[k + 2], points[k + 3], progress - static_cast<float>(k));
  }
  ownTransform->setPosition(p);
  pathLookTarget = p + Vector3(0.1f, 0.0f, 0.1f);
  camera->lookAt(p, pathLookTarget, kUp);
  if (k >= segments) endFlight();
}

void CinematicCameraControllerComp::endFlight() {
  // The state changes before the report: a listener may start the next shot on this camera.
  changeState("freeControl");
  reportEnd();
}

// Sends the end event with "type" set to the owner's name and "target" set to the owner.
void CinematicCameraControllerComp::reportEnd() {
  if (flightEnded_) return;
  flightEnded_ = true;
  Event ended(kEndedEvent);
  ended.params["type"] = nameOf(this);
  ended.params["target"] = owner_;
  EventDispatcher::get().sendEvent(ended);
}

// Holds still: the camera keeps the position and aim its last state gave it.
void CinematicCameraControllerComp::flightOver() {}
