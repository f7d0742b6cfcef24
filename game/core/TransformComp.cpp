/*
 * Keeps an entity's pose as a local matrix with its rotation quaternion and position and, while
 * parented, a world matrix equal to the local matrix times the parent's. Public setters change the
 * local state, then refreshWorld recomputes this world matrix and updateChildren pushes the change
 * depth-first through inheriting descendants; setLocalMatrix, setLocalPositionAndRotation and
 * rebuildLocalMatrix leave that to their callers. The children list, keyed by owner entity id,
 * also carries activation to the children's entities, and the destructor and setParent keep it and
 * the parent pointers consistent.
 */
#include "game/core/TransformComp.h"

#include <climits>
#include <cmath>

#include "game/core/Entity.h"
#include "game/core/services/IDebugDraw.h"

namespace {
// Half-angle of the debug view cone: 30 degrees.
constexpr float kViewConeAngle = 0.5235988f;
constexpr uint32_t kViewConeColour = 0xFFFFFFFF;
constexpr float kViewConeDepth = 10.0f;
// D3DX stores quaternions as x, y, z, w, so w = 1 is no rotation.
const D3DXQUATERNION kIdentityRotation(0.0f, 0.0f, 0.0f, 1.0f);
}  // namespace

TransformComp::TransformComp() { initPose(); }

TransformComp::~TransformComp() {
  if (parent_ != nullptr) parent_->removeChild(this);
  for (const auto& entry : children_) {
    TransformComp* child = entry.second;
    // An entry whose child now points at another parent is left to that parent.
    if (child->parent_ != this) continue;
    // The child becomes a root where it stands, instead of keeping a pointer
    // to a freed parent (entities are deleted in registration order).
    const D3DXMATRIX world = child->world_;
    child->parent_ = nullptr;
    child->setLocalMatrix(world);
  }
}

void TransformComp::initPose() {
  parent_ = nullptr;
  D3DXMatrixIdentity(&local_);
  D3DXMatrixIdentity(&prevLocal_);
  D3DXMatrixIdentity(&world_);
  D3DXMatrixIdentity(&prevWorld_);
  rotation_ = kIdentityRotation;
  rotationCache_ = kIdentityRotation;
  inherit_ = true;
  firstSet_ = true;
}

void TransformComp::activate() {
  for (size_t i = 0; i < children_.size(); ++i) {
    // Children without an owner entity are skipped.
    Entity* owner = children_[i].second->getOwner();
    if (owner != nullptr) owner->enable();
  }
}

void TransformComp::deactivate() {
  for (size_t i = 0; i < children_.size(); ++i) {
    Entity* owner = children_[i].second->getOwner();
    if (owner != nullptr) owner->disable();
  }
}

void TransformComp::render() {
  IDebugDraw* draw = IDebugDraw::current();
  // Nothing is drawn when no debug drawer is current.
  if (draw == nullptr) return;
  draw->setWorldTransform(getMatrix());
  draw->drawDebugAxes();
  draw->drawDebugViewCone(kViewConeAngle, kViewConeColour, kViewConeDepth);
}

const D3DXQUATERNION& TransformComp::getRotation() const {
  if (parent_ == nullptr) return rotation_;
  // Each call walks the whole parent chain. The parent's result is a reference into the parent's
  // own cache, so it is copied first; callers that keep this rotation across other calls should
  // copy it too.
  const D3DXQUATERNION parentRotation = parent_->getRotation();
  D3DXQuaternionMultiply(&rotationCache_, &rotation_, &parentRotation);
  return rotationCache_;
}

TransformComp* TransformComp::getChildByTag(const std::string& tag) const {
  for (const auto& entry : children_) {
    const Entity* owner = entry.second->getOwner();
    if (owner != nullptr && owner->getTag() == tag) return entry.second;
  }
  return nullptr;
}

float TransformComp::getDistanceTo(const Vector3& point) const { return getPosition().distance(point); }

float TransformComp::getDistanceXZTo(const Vector3& point) const { return getPosition().distanceXZ(point); }

float TransformComp::getAngleTo(const Vector3& point) const {
  const Vector3 d = point - getPosition();
  // The left and front rows give the point's side and forward offsets: a point straight ahead
  // gives 0, one straight left pi/2, and one behind pi or -pi.
  return std::atan2(getLeft().dot(d), getFront().dot(d));
}

bool TransformComp::isWithinAngle(const Vector3& point, float limit) const {
  return limit > std::fabs(getAngleTo(point));
}

void TransformComp::applyFirstSet() {
  // Only the first pose set copies itself into prevLocal_, so the previous matrix starts equal to
  // the current one instead of the identity from initPose.
  if (!firstSet_) return;
  prevLocal_ = local_;
  firstSet_ = false;
}

void TransformComp::rebuildLocalMatrix() {
  prevLocal_ = local_;
  // D3DXMatrixRotationQuaternion writes all sixteen entries with a zero translation, so the
  // position row is put back afterwards; any scale in the old local matrix is lost.
  D3DXMatrixRotationQuaternion(&local_, &rotation_);
  local_._41 = position_.x;
  local_._42 = position_.y;
  local_._43 = position_.z;
  applyFirstSet();
}

void TransformComp::refreshWorld() {
  // A root has no world matrix of its own: getMatrix returns local_ for it, and world_ keeps its
  // old value.
  if (parent_ == nullptr) return;
  prevWorld_ = world_;
  D3DXMatrixMultiply(&world_, &local_, &parent_->getMatrix());
}

void TransformComp::updateChildren() {
  for (size_t i = 0; i < children_.size(); ++i) {
    TransformComp* child = children_[i].second;
    // A child that stopped inheriting keeps its pose, and so does its subtree.
    if (!child->inherit_) continue;
    // Depth-first: the child's world matrix is refreshed before its own children multiply by it.
    child->refreshWorld();
    child->updateChildren();
  }
}

void TransformComp::setPosition(const Vector3& position) {
  prevLocal_ = local_;
  position_ = position;
  local_._41 = position.x;
  local_._42 = position.y;
  local_._43 = position.z;
  refreshWorld();
  updateChildren();
}

void TransformComp::translate(const Vector3& offset) {
  // The offset is added to the local translation row, so it is in the parent's space.
  setPosition(Vector3(local_._41 + offset.x, local_._42 + offset.y, local_._43 + offset.z));
}

void TransformComp::setRotation(const D3DXQUATERNION& rotation) {
  // The quaternion is normalised on entry, so the rotation matrix built from it has no scale.
  D3DXQuaternionNormalize(&rotation_, &rotation);
  rebuildLocalMatrix();
  refreshWorld();
  updateChildren();
}

void TransformComp::rotate(const Vector3& axis, float angle) {
  D3DXQUATERNION r;
  D3DXQuaternionRotationAxis(&r, &axis, angle);
  D3DXQUATERNION product;
  D3DXQuaternionMultiply(&product, &rotation_, &r);
  // Renormalising each product keeps repeated small turns from drifting off unit length.
  D3DXQuaternionNormalize(&rotation_, &product);
  rebuildLocalMatrix();
  refreshWorld();
  updateChildren();
}

void TransformComp::rotateY(float angle) { rotate(Vector3(0.0f, 1.0f, 0.0f), angle); }

void TransformComp::setWorldMatrix(const D3DXMATRIX& m) {
  D3DXMATRIX local = m;
  if (parent_ != nullptr) {
    D3DXMATRIX inverse;
    // A singular parent (zero scale) has no inverse: keep the pose rather than write garbage.
    if (D3DXMatrixInverse(&inverse, nullptr, &parent_->getMatrix()) == nullptr) return;
    // Since world = local * parent, local = world * inverse(parent).
    D3DXMatrixMultiply(&local, &m, &inverse);
  }
  setLocalMatrix(local);
  refreshWorld();
  updateChildren();
}

void TransformComp::setWorldPositionAndRotation(const Vector3& position, const D3DXQUATERNION& rotation) {
  if (parent_ == nullptr) {
    setLocalPositionAndRotation(position, rotation);
  } else {
    const D3DXQUATERNION parentRotation = parent_->getRotation();
    D3DXQUATERNION inverse;
    D3DXQuaternionInverse(&inverse, &parentRotation);
    D3DXQUATERNION localRotation;
    // This inverts world rotation = own * parent. The position is the offset from the parent
    // turned back by the parent's inverse rotation: a parent at (10, 0, 0) without rotation and a
    // target of (12, 0, 0) give a local (2, 0, 0).
    D3DXQuaternionMultiply(&localRotation, &rotation, &inverse);
    D3DXMATRIX inverseMatrix;
    D3DXMatrixRotationQuaternion(&inverseMatrix, &inverse);
    const Vector3 offset = position - parent_->getPosition();
    Vector3 localPosition;
    D3DXVec3TransformNormal(&localPosition, &offset, &inverseMatrix);
    setLocalPositionAndRotation(localPosition, localRotation);
  }
  refreshWorld();
  updateChildren();
}

void TransformComp::setWorldPosition(const Vector3& position) {
  // The rotation is copied, because getRotation returns a cache that later calls rewrite.
  const D3DXQUATERNION rotation = getRotation();
  setWorldPositionAndRotation(position, rotation);
}

bool TransformComp::isAncestorOrSelf(const TransformComp* other) const {
  // Returns true when other is this transform or any transform below it, found by walking up from
  // other.
  for (const TransformComp* t = other; t != nullptr; t = t->parent_)
    if (t == this) return true;
  return false;
}

void TransformComp::setParent(TransformComp* parent) {
  // A loop in the hierarchy would recurse without end in every update.
  if (parent == nullptr || isAncestorOrSelf(parent)) return;
  // The world pose is read while the old parent is still set and is put back under the new one, so
  // the transform does not move.
  const Vector3 worldPosition = getPosition();
  const D3DXQUATERNION worldRotation = getRotation();
  // The old parent forgets the child: it would otherwise keep enabling and
  // disabling an entity that is no longer below it, and keep its pointer.
  if (parent_ != nullptr && parent_ != parent) parent_->removeChild(this);
  parent_ = parent;
  // Reparenting to the same parent skips removeChild, and addChild then refuses the duplicate.
  parent->addChild(this);
  setWorldPositionAndRotation(worldPosition, worldRotation);
}

void TransformComp::setLocalPositionAndRotation(const Vector3& position, const D3DXQUATERNION& rotation) {
  prevLocal_ = local_;
  position_ = position;
  D3DXQuaternionNormalize(&rotation_, &rotation);
  D3DXMatrixRotationQuaternion(&local_, &rotation_);
  local_._41 = position.x;
  local_._42 = position.y;
  local_._43 = position.z;
  applyFirstSet();
}

void TransformComp::setLocalMatrix(const D3DXMATRIX& m) {
  prevLocal_ = local_;
  local_ = m;
  D3DXQUATERNION rotation;
  // The rotation is taken from m's rotation part, and position_ from its translation row.
  D3DXQuaternionRotationMatrix(&rotation, &m);
  D3DXQuaternionNormalize(&rotation_, &rotation);
  position_ = Vector3(m._41, m._42, m._43);
  applyFirstSet();
}

void TransformComp::addChild(TransformComp* child) {
  if (child == nullptr || child == this) return;
  const Entity* childOwner = child->getOwner();
  // An ownerless child gets UINT_MAX, which matches no id, so only its pointer guards against
  // duplicates; a second transform of an entity already listed is refused.
  const unsigned id = childOwner != nullptr ? childOwner->getId() : UINT_MAX;
  for (const auto& entry : children_)
    if (entry.second == child || (id != UINT_MAX && entry.first == id)) return;
  children_.emplace_back(id, child);
}

void TransformComp::removeChild(const TransformComp* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->second == child) {
      // addChild keeps each pointer at most once, so the first match is the only one.
      children_.erase(it);
      return;
    }
  }
}
