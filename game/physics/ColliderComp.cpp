/*
 * Holds an entity's collision shape and converts poses between the entity and its body, which
 * differ by offsetRotation and offsetTranslation. The create methods replace the owned shape; the
 * mesh ones first build a triangle view over a CollisionMesh. createRigidBody places a new body
 * through computeBodyTransform and sets this collider as its user pointer, which bodyOf relies on
 * to lead from a Bullet object back to a body component. setFromPhysics goes the other way through
 * computeEntityTransform and records the body pose that renderDebug uses when no body object
 * exists.
 */
#include "game/physics/ColliderComp.h"

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/core/services/IDebugDraw.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/CollisionMesh.h"
#include "game/physics/PhysicBodyComp.h"

ColliderComp::ColliderComp() = default;

ColliderComp::~ColliderComp() {
  // The shape goes before the mesh view it was built on.
  shape.reset();
  meshInterface.reset();
}

void ColliderComp::init() { getTransformComp(); }

PhysicBodyComp* ColliderComp::bodyOf(const btCollisionObject* object) {
  // Treats the user pointer as a ColliderComp, as for every object the game adds; a null user
  // pointer gives null.
  const auto* collider = object ? static_cast<const ColliderComp*>(object->getUserPointer()) : nullptr;
  return collider ? collider->getBody() : nullptr;
}

void ColliderComp::renderDebug() {
  IDebugDraw* draw = IDebugDraw::current();
  if (!debugDrawEnabled || !draw || !shape) return;
  btTransform pose;
  // Uses the live body pose when a Bullet object exists, else the last body pose written by
  // setFromPhysics.
  if (body && body->getCollisionObject()) {
    pose = body->getWorldTransform();
  } else {
    pose.setRotation(toBt(lastRotation));
    pose.setOrigin(toBt(lastOrigin));
  }
  draw->setWorldTransform(toD3DXMatrix(pose));

  if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    const auto* capsule = static_cast<const btCapsuleShape*>(shape.get());
    // A Y-up capsule's implicit dimensions are (radius, half height, radius), so up 1 picks
    // dims[0] as the radius and 2 x dims[1] as the height: radius 0.5, height 2 gives (0.5, 1,
    // 0.5).
    const int up = capsule->getUpAxis();
    const btVector3& dims = capsule->getImplicitShapeDimensions();
    draw->drawDebugCapsule(dims[(up + 2) % 3], 2.0f * dims[up], debugColour);
    return;
  }
  btTransform identity;
  identity.setIdentity();
  btVector3 mn;
  btVector3 mx;
  // The box is taken with an identity transform because the draw transform already carries the
  // pose.
  shape->getAabb(identity, mn, mx);
  draw->drawDebugBox(mn.x(), mn.y(), mn.z(), mx.x(), mx.y(), mx.z(), debugColour);
  if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && mesh) {
    draw->clearTexture(0);
    // Culling is off so triangles facing away still show; the caller's mode is restored after.
    const IDebugDraw::CullMode previous = draw->getCullMode();
    draw->setCullMode(IDebugDraw::kCullNone);
    draw->drawIndexedTriangleList(mesh->getVertices(), mesh->getVertexCount(), 3 * sizeof(float), mesh->getIndices(),
                                  mesh->getTriangleCount());
    draw->setCullMode(previous);
  }
}

TransformComp* ColliderComp::getTransformComp() {
  if (!transform && getOwner()) transform = getOwner()->getTransform();
  return transform;
}

void ColliderComp::setFromPhysics(const Vector3& origin, const D3DXQUATERNION& rotation) {
  // An inactive collider or one with no transform does nothing, and lastOrigin and lastRotation
  // keep the previous pose.
  if (!isActive() || !transform) return;
  btTransform body;
  body.setOrigin(toBt(origin));
  body.setRotation(toBt(rotation));
  Vector3 position;
  D3DXQUATERNION entityRotation;
  computeEntityTransform(position, entityRotation, body);
  transform->setWorldPositionAndRotation(position, entityRotation);
  lastOrigin = origin;
  lastRotation = rotation;
}

btRigidBody* ColliderComp::createRigidBody(float mass, bool staticBody, const TransformComp& transform,
                                           btDefaultMotionState*& motionState) const {
  btTransform start;
  computeBodyTransform(start, transform.getPosition(), transform.getRotation());
  btVector3 inertia(0, 0, 0);
  // Zero mass keeps zero inertia, which Bullet treats as a body that does not move.
  if (mass != 0.0f) getShape()->calculateLocalInertia(mass, inertia);
  motionState = new btDefaultMotionState(start);
  btRigidBody* body = new btRigidBody(mass, motionState, getShape(), inertia);
  // setCollisionFlags replaces all flags, so a static body carries only CF_STATIC_OBJECT.
  if (staticBody) body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // const_cast: Bullet's user pointer is untyped; collision callbacks hand the collider back.
  body->setUserPointer(const_cast<ColliderComp*>(this));
  return body;
}

void ColliderComp::computeBodyTransform(btTransform& out, const Vector3& position,
                                        const D3DXQUATERNION& rotation) const {
  const btQuaternion bodyRotation = toBt(offsetRotation) * toBt(rotation);
  out.setRotation(bodyRotation);
  // With identity rotations, offsetTranslation (0, 1, 0) and position (5, 0, 0) give origin (5, 1,
  // 0); computeEntityTransform subtracts the same rotated offset to get (5, 0, 0) back.
  out.setOrigin(toBt(position) + quatRotate(bodyRotation, toBt(offsetTranslation)));
}

void ColliderComp::computeEntityTransform(Vector3& position, D3DXQUATERNION& rotation,
                                          const btTransform& bodyTransform) const {
  const btQuaternion bodyRotation = bodyTransform.getRotation();
  rotation = toD3DX(toBt(offsetRotation).inverse() * bodyRotation);
  position = toVector3(bodyTransform.getOrigin() - quatRotate(bodyRotation, toBt(offsetTranslation)));
}

void ColliderComp::replaceShape(btCollisionShape* newShape) {
  shape.reset(newShape);
  if (shape) shape->setUserPointer(this);
}

void ColliderComp::createSphere(float radius) {
  mesh = nullptr;
  // Primitive shapes need no mesh view, so the old view is dropped, and only after the old shape
  // that may use it is gone.
  replaceShape(new btSphereShape(radius));
  meshInterface.reset();
}

void ColliderComp::createBox(const Vector3& minCorner, const Vector3& maxCorner) {
  mesh = nullptr;
  // btBoxShape takes half extents: corners (-1, 0, -2) and (1, 4, 2) give (1, 2, 2), centred on
  // the body whatever the corners' midpoint.
  replaceShape(new btBoxShape(toBt(maxCorner - minCorner) * 0.5f));
  meshInterface.reset();
}

void ColliderComp::createCapsule(float radius, float height) {
  mesh = nullptr;
  replaceShape(new btCapsuleShape(radius, height));
  meshInterface.reset();
}

bool ColliderComp::buildMeshInterface(CollisionMesh* mesh_) {
  // The old shape goes first because it may view the mesh interface about to be dropped; on
  // failure the collider has no shape.
  replaceShape(nullptr);
  meshInterface.reset();
  mesh = mesh_;
  // The view built below uses 12-byte strides: three 4-byte indices per triangle and three 4-byte
  // components per vertex.
  if (!mesh_ || mesh_->getTriangleCount() == 0) {
    Log::error("collider: collision mesh %s has no triangles; no mesh shape is built",
               mesh_ ? mesh_->getName().c_str() : "(none)");
    return false;
  }
  // The reader guarantees three indices per triangle, all within the vertices.
  meshInterface = std::make_unique<btTriangleIndexVertexArray>(
      int(mesh_->getTriangleCount()), reinterpret_cast<int*>(const_cast<uint32_t*>(mesh_->getIndices())), 12,
      int(mesh_->getVertexCount()), const_cast<btScalar*>(mesh_->getVertices()), 12);
  return true;
}

bool ColliderComp::createTriangleMesh(CollisionMesh* mesh_) {
  if (!buildMeshInterface(mesh_)) return false;
  // Quantized BVH compression is on, with quantization bounds of plus or minus 1000 on each axis,
  // and the tree is built now.
  replaceShape(new btBvhTriangleMeshShape(meshInterface.get(), true, btVector3(-1000, -1000, -1000),
                                          btVector3(1000, 1000, 1000), true));
  return true;
}

bool ColliderComp::createConvexMesh(CollisionMesh* mesh_) {
  if (!buildMeshInterface(mesh_)) return false;
  replaceShape(new btConvexTriangleMeshShape(meshInterface.get(), true));
  return true;
}

void ColliderComp::getBoundingSphere(Vector3& centre, float& radius) const {
  if (!shape) {
    centre = Vector3();
    radius = 0.0f;
    return;
  }
  btVector3 c;
  btScalar r;
  shape->getBoundingSphere(c, r);
  centre = toVector3(c);
  radius = r;
}

void ColliderComp::setLocalScaling(const Vector3& scale) {
  if (shape) shape->setLocalScaling(toBt(scale));
}

void ColliderComp::getAabb(AABB& out, bool atBody) const {
  if (!shape) {
    out = AABB();
    return;
  }
  btTransform t;
  t.setIdentity();
  // Only the translation is applied, so the box ignores the body's rotation.
  if (atBody && body) t.setOrigin(body->getWorldTransform().getOrigin());
  btVector3 a;
  btVector3 b;
  shape->getAabb(t, a, b);
  btVector3 lo = a;
  btVector3 hi = a;
  // Taking the per-axis minimum and maximum of the two corners keeps min no greater than max in
  // out.
  lo.setMin(b);
  hi.setMax(b);
  out.setMinMax(toVector3(lo), toVector3(hi));
}
