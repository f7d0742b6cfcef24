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
// The line to her chest as wide as her body's middle: a view that keeps only a sliver of her
// beside the edge of a pillar is no view of her while the mouse turns the camera on past it.
constexpr float kWholeSightRadius = 0.15f;
// The sweep starts in the character's head, so a free line from there is a free view of her.
constexpr float kPivotHeight = 1.6f;
// Her chest and the top of her head above her feet, and the angle kept between her and the
// picture's edge (radians).
constexpr float kChest = 1.0f;
constexpr float kCharacterHeight = 1.8f;
constexpr float kFrameMargin = 0.05f;
// The lowest the eye goes above her feet.
constexpr float kClearance = 0.3f;
// The nearest the camera comes to the head, and the lowest it looks from there (radians): 1.0
// or more from her chest, and her head and chest in the picture at the 70-degree lens. Near
// enough to stand in front of a pillar beside her rather than swing round it.
constexpr float kNearest = 1.5f;
constexpr float kLowestFromHead = -0.61f;
// The level's static geometry and the platforms it moves (2), and the blocks and crates that
// lie or are pushed about in it (8, the rigid bodies' group). Characters (32) and their ragdolls
// are left out: their bodies move every frame (a guardian turning in a fight, a felled one's body
// left where it fell), and a camera pulled in to them would jump between a view from inside the
// followed character and one from above her.
constexpr int kLevelGroups = 2 | 8;
// The highest the camera swings up over an obstacle, as the controller's own highest pitch.
constexpr float kHighest = 1.2217305f;
// The swings looked at when the held one has no room: up over the obstacle or down under a roof,
// at each turn round her up to in front of her.
constexpr float kRaises[] = {0.0f, 0.26f, 0.52f, 0.79f, 1.05f, 1.4f, -0.26f, -0.52f, -0.79f, -1.05f};
constexpr float kTurns[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.571f, -1.571f, 2.2f, -2.2f, 3.1416f};
// How fast a held swing eases back (radians a second) and the camera moves out from the
// character (units a second, and at most a step a frame however long the frame).
constexpr float kEaseBack = 1.5f;
// The farthest the camera stands from her head while swung further than a few frames of look
// input (a view stopped at an obstacle the input turned into keeps its distance).
constexpr float kSwungDistance = 3.0f;
constexpr float kSmallSwing = 0.1f;
constexpr float kOutSpeed = 6.0f;
constexpr float kOutStep = 0.6f;
// Turned by the look input into an obstacle, the camera goes past it: first up over it at the
// controller's turn, then round it, a step at a time up to a third of a turn further, at
// elevations from level with her head to steep. A wall at her back leaves none of them room.
constexpr float kOverRaises[] = {0.26f, 0.52f, 0.79f, 1.05f};
constexpr float kPassStep = 0.07f;
constexpr float kPassMargin = 0.15f;
constexpr float kPassReach = 2.0944f;
constexpr float kPassElevations[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
// How long (seconds) a search that found no way past stands for the same view: a block pushed
// away, or a platform gone, opens room within that.
constexpr float kPassRetry = 0.25f;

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
  lookTurn_ = 0.0f;
  lookHeld_ = false;
  noPass_ = NoPass();
}

void CollisionCameraComponent::setSubject(const TransformComp* subject) {
  subject_ = subject;
  length_ = -1.0f;
}

float CollisionCameraComponent::takeHeldTurn() {
  const float turn = turn_;
  // The view the camera stands at is the controller's from now on.
  turn_ = 0.0f;
  return turn;
}

Vector3 CollisionCameraComponent::direction(float yaw, float elevation) {
  const float across = std::cos(elevation);
  return Vector3(std::sin(yaw) * across, std::sin(elevation), std::cos(yaw) * across);
}

float CollisionCameraComponent::raised(float raise) const {
  return std::max(std::min(aim_.elevation + raise, std::max(aim_.elevation, kHighest)), aim_.lowest);
}

float CollisionCameraComponent::roomAt(float turn, float raise) const {
  const Vector3 to = aim_.pivot + direction(aim_.yaw + turn, raised(raise)) * aim_.want;
  SweepHit hit;
  if (!sphereCastHit(aim_.pivot, to, kLevelGroups, &hit, kProbeRadius, &unseen)) return aim_.want;
  if (hit.fraction > 0.0f) return hit.fraction * aim_.want;
  // The probe touches a wall where it starts: the character's head is against one. Only a wall
  // across the line of sight itself counts then, and the camera stops the probe's radius short.
  if (!sphereCastHit(aim_.pivot, to, kLevelGroups, &hit, kSightRadius, &unseen)) return aim_.want;
  return std::max(0.0f, hit.fraction * aim_.want - kProbeRadius);
}

float CollisionCameraComponent::swungBy(const Swing& s) const {
  const float cosine = aim_.along.dot(direction(aim_.yaw + s.turn, raised(s.raise)));
  return std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
}

bool CollisionCameraComponent::fits(Swing& s, bool whole) const {
  s.room = roomAt(s.turn, s.raise);
  // Her chest seen from there too: a free line to her head alone may leave the rest of her
  // behind the edge of a pillar.
  return s.room >= kNearest && seesChest(s, whole ? kWholeSightRadius : kSightRadius);
}

bool CollisionCameraComponent::seesChest(const Swing& s, float width) const {
  const Vector3 eye = aim_.pivot + direction(aim_.yaw + s.turn, raised(s.raise)) * std::min(s.room, aim_.want);
  return !sphereCastHit(eye, aim_.chest, kLevelGroups, nullptr, width, &unseen);
}

CollisionCameraComponent::Swing CollisionCameraComponent::choose(float dt, float lookTurn) {
  const bool held = turn_ != 0.0f || raise_ != 0.0f;
  Swing s;
  // The held swing eased back toward the controller's own view, where that has room as far out
  // as the camera stands: easing down behind an obstacle it went over would pull it in.
  if (held) {
    const float ease = kEaseBack * dt;
    s.turn = toward(turn_, 0.0f, ease);
    s.raise = toward(raise_, 0.0f, ease);
    if (fits(s) && (length_ < 0.0f || s.room >= std::min(length_, aim_.want) - 1e-3f)) return s;
  }
  // Behind her as the controller has it, as soon as there is room there; turned by the look input
  // toward an obstacle, while the view sees more than a sliver of her past its edge.
  s = Swing();
  const bool ownFits = fits(s);
  if (ownFits && (lookTurn == 0.0f || seesChest(s, kWholeSightRadius))) return s;
  const Swing own = s;
  // The held swing as it was, moved by the look input with the controller's view.
  if (held) {
    s.turn = turn_;
    s.raise = raise_;
    if (fits(s)) return s;
  }
  // The look input turns the camera into an obstacle: past it, where there is room beyond. Pressed
  // on against a wall, the search that found none is not made again each frame from the same view.
  if (lookTurn != 0.0f) {
    const float way = lookTurn > 0.0f ? 1.0f : -1.0f;
    NoPass& n = noPass_;
    n.left -= dt;
    const bool known = n.left > 0.0f && n.way == way && aim_.pivot.distance(n.pivot) < 1e-3f &&
                       std::fabs(std::remainder(aim_.yaw - n.yaw, 6.2831853f)) < kPassStep * 0.25f;
    if (!known) {
      if (pass(way, s, ownFits)) return s;
      n = NoPass{aim_.pivot, aim_.yaw, way, kPassRetry};
    }
    // Only a sliver of her past the obstacle's edge, and no whole view of her beyond it: the
    // input's view all the same.
    if (ownFits) return own;
    // No way past: the last frame's view, which stops the camera there as at a wall, before any
    // view the other way.
    if (length_ >= 0.0f) {
      s = Swing();
      s.turn = std::remainder(lastYaw_ - aim_.yaw, 6.2831853f);
      s.raise = lastElevation_ - aim_.elevation;
      if (fits(s)) return s;
    }
  }
  // The view with room nearest the controller's own: up over the obstacle, down under a roof or
  // round beside her, whichever turns the camera least (on the held side first); where the look
  // input turns the camera into an obstacle, the last frame's view, which stops it there. With
  // none, the freest of them (she stands in a corner under a roof).
  struct Candidate {
    Swing swing;
    float angle;
  };
  constexpr int kMost = sizeof(kTurns) / sizeof(kTurns[0]) * (sizeof(kRaises) / sizeof(kRaises[0])) + 1;
  Candidate candidates[kMost];
  int count = 0;
  const float side = turn_ < 0.0f ? -1.0f : 1.0f;
  auto add = [&](float turn, float raise) {
    Candidate& c = candidates[count++];
    c.swing = Swing();
    c.swing.turn = turn;
    c.swing.raise = raise;
    c.angle = swungBy(c.swing) + (turn * side < 0.0f ? 1e-3f : 0.0f);
  };
  constexpr int kRaiseCount = sizeof(kRaises) / sizeof(kRaises[0]);
  for (float turn : kTurns) {
    // Each elevation once: raises held at the top or the bottom come to the same one, and the
    // controller's own view was tried above.
    float tried[kRaiseCount + 1];
    int triedCount = 0;
    if (turn == 0.0f) tried[triedCount++] = raised(0.0f);
    for (float raise : kRaises) {
      const float elevation = raised(raise);
      bool again = false;
      for (int i = 0; i < triedCount; ++i) again = again || std::fabs(elevation - tried[i]) < 1e-4f;
      if (again) continue;
      tried[triedCount++] = elevation;
      add(turn, raise);
    }
  }
  if (length_ >= 0.0f) add(std::remainder(lastYaw_ - aim_.yaw, 6.2831853f), lastElevation_ - aim_.elevation);
  std::sort(candidates, candidates + count, [](const Candidate& a, const Candidate& b) { return a.angle < b.angle; });
  Swing best = own;
  for (int i = 0; i < count; ++i) {
    Swing& c = candidates[i].swing;
    if (fits(c)) return c;
    if (c.room > best.room) best = c;
  }
  return best;
}

bool CollisionCameraComponent::pass(float side, Swing& out, bool whole) const {
  // Over it, where a view from higher clears it, at the distance a swung view keeps, and her
  // chest is seen from there: beside a tall pillar a steep view has room only part of the way up
  // and loses it as the turn goes on, a step up before the cut round it.
  const float clear = std::min(aim_.want, kSwungDistance);
  float last = raised(0.0f);
  for (float raise : kOverRaises) {
    const float elevation = raised(raise);
    if (!(elevation > last + 1e-4f)) continue;
    last = elevation;
    Swing s;
    s.raise = raise;
    if (fits(s, whole) && s.room >= clear) {
      out = s;
      return true;
    }
  }
  // Round it: the first turn further on with room at some elevation, the controller's own first;
  // from there a little further where that has room too, so that she is not seen past the very
  // edge of what the camera went round, most of her behind it.
  const auto beyond = [&](Swing& s) {
    Swing further = s;
    further.turn += kPassMargin * side;
    out = fits(further, whole) ? further : s;
    return true;
  };
  for (float turn = kPassStep; turn <= kPassReach + 1e-4f; turn += kPassStep) {
    Swing s;
    s.turn = turn * side;
    if (fits(s, whole)) return beyond(s);
    for (float elevation : kPassElevations) {
      s.raise = elevation - aim_.elevation;
      if (std::fabs(raised(s.raise) - aim_.elevation) < 1e-4f) continue;
      if (fits(s, whole)) return beyond(s);
    }
  }
  return false;
}

bool CollisionCameraComponent::aim(const Vector3& pivot, const Vector3& eye, float lowest) {
  aim_.pivot = pivot;
  aim_.chest = subject_ != nullptr ? subject_->getPosition() + kWorldUp * kChest : pivot;
  Vector3 d = eye - pivot;
  float length = d.length();
  if (!(length > 1e-4f)) {
    // On the pivot itself: looked at from behind the view's heading.
    d = -camera->getGroundHeading();
    length = 0.0f;
    if (subject_ == nullptr || d.lengthSq() < 1e-8f) return false;
  }
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  aim_.yaw = across > 1e-6f ? std::atan2(d.x, d.z) : std::atan2(-camera->front.x, -camera->front.z);
  aim_.elevation = std::atan2(d.y, across);
  // Following no character, the camera is only kept in front of the level.
  aim_.want = subject_ != nullptr ? std::max(length, kNearest) : length;
  // No lower than `lowest` under the pivot: she rose faster than the controller's eye (a jump
  // onto a platform, the air jet).
  aim_.lowest = subject_ != nullptr ? std::max(kLowestFromHead, std::asin(std::max(-1.0f, -lowest / aim_.want))) : -1.5707964f;
  aim_.elevation = std::max(aim_.elevation, aim_.lowest);
  aim_.along = direction(aim_.yaw, aim_.elevation);
  return std::isfinite(aim_.want) && std::isfinite(aim_.yaw) && std::isfinite(aim_.elevation);
}

void CollisionCameraComponent::lateUpdate() {
  if (!isActive() || camera == nullptr) return;
  const Vector3 look = camera->target;
  const Vector3 eye = camera->getPosition();
  const float dt = GameTimer::get().delta;
  const float lookTurn = lookTurn_;
  lookTurn_ = 0.0f;
  Swing s;
  if (subject_ == nullptr) {
    if (!aim(look, eye, 0.0f)) return;
    s.room = roomAt(0.0f, 0.0f);
  } else {
    const Vector3 feet = subject_->getPosition();
    if (!aim(feet + kWorldUp * kPivotHeight, eye, kPivotHeight - kClearance)) return;
    s = choose(dt, lookTurn);
    if (s.room < kNearest) {
      // No room from her head anywhere: it is in a platform coming down on her, or under a low
      // roof. From her chest there may be.
      const Aim fromHead = aim_;
      const Swing high = s;
      if (aim(feet + kWorldUp * kChest, eye, kChest - kClearance)) s = choose(dt, lookTurn);
      if (!(s.room > high.room)) {
        aim_ = fromHead;
        s = high;
      }
    }
  }
  turn_ = s.turn;
  raise_ = s.raise;
  lookHeld_ = lookTurn != 0.0f;
  lastYaw_ = aim_.yaw + s.turn;
  lastElevation_ = raised(s.raise);
  // In at once; out at a bounded speed. Swung round or over an obstacle, nearer than the
  // controller's distance: seen steeply or from the side, she stays large in the picture.
  float taken = std::min(aim_.want, s.room);
  if (swungBy(s) > kSmallSwing) taken = std::min(taken, std::max(kNearest, kSwungDistance));
  if (length_ >= 0.0f) taken = std::min(taken, length_ + std::min(kOutSpeed * dt, kOutStep));
  length_ = taken;
  const Vector3 at = aim_.pivot + direction(aim_.yaw + s.turn, raised(s.raise)) * taken;
  // Nearer than the controller's distance, the camera looks that much nearer her chest, so all
  // of her stays in the middle of the picture.
  const float near = aim_.want > 0.0f ? 1.0f - std::min(1.0f, taken / aim_.want) : 0.0f;
  camera->lookAt(at, frame(at, look + (aim_.chest - look) * near), kWorldUp);
}

Vector3 CollisionCameraComponent::frame(const Vector3& eye, const Vector3& look) const {
  // The controller's look point trails her: falling fast, or run past by a close camera, she
  // would leave the picture. The look turns toward the middle of her body as far as keeps all of
  // her in it: half the lens less half of what her body spans from the eye, and a margin. Too
  // near for all of her, toward her chest and head alone.
  if (subject_ == nullptr || camera == nullptr || !(camera->fov > 0.0f)) return look;
  const Vector3 feet = subject_->getPosition();
  Vector3 toMiddle = feet + kWorldUp * (kCharacterHeight * 0.5f) - eye;
  float middleDistance = toMiddle.length();
  float allowed = camera->fov * 0.5f - std::atan2(kCharacterHeight * 0.5f, middleDistance) - kFrameMargin;
  if (allowed < 0.0f) {
    const float upper = (kPivotHeight - kChest) * 0.5f;
    toMiddle = feet + kWorldUp * (kChest + upper) - eye;
    middleDistance = toMiddle.length();
    allowed = std::max(0.0f, camera->fov * 0.5f - std::atan2(upper, middleDistance) - kFrameMargin);
  }
  const Vector3 toLook = look - eye;
  const float lookDistance = toLook.length();
  if (!(middleDistance > 1e-3f) || !(lookDistance > 1e-3f)) return look;
  const float cosine = std::max(-1.0f, std::min(1.0f, toMiddle.dot(toLook) / (middleDistance * lookDistance)));
  const float off = std::acos(cosine);
  if (off <= allowed || !(off > 1e-4f)) return look;
  // The look direction turned toward her in their common plane, to the allowed angle.
  const float keep = allowed / off;
  const Vector3 a = toLook * (1.0f / lookDistance);
  const Vector3 b = toMiddle * (1.0f / middleDistance);
  const float sine = std::sin(off);
  const Vector3 turned = b * (std::sin((1.0f - keep) * off) / sine) + a * (std::sin(keep * off) / sine);
  return eye + turned * lookDistance;
}
