#include "game/gameplay/cameras/CollisionCameraComponent.h"

#include <algorithm>
#include <cmath>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/gameplay/RevealTheHiddenComp.h"
#include "game/physics/PhysicBodyComp.h"
#include "game/physics/SweepHit.h"
#include "game/physics/SweepQueries.h"

CollisionCameraComponent::CollisionCameraComponent() = default;

CollisionCameraComponent::~CollisionCameraComponent() {
  if (registered_) GameplayManager::get().removeComponent(this);
}

void CollisionCameraComponent::init() {
  camera = owner_ ? owner_->getComponent<CameraComp>() : nullptr;
  GameplayManager::get().addComponent(this);
  registered_ = true;
}

namespace {
const Vector3 kWorldUp(0.0f, 1.0f, 0.0f);
constexpr float kProbeRadius = 0.2f;
// The line of sight itself, for a pivot closer to a wall than the probe's radius.
constexpr float kSightRadius = 0.01f;
// The sweep starts in the character's head, so a free line from there is a free view of her.
constexpr float kPivotHeight = 1.6f;
// Her chest above her feet, and the angle kept between her and the picture's edge (radians).
constexpr float kChest = 1.0f;
constexpr float kFrameMargin = 0.05f;
// The lowest the eye goes above her feet.
constexpr float kClearance = 0.3f;
// The nearest the camera comes to the head: 1.2 from her chest at any pitch, and all of her in
// the picture at the 70-degree lens.
constexpr float kNearest = 1.8f;
// Filter 2: the level's static geometry and the platforms it moves. Characters are left out:
// their bodies move every frame (a guardian turning in a fight, a felled one's body left where
// it fell), and a camera pulled in to them would jump between a view from inside the followed
// character and one from above her.
constexpr int kStaticGroup = 2;
// The highest the camera swings up over an obstacle, as the controller's own highest pitch.
constexpr float kHighest = 1.2217305f;
// Swings tried, in order, when the held one has no room: up over the obstacle first, then
// round beside her, on the held side first, up to behind her front.
constexpr float kRaises[] = {0.0f, 0.26f, 0.52f, 0.79f, 1.05f, 1.4f};
constexpr float kTurns[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.571f, -1.571f, 2.2f, -2.2f, 3.1416f};
// How fast a held swing eases back (radians a second) and the camera moves out from the
// character (units a second, and at most a step a frame however long the frame).
constexpr float kEaseBack = 1.5f;
constexpr float kOutSpeed = 6.0f;
constexpr float kOutStep = 0.6f;

// A hidden platform that is not drawn: nobody sees it, so it stops no view.
bool unseen(const PhysicBodyComp* body) {
  const Entity* owner = body != nullptr ? body->getOwner() : nullptr;
  const RevealTheHiddenComp* hidden = owner != nullptr ? owner->getComponent<RevealTheHiddenComp>() : nullptr;
  return hidden != nullptr && !hidden->isShown();
}

float toward(float value, float goal, float step) {
  return value > goal ? std::max(goal, value - step) : std::min(goal, value + step);
}
}  // namespace

void CollisionCameraComponent::activate() {
  Component::activate();
  turn_ = 0.0f;
  raise_ = 0.0f;
  length_ = -1.0f;
}

void CollisionCameraComponent::follow(const TransformComp* subject) {
  subject_ = subject;
  length_ = -1.0f;
}

Vector3 CollisionCameraComponent::direction(float yaw, float elevation) {
  const float across = std::cos(elevation);
  return Vector3(std::sin(yaw) * across, std::sin(elevation), std::cos(yaw) * across);
}

float CollisionCameraComponent::raised(float raise) const {
  return std::min(elevation_ + raise, std::max(elevation_, kHighest));
}

float CollisionCameraComponent::roomAt(float turn, float raise) const {
  const Vector3 to = pivot_ + direction(yaw_ + turn, raised(raise)) * want_;
  SweepHit hit;
  if (!sphereCastHit(pivot_, to, kStaticGroup, &hit, kProbeRadius, &unseen)) return want_;
  if (hit.fraction > 0.0f) return hit.fraction * want_;
  // The probe touches a wall where it starts: the character's head is against one. Only a wall
  // across the line of sight itself counts then, and the camera stops the probe's radius short.
  if (!sphereCastHit(pivot_, to, kStaticGroup, &hit, kSightRadius, &unseen)) return want_;
  return std::max(0.0f, hit.fraction * want_ - kProbeRadius);
}

CollisionCameraComponent::Swing CollisionCameraComponent::choose(float dt) {
  Swing s;
  // The held swing eased back toward the controller's own view, where that has room.
  if (turn_ != 0.0f || raise_ != 0.0f) {
    const float ease = kEaseBack * dt;
    s.turn = toward(turn_, 0.0f, ease);
    s.raise = toward(raise_, 0.0f, ease);
    if ((s.room = roomAt(s.turn, s.raise)) >= kNearest) return s;
  }
  // Behind her as the controller has it, as soon as there is room there.
  s = Swing();
  if ((s.room = roomAt(0.0f, 0.0f)) >= kNearest) return s;
  if (turn_ != 0.0f || raise_ != 0.0f) {
    s.turn = turn_;
    s.raise = raise_;
    if ((s.room = roomAt(s.turn, s.raise)) >= kNearest) return s;
  }
  // The nearest swing with room: up over the obstacle, then round beside her. With none, the
  // freest of them (she stands in a corner under a roof).
  const float side = turn_ < 0.0f ? -1.0f : 1.0f;
  Swing best;
  best.room = -1.0f;
  for (float turn : kTurns) {
    float tried = -10.0f;
    for (float raise : kRaises) {
      if (raised(raise) <= tried + 1e-4f) break;  // at the top already
      tried = raised(raise);
      Swing c;
      c.turn = turn * side;
      c.raise = raise;
      c.room = roomAt(c.turn, c.raise);
      if (c.room >= kNearest) return c;
      if (c.room > best.room) best = c;
    }
  }
  return best;
}

void CollisionCameraComponent::lateUpdate() {
  if (!isActive() || camera == nullptr) return;
  const Vector3 look = camera->target;
  const Vector3 eye = camera->getPosition();
  pivot_ = subject_ != nullptr ? subject_->getPosition() + kWorldUp * kPivotHeight : look;
  Vector3 d = eye - pivot_;
  float length = d.length();
  if (!(length > 1e-4f)) {
    // On the pivot itself: looked at from behind the view's heading.
    d = -camera->getGroundHeading();
    length = 0.0f;
    if (subject_ == nullptr || d.lengthSq() < 1e-8f) return;
  }
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  yaw_ = across > 1e-6f ? std::atan2(d.x, d.z) : std::atan2(-camera->front.x, -camera->front.z);
  elevation_ = std::atan2(d.y, across);
  // Following no character, the camera is only kept in front of the level.
  want_ = subject_ != nullptr ? std::max(length, kNearest) : length;
  // Never under her feet: she rose faster than the controller's eye (a jump onto a platform, the
  // air jet).
  if (subject_ != nullptr) elevation_ = std::max(elevation_, std::asin(std::max(-1.0f, (kClearance - kPivotHeight) / want_)));
  if (!std::isfinite(want_) || !std::isfinite(yaw_) || !std::isfinite(elevation_)) return;

  const float dt = GameTimer::get().delta;
  Swing s;
  if (subject_ != nullptr)
    s = choose(dt);
  else
    s.room = roomAt(0.0f, 0.0f);
  turn_ = s.turn;
  raise_ = s.raise;
  // In at once; out at a bounded speed.
  float taken = std::min(want_, s.room);
  if (length_ >= 0.0f) taken = std::min(taken, length_ + std::min(kOutSpeed * dt, kOutStep));
  length_ = taken;
  const Vector3 at = pivot_ + direction(yaw_ + s.turn, raised(s.raise)) * taken;
  // Nearer than the controller's distance, the camera looks that much nearer her head, so she
  // stays in the middle of the picture.
  const float near = want_ > 0.0f ? 1.0f - std::min(1.0f, taken / want_) : 0.0f;
  camera->lookAt(at, frame(at, look + (pivot_ - look) * near), kWorldUp);
}

Vector3 CollisionCameraComponent::frame(const Vector3& eye, const Vector3& look) const {
  // The controller's look point trails her: falling fast, or run past by a close camera, she
  // would leave the picture. The look turns toward her head as far as keeps all of her in it:
  // half the lens less what her body below the head spans from the eye, and a margin.
  if (subject_ == nullptr || camera == nullptr || !(camera->fov > 0.0f)) return look;
  const Vector3 toHead = pivot_ - eye;
  const Vector3 toLook = look - eye;
  const float headDistance = toHead.length();
  const float lookDistance = toLook.length();
  if (!(headDistance > 1e-3f) || !(lookDistance > 1e-3f)) return look;
  const float allowed = camera->fov * 0.5f - std::atan2(kPivotHeight - kChest, headDistance) - kFrameMargin;
  const float cosine = std::max(-1.0f, std::min(1.0f, toHead.dot(toLook) / (headDistance * lookDistance)));
  const float off = std::acos(cosine);
  if (off <= allowed || !(off > 1e-4f)) return look;
  // The look direction turned toward the head in their common plane, to the allowed angle.
  const float keep = std::max(0.0f, allowed) / off;
  const Vector3 a = toLook * (1.0f / lookDistance);
  const Vector3 b = toHead * (1.0f / headDistance);
  const float sine = std::sin(off);
  const Vector3 turned = b * (std::sin((1.0f - keep) * off) / sine) + a * (std::sin(keep * off) / sine);
  return eye + turned * lookDistance;
}
