#include "game/gameplay/cameras/CollisionCameraComponent.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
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
constexpr int kStaticGroup = 2;
constexpr int kCharacterGroup = 32;

// The first static object or character on the way, leaving out the followed character's own body.
struct SightCallback : btCollisionWorld::ClosestConvexResultCallback {
  SightCallback(const btVector3& from, const btVector3& to, const Entity* subject_)
      : ClosestConvexResultCallback(from, to), subject(subject_) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* collider = object ? static_cast<const ColliderComp*>(object->getUserPointer()) : nullptr;
    return collider == nullptr || collider->getOwner() != subject;
  }
  const Entity* subject;
};
}  // namespace

bool CollisionCameraComponent::sweep(const Vector3& from, const Vector3& to, float radius, SweepHit* hit) const {
  // Filter 2: the level's static geometry. With a followed character, the other characters too
  // (a guardian between him and the camera would fill the picture), never his own body.
  if (subject_ == nullptr) return sphereCastHit(from, to, kStaticGroup, hit, radius);
  hit->clear();
  if ((to - from).lengthSq() < 1e-12f) return false;
  btSphereShape sphere(radius);
  btTransform start;
  btTransform end;
  start.setIdentity();
  end.setIdentity();
  start.setOrigin(toBt(from));
  end.setOrigin(toBt(to));
  SightCallback callback(start.getOrigin(), end.getOrigin(), subject_);
  callback.m_collisionFilterGroup = 1;
  callback.m_collisionFilterMask = kStaticGroup | kCharacterGroup;
  BulletPhysicsManager::get().convexSweepTest(&sphere, start, end, callback);
  if (!callback.hasHit()) return false;
  hit->hit = true;
  hit->fraction = callback.m_closestHitFraction;
  hit->point = toVector3(callback.m_hitPointWorld);
  hit->normal = toVector3(callback.m_hitNormalWorld);
  return true;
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
