#pragma once
// The pose of an entity: a local matrix with its rotation quaternion and
// position, an optional parent, the world matrix derived from the parent, the
// previous matrices for the renderer, and the child transforms that follow it.
// D3DX conventions: row vectors; rows 0..3 are left, up, front, position; a
// child's world matrix is its local matrix times its parent's matrix.
#include <utility>
#include <vector>

#include "game/core/Component.h"
#include "game/core/Vector3.h"
#include "platform/d3dx/d3dx_math.h"

class TransformComp : public Component {
 public:
  /// An identity pose without parent (see initPose).
  TransformComp();
  TransformComp(const TransformComp&) = delete;
  TransformComp& operator=(const TransformComp&) = delete;
  /// Unlinks from the parent and the children, so neither keeps a pointer to it.
  ~TransformComp() override;

  /// Enables the owner of every child (its own flag does not change).
  void activate() override;
  /// Disables the owner of every child.
  void deactivate() override;
  /// Draws the debug axes and the 30-degree view cone at the transform.
  void render() override;

  /// The position row (world when parented, local otherwise).
  const Vector3& getPosition() const { return row(3); }
  /// The left row (world when parented).
  const Vector3& getLeft() const { return row(0); }
  /// The up row (world when parented).
  const Vector3& getUp() const { return row(1); }
  /// The front row (world when parented).
  const Vector3& getFront() const { return row(2); }
  /// Row 0 of the local matrix.
  const Vector3& getLocalLeft() const { return asVector(local_._11); }
  /// Row 2 of the local matrix.
  const Vector3& getLocalFront() const { return asVector(local_._31); }
  /// The world rotation: own quaternion times the parent's world rotation (D3DX order, own first).
  const D3DXQUATERNION& getRotation() const;
  /// The own (local) rotation quaternion.
  const D3DXQUATERNION& getLocalRotation() const { return rotation_; }
  /// The local position field.
  const Vector3& getLocalPosition() const { return position_; }
  /// The matrix that places the transform: world when parented, local otherwise.
  const D3DXMATRIX& getMatrix() const { return parent_ != nullptr ? world_ : local_; }
  /// The local matrix.
  const D3DXMATRIX& getLocalMatrix() const { return local_; }
  /// The local matrix before the last change.
  const D3DXMATRIX& getPrevLocalMatrix() const { return prevLocal_; }
  /// The world matrix (meaningful only while parented).
  const D3DXMATRIX& getWorldMatrix() const { return world_; }
  /// The world matrix before the last change.
  const D3DXMATRIX& getPrevWorldMatrix() const { return prevWorld_; }
  /// The parent transform, or null.
  TransformComp* getParent() const { return parent_; }
  /// The first child whose owner entity has the tag, or null.
  TransformComp* getChildByTag(const std::string& tag) const;
  /// The children as (owner entity id, transform) pairs.
  const std::vector<std::pair<unsigned, TransformComp*>>& getChildren() const { return children_; }
  /// Whether the parent's changes reach this transform.
  bool getInherit() const { return inherit_; }
  /// Lets the parent's changes reach this transform, or not.
  void setInherit(bool inherit) { inherit_ = inherit; }

  /// Euclidean distance from the position row to the point.
  float getDistanceTo(const Vector3& point) const;
  /// Distance from the position row to the point in the XZ plane.
  float getDistanceXZTo(const Vector3& point) const;
  /// Signed angle (radians) from the front to the point, positive towards the left.
  float getAngleTo(const Vector3& point) const;
  /// True when |getAngleTo(point)| is strictly below the limit (radians).
  bool isWithinAngle(const Vector3& point, float limit) const;

  /// Sets the local position.
  void setPosition(const Vector3& position);
  /// Moves the local position by the offset.
  void translate(const Vector3& offset);
  /// Sets the local rotation (normalised).
  void setRotation(const D3DXQUATERNION& rotation);
  /// Turns by the angle (radians) about the axis, after the current rotation.
  void rotate(const Vector3& axis, float angle);
  /// Turns by the angle (radians) about (0, 1, 0).
  void rotateY(float angle);
  /// Makes the transform's matrix equal to m in world space.
  void setWorldMatrix(const D3DXMATRIX& m);
  /// Places the transform at a world position and rotation.
  void setWorldPositionAndRotation(const Vector3& position, const D3DXQUATERNION& rotation);
  /// Moves the transform to a world position, keeping its world rotation.
  void setWorldPosition(const Vector3& position);
  /// Puts the transform under a parent without moving it in the world; refused for null or a descendant.
  void setParent(TransformComp* parent);
  /// Rebuilds the local matrix from a position and rotation (no world refresh).
  void setLocalPositionAndRotation(const Vector3& position, const D3DXQUATERNION& rotation);
  /// Replaces the local matrix (no world refresh).
  void setLocalMatrix(const D3DXMATRIX& m);
  /// Records a child, once per owner entity.
  void addChild(TransformComp* child);
  /// Re-derives the world matrix of every inheriting descendant.
  void updateChildren();
  /// Rebuilds the local matrix from the rotation and position fields (no world refresh).
  void rebuildLocalMatrix();
  /// Resets to identity without parent, inherit on, first set pending (done at construction).
  void initPose();

 private:
  static const Vector3& asVector(const float& first) { return *reinterpret_cast<const Vector3*>(&first); }
  const Vector3& row(int r) const { return asVector(getMatrix().m[r][0]); }
  void applyFirstSet();
  void refreshWorld();
  void removeChild(const TransformComp* child);
  bool isAncestorOrSelf(const TransformComp* other) const;

  bool firstSet_ = true;
  D3DXMATRIX world_;
  D3DXMATRIX prevWorld_;
  mutable D3DXQUATERNION rotationCache_;
  TransformComp* parent_ = nullptr;
  D3DXMATRIX local_;
  D3DXMATRIX prevLocal_;
  Vector3 position_;
  D3DXQUATERNION rotation_;
  std::vector<std::pair<unsigned, TransformComp*>> children_;
  bool inherit_ = true;
};
