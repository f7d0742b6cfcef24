#include "game/gameplay/cameras/CollisionCameraComponent.h"

#include <algorithm>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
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
// The line of sight itself, for a look point closer to a wall than the probe's radius.
constexpr float kSightRadius = 0.01f;
// Nearer than this to the look point the camera would stand inside the character.
constexpr float kNearest = 0.8f;
// Filter 2: the level's static geometry and the platforms it moves. Characters are left out:
// their bodies move every frame (a guardian turning in a fight, a felled one's body left where
// it fell), and a camera pulled in to them would jump between a view from inside the followed
// character and one from above her.
constexpr int kStaticGroup = 2;
}  // namespace

bool CollisionCameraComponent::sweep(const Vector3& from, const Vector3& to, float radius, SweepHit* hit) const {
  return sphereCastHit(from, to, kStaticGroup, hit, radius);
}

void CollisionCameraComponent::lateUpdate() {
  if (!isActive() || camera == nullptr) return;
  const Vector3 a = camera->target;
  const Vector3 p = camera->getPosition();
  const float length = (p - a).length();
  SweepHit hit;
  if (!(length > 0.0f) || !sweep(a, p, kProbeRadius, &hit)) return;
  float along = hit.fraction;
  if (!(along > 0.0f)) {
    // The probe touches a wall where it starts: the followed character stands against one.
    // Pulling in to that touch would put the camera on the look point, inside the character,
    // for as long as he stands there. Only a wall across the line of sight itself counts then,
    // and the camera stops the probe's radius short of it.
    if (!sweep(a, p, kSightRadius, &hit)) return;
    along = std::max(0.0f, hit.fraction - kProbeRadius / length);
  }
  if (along * length < kNearest && lookDown(a, p, length)) return;
  camera->lookAt(a + (p - a) * along, a, kWorldUp);
}

bool CollisionCameraComponent::lookDown(const Vector3& a, const Vector3& p, float length) {
  // A wall right behind the character, between him and the camera: there is no room on that
  // side, so the camera looks down on him from above (as high as its distance, or under a roof).
  float height = length;
  SweepHit roof;
  if (sweep(a, a + kWorldUp * length, kSightRadius, &roof))
    height = roof.fraction * length - kProbeRadius;
  if (height < kNearest) return false;
  // Seen from where the camera was, so the picture keeps its left and right.
  Vector3 ahead(a.x - p.x, 0.0f, a.z - p.z);
  if (ahead.lengthSq() < 1e-8f) ahead = Vector3(camera->front.x, 0.0f, camera->front.z);
  if (ahead.lengthSq() < 1e-8f) return false;
  camera->lookAt(a + kWorldUp * height, a, ahead);
  return true;
}
