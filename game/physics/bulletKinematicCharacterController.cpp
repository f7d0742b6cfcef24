#include "game/physics/bulletKinematicCharacterController.h"

#include <cfloat>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>

namespace {

btVector3 normalizedOrZero(const btVector3& v) {
  const btScalar length = v.length();
  if (length <= btScalar(0)) return btVector3(0, 0, 0);
  const btVector3 n = v / length;
  if (n.length() < FLT_EPSILON) return btVector3(0, 0, 0);
  return n;
}

// Closest ray hit that skips the character itself and objects without contact response.
class NotMeRayCallback : public btCollisionWorld::ClosestRayResultCallback {
 public:
  NotMeRayCallback(const btCollisionObject* me_, const btVector3& from, const btVector3& to)
      : ClosestRayResultCallback(from, to), me(me_) {
    if (me && me->getBroadphaseHandle()) {
      m_collisionFilterGroup = me->getBroadphaseHandle()->m_collisionFilterGroup;
      m_collisionFilterMask = me->getBroadphaseHandle()->m_collisionFilterMask;
    }
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& rayResult, bool normalInWorldSpace) override {
    if (rayResult.m_collisionObject == me) return btScalar(1.0);
    if (!rayResult.m_collisionObject->hasContactResponse()) return btScalar(1.0);
    return ClosestRayResultCallback::addSingleResult(rayResult, normalInWorldSpace);
  }

 private:
  const btCollisionObject* me;
};

}  // namespace

const btVector3 bulletKinematicCharacterController::upAxisDirections[3] = {
    btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};

bulletKinematicCharacterController::btKinematicClosestNotMeConvexResultCallback::
    btKinematicClosestNotMeConvexResultCallback(btCollisionObject* me_, const btVector3& up_, btScalar minSlopeDot_)
    : btCollisionWorld::ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)),
      me(me_),
      up(up_),
      minSlopeDot(minSlopeDot_) {
  // The sweep sees what the character's own broadphase entry sees.
  if (me && me->getBroadphaseHandle()) {
    m_collisionFilterGroup = me->getBroadphaseHandle()->m_collisionFilterGroup;
    m_collisionFilterMask = me->getBroadphaseHandle()->m_collisionFilterMask;
  }
}

btScalar bulletKinematicCharacterController::btKinematicClosestNotMeConvexResultCallback::addSingleResult(
    btCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace) {
  const btCollisionObject* hit = convexResult.m_hitCollisionObject;
  if (hit == me) return btScalar(1.0);
  if (!hit->hasContactResponse()) return btScalar(1.0);
  const btVector3 normal = normalInWorldSpace ? convexResult.m_hitNormalLocal
                                              : hit->getWorldTransform().getBasis() * convexResult.m_hitNormalLocal;
  if (up.dot(normal) < minSlopeDot) return btScalar(1.0);
  return ClosestConvexResultCallback::addSingleResult(convexResult, normalInWorldSpace);
}

bulletKinematicCharacterController::bulletKinematicCharacterController(btPairCachingGhostObject* ghost,
                                                                       btConvexShape* shape, btScalar stepHeight_,
                                                                       int upAxis_)
    : ghostObject(ghost), convexShape(shape), stepHeight(stepHeight_), upAxis(upAxis_ >= 0 && upAxis_ < 3 ? upAxis_ : 1) {}

bulletKinematicCharacterController::~bulletKinematicCharacterController() { manifoldArray.clear(); }

const btVector3& bulletKinematicCharacterController::up() const { return upAxisDirections[upAxis]; }

void bulletKinematicCharacterController::updateAction(btCollisionWorld* world, btScalar dt) {
  preStep(world);
  playerStep(world, dt);
}

void bulletKinematicCharacterController::debugDraw(btIDebugDraw*) {}

void bulletKinematicCharacterController::setWalkDirection(const btVector3& direction) {
  useWalkDirection = true;
  walkDirection = direction;
  normalizedDirection = normalizedOrZero(direction);
}

void bulletKinematicCharacterController::setVelocityForTimeInterval(const btVector3& velocity, btScalar interval) {
  useWalkDirection = false;
  walkDirection = velocity;
  normalizedDirection = normalizedOrZero(velocity);
  velocityTimeInterval = interval;
}

void bulletKinematicCharacterController::reset(btCollisionWorld*) {}

void bulletKinematicCharacterController::warp(const btVector3& origin) {
  btTransform t;
  t.setIdentity();
  t.setOrigin(origin);
  ghostObject->setWorldTransform(t);
}

void bulletKinematicCharacterController::setMaxSlope(btScalar radians) {
  maxSlopeRadians = radians;
  maxSlopeCosine = btCos(radians);
}

bool bulletKinematicCharacterController::canJump() const { return onGround(); }

void bulletKinematicCharacterController::jump(const btVector3&) {
  verticalVelocity = jumpSpeed;
  wasJumping = true;
}

bool bulletKinematicCharacterController::onGround() const {
  return verticalVelocity == btScalar(0) && verticalOffset == btScalar(0);
}

void bulletKinematicCharacterController::setUpInterpolate(bool) {}

void bulletKinematicCharacterController::sweep(btCollisionWorld* world, const btVector3& from, const btVector3& to,
                                               btKinematicClosestNotMeConvexResultCallback& callback) const {
  btTransform start;
  btTransform end;
  start.setIdentity();
  end.setIdentity();
  start.setOrigin(from);
  end.setOrigin(to);
  // Only the ghost's own overlapping pairs are tested, never the whole world.
  ghostObject->convexSweepTest(convexShape, start, end, callback, world->getDispatchInfo().m_allowedCcdPenetration);
}

bool bulletKinematicCharacterController::recoverFromPenetration(btCollisionWorld* world) {
  btVector3 minAabb;
  btVector3 maxAabb;
  convexShape->getAabb(ghostObject->getWorldTransform(), minAabb, maxAabb);
  world->getBroadphase()->setAabb(ghostObject->getBroadphaseHandle(), minAabb, maxAabb, world->getDispatcher());
  world->getDispatcher()->dispatchAllCollisionPairs(ghostObject->getOverlappingPairCache(), world->getDispatchInfo(),
                                                    world->getDispatcher());

  currentPosition = ghostObject->getWorldTransform().getOrigin();
  btScalar deepest = 0;
  bool penetrated = false;
  btBroadphasePairArray& pairs = ghostObject->getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if ((a && !a->hasContactResponse()) || (b && !b->hasContactResponse())) continue;
    manifoldArray.resize(0);
    if (pair.m_algorithm) pair.m_algorithm->getAllContactManifolds(manifoldArray);
    for (int m = 0; m < manifoldArray.size(); ++m) {
      const btPersistentManifold* manifold = manifoldArray[m];
      const btScalar sign = manifold->getBody0() == ghostObject ? btScalar(-1.0) : btScalar(1.0);
      for (int p = 0; p < manifold->getNumContacts(); ++p) {
        const btManifoldPoint& point = manifold->getContactPoint(p);
        const btScalar distance = point.getDistance();
        if (distance >= btScalar(0)) continue;
        if (distance < deepest) {
          deepest = distance;
          touchingNormal = point.m_normalWorldOnB * sign;
        }
        // A fifth of the depth per point and pass, so several contacts do not overshoot.
        currentPosition += point.m_normalWorldOnB * sign * distance * btScalar(0.2);
        penetrated = true;
      }
    }
  }
  btTransform t = ghostObject->getWorldTransform();
  t.setOrigin(currentPosition);
  ghostObject->setWorldTransform(t);
  return penetrated;
}

void bulletKinematicCharacterController::coverMove(btCollisionWorld* world, const btVector3& move) {
  // The sweeps see only the bodies whose boxes overlap the ghost's. A long frame's walk (half a
  // unit and more at 10 frames a second) can end past a wall the box did not reach yet, and
  // would go through it, so the box takes in the whole way up, along and down first. Standing
  // still (and in the steps after the first, which walk no more) the box stays as it is.
  if (move.isZero()) return;
  btVector3 minAabb;
  btVector3 maxAabb;
  convexShape->getAabb(ghostObject->getWorldTransform(), minAabb, maxAabb);
  const btScalar rise = stepHeight + btFabs(verticalOffset) + addedMargin;
  const btVector3 reach = move.absolute() + btVector3(rise, rise, rise);
  world->getBroadphase()->setAabb(ghostObject->getBroadphaseHandle(), minAabb - reach, maxAabb + reach,
                                  world->getDispatcher());
}

void bulletKinematicCharacterController::preStep(btCollisionWorld* world) {
  touchingContact = false;
  int passes = 0;
  while (passes < 5 && recoverFromPenetration(world)) {
    ++passes;
    touchingContact = true;
  }
  currentPosition = ghostObject->getWorldTransform().getOrigin();
  targetPosition = currentPosition;
}

void bulletKinematicCharacterController::playerStep(btCollisionWorld* world, btScalar dt) {
  if (!useWalkDirection && velocityTimeInterval <= btScalar(0)) return;
  wasOnGround = onGround();

  verticalVelocity -= gravity * dt;
  if (verticalVelocity > 0 && verticalVelocity > jumpSpeed) verticalVelocity = jumpSpeed;
  if (verticalVelocity < 0 && btFabs(verticalVelocity) > btFabs(fallSpeed)) verticalVelocity = -btFabs(fallSpeed);
  verticalOffset = verticalVelocity * dt;

  const btMatrix3x3 keptBasis = ghostObject->getWorldTransform().getBasis();
  stepStartPosition = currentPosition;

  btVector3 move = walkDirection;
  if (useWalkDirection) {
    move *= walkScale;
  } else {
    const btScalar movingTime = dt < velocityTimeInterval ? dt : velocityTimeInterval;
    velocityTimeInterval -= dt;
    move *= movingTime;
  }
  coverMove(world, move);
  stepUp(world);
  stepForward(world, move);
  stepDown(world, dt);

  btTransform t;
  t.setBasis(keptBasis);
  t.setOrigin(currentPosition);
  ghostObject->setWorldTransform(t);
  walkDirection.setValue(0, 0, 0);
}

void bulletKinematicCharacterController::stepUp(btCollisionWorld* world) {
  targetPosition = currentPosition + up() * (stepHeight + (verticalOffset > 0 ? verticalOffset : btScalar(0)));
  // Only ceilings (normals facing down) stop the rise.
  btKinematicClosestNotMeConvexResultCallback callback(ghostObject, -up(), btScalar(0.7071));
  sweep(world, currentPosition + up() * (convexShape->getMargin() + addedMargin), targetPosition, callback);
  if (callback.hasHit()) {
    if (callback.m_hitNormalWorld.dot(up()) > 0) {
      currentStepOffset = stepHeight * callback.m_closestHitFraction;
      currentPosition.setInterpolate3(currentPosition, targetPosition, callback.m_closestHitFraction);
    }
    // A head hit ends a jump at once.
    verticalVelocity = 0;
    verticalOffset = 0;
  } else {
    currentStepOffset = stepHeight;
    currentPosition = targetPosition;
  }
}

void bulletKinematicCharacterController::updateTargetPosition(const btVector3& normal) {
  const btVector3 d = targetPosition - currentPosition;
  const btScalar length = d.length();
  if (length <= FLT_EPSILON) return;
  const btVector3 direction = d / length;
  btVector3 reflected = direction - btScalar(2.0) * direction.dot(normal) * normal;
  reflected.normalize();
  const btVector3 perpendicular = reflected - reflected.dot(normal) * normal;
  targetPosition = currentPosition + perpendicular * length;
}

void bulletKinematicCharacterController::stepForward(btCollisionWorld* world, const btVector3& move) {
  targetPosition = currentPosition + move;
  btScalar remaining = 1.0f;
  // Pressed against a surface and moving into it: slide along it first.
  if (touchingContact && normalizedDirection.dot(touchingNormal) > 0) updateTargetPosition(touchingNormal);

  for (int iteration = 0; iteration < 10 && remaining > btScalar(0.01); ++iteration) {
    // Only surfaces facing against the move stop it.
    btKinematicClosestNotMeConvexResultCallback callback(ghostObject, currentPosition - targetPosition, btScalar(0));
    const btScalar margin = convexShape->getMargin();
    convexShape->setMargin(margin + addedMargin);
    sweep(world, currentPosition, targetPosition, callback);
    convexShape->setMargin(margin);
    remaining -= callback.m_closestHitFraction;
    if (callback.hasHit()) {
      updateTargetPosition(callback.m_hitNormalWorld);
      const btVector3 d = targetPosition - currentPosition;
      if (d.length2() <= FLT_EPSILON) break;
      if (d.normalized().dot(normalizedDirection) <= 0) break;  // never move back against the request
    } else {
      currentPosition = targetPosition;
    }
  }
}

bool bulletKinematicCharacterController::isStepEdge(btCollisionWorld* world, const btVector3& point,
                                                    const btVector3& normal) const {
  // A steep hit on the way down is the rounded bottom resting on the edge of a
  // step when, just past the hit point, there is a walkable top at the hit's
  // height, the step is ahead of the move and no higher than a step above where
  // the feet started. A steep slope or a wall has no such top.
  const btVector3 horizontal = normal - up() * normal.dot(up());
  const btScalar horizontalLength = horizontal.length();
  if (horizontalLength < btScalar(1e-3)) return false;
  const btVector3 towardStep = -horizontal / horizontalLength;
  if (towardStep.dot(normalizedDirection) <= btScalar(0)) return false;

  btVector3 shapeMin;
  btVector3 shapeMax;
  btTransform identity;
  identity.setIdentity();
  convexShape->getAabb(identity, shapeMin, shapeMax);
  const btScalar feet = stepStartPosition.dot(up()) + shapeMin.dot(up());
  if (point.dot(up()) - feet > stepHeight + addedMargin) return false;

  const btScalar inset = btScalar(0.05);
  const btScalar tolerance = btScalar(0.05);
  const btVector3 probe = point + towardStep * inset;
  NotMeRayCallback ray(ghostObject, probe + up() * stepHeight, probe - up() * tolerance);
  world->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
  if (!ray.hasHit()) return false;
  if (ray.m_hitNormalWorld.dot(up()) < maxSlopeCosine) return false;
  return btFabs((ray.m_hitPointWorld - point).dot(up())) <= tolerance;
}

void bulletKinematicCharacterController::stepDown(btCollisionWorld* world, btScalar dt) {
  btScalar fall = verticalVelocity < 0 ? -verticalVelocity * dt : btScalar(0);
  // Stick to floors going down steps and slopes unless in a jump.
  if (fall > 0 && fall < stepHeight && (wasOnGround || !wasJumping)) fall = stepHeight;
  targetPosition -= up() * (currentStepOffset + fall);
  // First any upward-facing hit: a steep one is kept only where it is the edge
  // of a step being climbed, so a slow walk lands on the edge instead of
  // dropping into the corner and being pushed back out.
  btKinematicClosestNotMeConvexResultCallback anyFloor(ghostObject, up(), btScalar(0));
  sweep(world, currentPosition, targetPosition, anyFloor);
  bool landed = anyFloor.hasHit() && (anyFloor.m_hitNormalWorld.dot(up()) >= maxSlopeCosine ||
                                      isStepEdge(world, anyFloor.m_hitPointWorld, anyFloor.m_hitNormalWorld));
  btScalar fraction = anyFloor.m_closestHitFraction;
  if (anyFloor.hasHit() && !landed) {
    // Only floors no steeper than the maximum slope stop the drop.
    btKinematicClosestNotMeConvexResultCallback callback(ghostObject, up(), maxSlopeCosine);
    sweep(world, currentPosition, targetPosition, callback);
    landed = callback.hasHit();
    fraction = callback.m_closestHitFraction;
  }
  if (landed) {
    currentPosition.setInterpolate3(currentPosition, targetPosition, fraction);
    verticalVelocity = 0;
    verticalOffset = 0;
    wasJumping = false;
  } else {
    currentPosition = targetPosition;
  }
}
