/*
 * Shared behaviour of the body components: converting poses between the entity and the Bullet
 * object through the collider, relative turns, a downward sphere probe for the ground, and a
 * riding tree in which a body hangs under the ground body it stands on with a localToParent
 * offset. Writes that should carry riders go through applyWorldTransform or followParent; both
 * call updateChildren, which recurses down the tree. Placements asked for off the main thread are
 * only recorded by recordIfWorker, queued once with the manager, and replayed on the main thread
 * by applyPendingMove. Subclasses supply the Bullet object and its transform accessors.
 */
#include "game/physics/PhysicBodyComp.h"

#include <algorithm>
#include <cmath>

#include "game/core/Entity.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/SweepQueries.h"

PhysicBodyComp::PhysicBodyComp() { localToParent.setIdentity(); }

PhysicBodyComp::~PhysicBodyComp() {
  unlinkRiding();
  // A body destroyed while still queued has to leave the manager's queue, or the manager would
  // later replay a move on freed memory.
  if (pendingQueued.load()) BulletPhysicsManager::get().dropPending(this);
}

void PhysicBodyComp::markForRemoval() {
  Component::markForRemoval();
  unlinkRiding();
}

void PhysicBodyComp::unlinkRiding() {
  // The links are plain pointers both ways: neither side may keep one to a body that goes away.
  if (parent) parent->removeChild(this);
  parent = nullptr;
  // Children keep their current pose; those with rideGround set can reattach on their next update.
  for (PhysicBodyComp* child : children) child->parent = nullptr;
  children.clear();
}

ColliderComp* PhysicBodyComp::getCollider() const {
  return getOwner() ? getOwner()->getComponent<ColliderComp>() : nullptr;
}

void PhysicBodyComp::getPosition(Vector3& out) const {
  const btTransform t = getWorldTransform();
  if (const ColliderComp* collider = getCollider()) {
    D3DXQUATERNION rotation;
    // The rotation output is thrown away; only the entity position is wanted.
    collider->computeEntityTransform(out, rotation, t);
  } else {
    out = toVector3(t.getOrigin());
  }
}

void PhysicBodyComp::setPosition(const Vector3& position) {
  if (recordIfWorker(&position, nullptr, nullptr)) return;
  btTransform t = getWorldTransform();
  if (const ColliderComp* collider = getCollider()) {
    btTransform placed;
    // Only the origin of the placed transform is taken, so the body keeps its current basis.
    collider->computeBodyTransform(placed, position, D3DXQUATERNION(0, 0, 0, 1));
    t.setOrigin(placed.getOrigin());
  } else {
    t.setOrigin(toBt(position));
  }
  applyWorldTransform(t);
}

void PhysicBodyComp::getBodyOrigin(Vector3& out) const { out = toVector3(getWorldTransform().getOrigin()); }

void PhysicBodyComp::setTransform(const Vector3& position, const D3DXQUATERNION& rotation) {
  if (recordIfWorker(&position, &rotation, nullptr)) return;
  btTransform t;
  if (const ColliderComp* collider = getCollider()) {
    collider->computeBodyTransform(t, position, rotation);
  } else {
    t.setOrigin(toBt(position));
    t.setRotation(toBt(rotation));
  }
  applyWorldTransform(t);
}

void PhysicBodyComp::getRotation(D3DXQUATERNION& out) const { out = toD3DX(getWorldTransform().getRotation()); }

void PhysicBodyComp::translate(const Vector3& offset) {
  if (recordIfWorker(nullptr, nullptr, &offset)) return;
  // activate(false) wakes a sleeping body so the simulation takes the move into account.
  if (btCollisionObject* object = getCollisionObject()) object->activate(false);
  btTransform t = getWorldTransform();
  t.setOrigin(t.getOrigin() + toBt(offset));
  applyWorldTransform(t);
}

void PhysicBodyComp::rotateYaw(float angle) { rotate(Vector3(0, 1, 0), angle); }

void PhysicBodyComp::rotate(const Vector3& axis, float angle) {
  if (btCollisionObject* object = getCollisionObject()) object->activate(false);
  const btQuaternion r(toBt(axis), angle);
  btTransform world = getWorldTransform();
  // Unparented, the turn multiplies on the right, which applies it in the body's own frame.
  // Parented, the turn goes into localToParent, so later followParent calls keep it.
  if (!parent) {
    world.setBasis(world.getBasis() * btMatrix3x3(r));
  } else {
    localToParent.setRotation(localToParent.getRotation() * r);
    world = parent->getWorldTransform() * localToParent;
  }
  // localToParent is already up to date here, so the plain setter is used rather than
  // applyWorldTransform.
  setWorldTransform(world);
  updateChildren();
}

void PhysicBodyComp::rotateAround(const Vector3& axis, float angle, const Vector3& offset) {
  if (btCollisionObject* object = getCollisionObject()) object->activate(false);
  btTransform toPivot(btQuaternion::getIdentity(), -toBt(offset));
  btTransform back(btQuaternion::getIdentity(), toBt(offset));
  btTransform turn(btQuaternion(toBt(axis), angle), btVector3(0, 0, 0));
  btTransform world;
  if (!parent) {
    // Traced on the body's origin with offset (1,0,0) and a half turn about Y: back gives (1,0,0),
    // turn gives (-1,0,0), and toPivot gives (-2,0,0) in the body's frame before world applies.
    world = getWorldTransform() * toPivot * turn * back;
  } else {
    localToParent = localToParent * toPivot * turn * back;
    world = parent->getWorldTransform() * localToParent;
  }
  setWorldTransform(world);
  updateChildren();
}

void PhysicBodyComp::applyImpulse(const Vector3&, const Vector3&) {}

void PhysicBodyComp::applyYawImpulse(float) {}

float PhysicBodyComp::getGroundProbeLength() const {
  const btCollisionObject* object = getCollisionObject();
  if (!object || !object->getCollisionShape()) return 0.0f;
  btVector3 mn;
  btVector3 mx;
  btTransform identity;
  identity.setIdentity();
  object->getCollisionShape()->getAabb(identity, mn, mx);
  // For a shape whose local box spans y -0.9 to 0.9 this gives 0.9001, which reaches just past the
  // bottom of the shape from its origin.
  return (mx.y() - mn.y()) * 0.5f + 0.0001f;
}

bool PhysicBodyComp::checkGround(PhysicBodyComp** out) {
  // Cleared first, so getGroundHit reports no hit when there is no object to probe from.
  groundHit.clear();
  const btCollisionObject* object = getCollisionObject();
  if (!object || !object->getCollisionShape()) return false;
  const float h = getGroundProbeLength();
  const btVector3 from = getWorldTransform().getOrigin();
  // Sweeps from the origin down by the probe length. The hit component can be null for geometry
  // that has no body component.
  sphereCastHitBt(from, from - btVector3(0, h, 0), 2, &groundHit, 0.3f);
  if (out) *out = groundHit.component;
  return groundHit.hit;
}

std::string PhysicBodyComp::getGroundEntityName() {
  PhysicBodyComp* ground = nullptr;
  // Returns empty when nothing was hit, when the hit has no component, or when that component has
  // no owner.
  if (checkGround(&ground) && ground && ground->getOwner()) return ground->getOwner()->getName();
  return std::string();
}

void PhysicBodyComp::setGravityEnabled(bool) {}

void PhysicBodyComp::setUserFlag(bool flag) { userFlag = flag; }

bool PhysicBodyComp::getUserFlag() const { return userFlag; }

const SweepHit& PhysicBodyComp::getGroundHit() const { return groundHit; }

void PhysicBodyComp::applyWorldTransform(const btTransform& t) {
  // Recomputing the offset from the new pose makes an explicit move stick while riding; otherwise
  // the next followParent would snap the body back.
  if (parent) localToParent = parent->getWorldTransform().inverse() * t;
  setWorldTransform(t);
  updateChildren();
}

void PhysicBodyComp::attachToParent(PhysicBodyComp* body) {
  parent = body;
  body->children.push_back(this);
  // The offset comes from the current poses, so attaching does not move the body.
  localToParent = body->getWorldTransform().inverse() * getWorldTransform();
}

void PhysicBodyComp::removeChild(PhysicBodyComp* body) {
  const auto it = std::find(children.begin(), children.end(), body);
  if (it != children.end()) children.erase(it);
}

void PhysicBodyComp::followParent() {
  if (!parent) return;
  btTransform carried = parent->getWorldTransform() * localToParent;
  if (rideGround) {
    // A character stands upright whatever carries it: a ground that tips over (a falling
    // bridge it stood against) moves it and turns it about the vertical only.
    const btVector3 ahead = carried.getBasis() * btVector3(0, 0, 1);
    // When forward is nearly vertical (squared horizontal length at most 1e-8) it gives no
    // heading, so the previous basis is kept.
    if (ahead.x() * ahead.x() + ahead.z() * ahead.z() > 1e-8f)
      carried.setRotation(btQuaternion(btVector3(0, 1, 0), std::atan2(ahead.x(), ahead.z())));
    else
      carried.setBasis(getWorldTransform().getBasis());
  }
  setWorldTransform(carried);
  updateChildren();
}

void PhysicBodyComp::updateChildren() {
  // Each child moves its own riders in turn, down the whole tree.
  for (PhysicBodyComp* child : children) child->followParent();
}

void PhysicBodyComp::update() {
  if (!rideGround || !getCollisionObject()) return;
  PhysicBodyComp* ground = nullptr;
  const bool hit = checkGround(&ground);
  // A ground without a body component (or this body itself) cannot carry anything.
  if (hit && ground && ground != this && ground != parent) {
    // When switching grounds, the body leaves the old parent's list before joining the new one, so
    // it never sits in two lists at once.
    if (parent) parent->removeChild(this);
    attachToParent(ground);
  } else if (!hit && parent) {
    parent->removeChild(this);
    parent = nullptr;
  }
  // Refreshed on every update, so motion the body made on its own this step, such as walking,
  // becomes the new offset.
  if (parent) localToParent = parent->getWorldTransform().inverse() * getWorldTransform();
}

bool PhysicBodyComp::recordIfWorker(const Vector3* position, const D3DXQUATERNION* rotation, const Vector3* offset) {
  BulletPhysicsManager& manager = BulletPhysicsManager::get();
  // On the main thread the caller applies the move at once.
  if (manager.isMainThread()) return false;
  if (position) {
    // A placement replaces whatever was recorded before it.
    pendingHasTransform = true;
    pendingPosition = *position;
    pendingHasRotation = rotation != nullptr;
    if (rotation) pendingRotation = *rotation;
    // Offsets recorded later add on top: a placement followed by two translate calls of (1,0,0)
    // replays as the placement and then an offset of (2,0,0).
    pendingOffset = Vector3();
  }
  if (offset) pendingOffset += *offset;
  // exchange queues the body only once, however many calls it receives before the next step.
  if (!pendingQueued.exchange(true)) manager.queuePending(this);
  return true;
}

void PhysicBodyComp::applyPendingMove() {
  // Cleared so that the next worker call queues the body again. The replayed calls below run on
  // the main thread, so they apply directly.
  pendingQueued.store(false);
  const bool hadTransform = pendingHasTransform;
  const Vector3 offset = pendingOffset;
  pendingHasTransform = false;
  pendingOffset = Vector3();
  // The placement is replayed before the offset, in the order recordIfWorker accumulated them.
  if (hadTransform && pendingHasRotation) setTransform(pendingPosition, pendingRotation);
  if (hadTransform && !pendingHasRotation) setPosition(pendingPosition);
  if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) translate(offset);
}
