/*
 * Answers sphere-sweep queries against the physics manager's world. Each public entry point
 * converts its vectors if needed and hands off to one sweep helper, which builds a sphere of the
 * given radius. That helper runs a Bullet convex sweep, or a contact test at the start point when
 * start and end coincide. Both paths fill a ClosestSweep callback, so callers read the hit object,
 * fraction, normal and point the same way. Masks pass through sweepMask first, an optional skip
 * function drops candidates at the broadphase stage, and a Bullet exception becomes a miss.
 */
#include "game/physics/SweepQueries.h"

#include <cstdint>
#include <exception>

#include <btBulletDynamicsCommon.h>

#include "game/core/Entity.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/PhysicBodyComp.h"

namespace {

// The query itself always belongs to group 1; the mask alone chooses which groups it meets.
constexpr int kDefaultGroup = 1;
constexpr int kStaticGroup = 2;
constexpr int kDefaultTriggerGroup = 1;

// Worked: -2 gives (~1 & 1) | 2 = 0 | 2 = 2, the static group alone. Any other value keeps only
// its low 16 bits, so 0xFFFF becomes -1 (every bit set) and 2 stays 2.
int sweepMask(int mask) {
  // -2 names "static objects": everything but the default trigger group, kept to
  // defaults and statics. Other masks are 16-bit values widened with their sign.
  if (mask == -2) return (~kDefaultTriggerGroup & kDefaultGroup) | kStaticGroup;
  return int(int16_t(mask));
}

// Whether the broadphase proxy's object is one of the bodies the sweep passes through.
bool skipped(SweepSkip skip, const btBroadphaseProxy* proxy) {
  return skip != nullptr && skip(ColliderComp::bodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
}

// The closest hit of a sweep, leaving out the bodies it passes through.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, SweepSkip skip_)
      : ClosestConvexResultCallback(from, to), skip(skip_) {}
  // The base group and mask test runs first, so skip is only called for objects the filter already
  // lets through.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ClosestConvexResultCallback::needsCollision(proxy) && !skipped(skip, proxy);
  }
  SweepSkip skip;
};

// First object overlapping a resting sphere, as a sweep result at fraction 0.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  explicit OverlapCallback(ClosestSweep& sweep_) : sweep(sweep_) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ContactResultCallback::needsCollision(proxy) && !skipped(sweep.skip, proxy);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Keeps only the first contact at zero or negative distance; separated points and any later
    // results are ignored, so this is the first overlap found, not the deepest.
    if (sweep.m_hitCollisionObject || point.getDistance() > 0) return 0;
    // Bullet may list the probe as either object of the pair; the other one is the hit, and the
    // normal is negated when the probe is B so it is reported in the same sense either way.
    // Fraction 0 marks a hit at the start.
    const bool sphereIsA = a->getCollisionObject() == probe;
    sweep.m_hitCollisionObject = sphereIsA ? b->getCollisionObject() : a->getCollisionObject();
    sweep.m_closestHitFraction = 0;
    sweep.m_hitNormalWorld = sphereIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
    sweep.m_hitPointWorld = sphereIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
    return 0;
  }
  ClosestSweep& sweep;
  // Set by sweep before contactTest, to tell which side of each pair is the sphere.
  const btCollisionObject* probe = nullptr;
};

// One sweep; false when nothing is hit or Bullet throws.
bool sweep(const btVector3& from, const btVector3& to, int mask, float radius, ClosestSweep& callback) {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  if (!manager.getWorld()) return false;
  // Worked: a sweep from (0,5,0) to (0,5,0) has length2 0 and takes this path; any move whose
  // squared length reaches SIMD_EPSILON is swept instead.
  if ((to - from).length2() < SIMD_EPSILON) {
    // Bullet's sweep reports nothing without motion; a ball that does not
    // move hits what it already overlaps.
    btSphereShape sphere(radius);
    // The probe is a stack object never added to the world; contactTest checks it against the
    // world directly, using the filter set on the callback.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.getWorldTransform().setIdentity();
    probe.getWorldTransform().setOrigin(from);
    OverlapCallback overlap(callback);
    overlap.probe = &probe;
    overlap.m_collisionFilterGroup = kDefaultGroup;
    overlap.m_collisionFilterMask = sweepMask(mask);
    try {
      manager.getWorld()->contactTest(&probe, overlap);
    } catch (...) {
      return false;
    }
    return callback.m_hitCollisionObject != nullptr;
  }
  btSphereShape sphere(radius);
  btTransform start;
  btTransform end;
  start.setIdentity();
  end.setIdentity();
  start.setOrigin(from);
  end.setOrigin(to);
  // The same group and mask as the resting path, so a moving and a resting sphere meet the same
  // objects.
  callback.m_collisionFilterGroup = kDefaultGroup;
  callback.m_collisionFilterMask = sweepMask(mask);
  try {
    manager.convexSweepTest(&sphere, start, end, callback);
  } catch (...) {
    return false;
  }
  return callback.hasHit();
}

}  // namespace

bool sphereCastBt(const btVector3& from, const btVector3& to, int mask, float radius, PhysicBodyComp** out) {
  ClosestSweep callback(from, to, nullptr);
  if (!sweep(from, to, mask, radius, callback)) return false;
  // *out is written only for a hit whose object carries a user pointer; otherwise it keeps what
  // the caller put there.
  if (out && callback.m_hitCollisionObject && callback.m_hitCollisionObject->getUserPointer()) {
    *out = ColliderComp::bodyOf(callback.m_hitCollisionObject);
  }
  return true;
}

bool sphereCastHitBt(const btVector3& from, const btVector3& to, int mask, SweepHit* out, float radius) {
  return sphereCastHitBt(from, to, mask, out, radius, nullptr);
}

bool sphereCastHitBt(const btVector3& from, const btVector3& to, int mask, SweepHit* out, float radius,
                     SweepSkip skip) {
  ClosestSweep callback(from, to, skip);
  // Starts cleared, so on a miss or a Bullet exception out receives a record with hit false and
  // component null.
  SweepHit hit;
  if (sweep(from, to, mask, radius, callback)) {
    hit.fraction = callback.m_closestHitFraction;
    hit.hit = true;
    hit.normal = toVector3(callback.m_hitNormalWorld);
    hit.point = toVector3(callback.m_hitPointWorld);
    hit.component = ColliderComp::bodyOf(callback.m_hitCollisionObject);
  }
  if (out) *out = hit;
  return hit.hit;
}

bool sphereCast(const Vector3& from, const Vector3& to, int mask, float radius, PhysicBodyComp** out) {
  return sphereCastBt(toBt(from), toBt(to), mask, radius, out);
}

bool sphereCastHit(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius) {
  return sphereCastHitBt(toBt(from), toBt(to), mask, out, radius);
}

bool sphereCastHit(const Vector3& from, const Vector3& to, int mask, SweepHit* out, float radius, SweepSkip skip) {
  return sphereCastHitBt(toBt(from), toBt(to), mask, out, radius, skip);
}

float heightAboveGround(const Vector3& position, std::string& name) {
  // Cleared first so every -1 return leaves name empty.
  name.clear();
  PhysicBodyComp* body = nullptr;
  // A 0.4-radius ball swept 20 units straight down with mask 2, which sweepMask keeps as the
  // static group.
  if (!sphereCast(position, position - Vector3(0, 20, 0), 2, 0.4f, &body)) return -1.0f;
  // The height is measured to the entity's origin, so it needs the entity.
  if (!body || !body->getOwner()) return -1.0f;
  name = body->getOwner()->getName();
  // Worked: position y 5 over an entity whose origin is at y 1 gives 4, whatever the height of the
  // surface actually hit.
  return position.y - body->getOwner()->getPosition().y;
}

std::string getGroundEntityName(PhysicBodyComp* body) { return body ? body->getGroundEntityName() : std::string(); }
