#pragma once
// The shape of an entity's body and the offset between the body and the
// entity. Every Bullet object the game adds to the world points to the
// ColliderComp of its entity, which points to the entity's body component.
#include <cstdint>
#include <memory>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "game/core/AABB.h"
#include "game/core/Component.h"
#include "game/core/Vector3.h"

class CollisionMesh;
class PhysicBodyComp;
class TransformComp;

/// Collision shape of an entity and the placement of its body relative to the entity.
class ColliderComp : public Component {
 public:
  /// No shape, identity offset.
  ColliderComp();
  /// Deletes the shape.
  ~ColliderComp() override;

  /// Takes the owner's transform.
  void init() override;
  /// Outlines the shape at the body's pose (a capsule as a capsule, anything
  /// else as its box, a triangle mesh also as its triangles unculled).
  void renderDebug() override;

  /// Moves the entity to the body's pose (only while active); runs on the sync's worker threads.
  virtual void setFromPhysics(const Vector3& origin, const D3DXQUATERNION& rotation);
  /// The body component using this collider, or null.
  virtual PhysicBodyComp* getBody() const { return body; }
  /// The body of the collider a Bullet object was made for (its user pointer); null for
  /// no object, an object of no collider, or a collider without a body.
  static PhysicBodyComp* bodyOf(const btCollisionObject* object);
  /// The body transform for an entity pose: rotation offsetRotation x rotation, origin position + rotated offsetTranslation.
  virtual void computeBodyTransform(btTransform& out, const Vector3& position, const D3DXQUATERNION& rotation) const;
  /// A rigid body over this shape at the transform's pose (inertia from the mass, static flag,
  /// user pointer to this collider); the motion state is returned through the last argument.
  btRigidBody* createRigidBody(float mass, bool staticBody, const TransformComp& transform,
                               btDefaultMotionState*& motionState) const;
  /// The entity pose for a body transform; the exact inverse of computeBodyTransform.
  virtual void computeEntityTransform(Vector3& position, D3DXQUATERNION& rotation, const btTransform& bodyTransform) const;

  /// Replaces the shape by a sphere.
  void createSphere(float radius);
  /// Replaces the shape by a box between the corners (centred on the body).
  void createBox(const Vector3& minCorner, const Vector3& maxCorner);
  /// Replaces the shape by a Y-axis capsule; height is the distance between the end sphere centres.
  void createCapsule(float radius, float height);
  /// Replaces the shape by a static triangle mesh over mesh; false (no shape) for a mesh without triangles.
  bool createTriangleMesh(CollisionMesh* mesh);
  /// Replaces the shape by a convex hull of mesh's triangles; false (no shape) for a mesh without triangles.
  bool createConvexMesh(CollisionMesh* mesh);

  /// The shape's bounding sphere.
  void getBoundingSphere(Vector3& centre, float& radius) const;
  /// Scales the shape along its axes.
  void setLocalScaling(const Vector3& scale);
  /// World box of the shape unrotated, at the origin or, with atBody and a body, at the body's origin.
  void getAabb(AABB& out, bool atBody) const;

  /// Places the shape's centre at offset from the entity (in the body's rotated frame).
  void setOffset(const Vector3& offset) { offsetTranslation = offset; }

  /// The owned shape, or null.
  btCollisionShape* getShape() const { return shape.get(); }
  /// The owner's transform (taken at init, or on first need).
  TransformComp* getTransformComp();
  /// Sets the body component using this collider.
  void setBody(PhysicBodyComp* body_) { body = body_; }
  /// The mesh of a mesh shape, or null.
  CollisionMesh* getMesh() const { return mesh; }

  uint32_t debugColour = 0xFF7D7DFF;           ///< ARGB colour of the debug drawing.
  TransformComp* transform = nullptr;          ///< The owner's transform.
  Vector3 lastOrigin;                          ///< Body origin of the last setFromPhysics.
  D3DXQUATERNION lastRotation{0, 0, 0, 1};     ///< Body rotation of the last setFromPhysics.
  D3DXQUATERNION offsetRotation{0, 0, 0, 1};   ///< Rotation of the body relative to the entity.
  Vector3 offsetTranslation;                   ///< Position of the body relative to the entity, in the body's rotated frame.
  bool debugDrawEnabled = true;                ///< The debug drawing is on.

 private:
  void replaceShape(btCollisionShape* newShape);
  bool buildMeshInterface(CollisionMesh* mesh_);

  CollisionMesh* mesh = nullptr;
  PhysicBodyComp* body = nullptr;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;  // views the mesh's data; lives with the shape
  std::unique_ptr<btCollisionShape> shape;
};
