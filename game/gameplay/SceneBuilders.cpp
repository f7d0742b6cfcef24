#include "game/gameplay/SceneBuilders.h"

#include <algorithm>
#include <memory>

#include "game/core/Application.h"
#include "game/core/AttributeMap.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/LevelLookBuilders.h"
#include "game/gameplay/builders/TemplateTable.h"
#include "game/gameplay/cameras/CollisionCameraComponent.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/CollisionMeshCache.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/PhysicBodyComp.h"
#include "game/physics/TriggerbodyComp.h"
#include "game/render/MeshRenderComp.h"

namespace {

// Collider first: the body reads its shape from it when the entity is initialised.
void addColliderAndBody(Entity* entity, float mass) {
  entity->addComponent(new ColliderComp);
  DynamicRigidbodyComp* body = new DynamicRigidbodyComp;
  body->mass = mass;
  entity->addComponent(body);
}

float aspectRatio() {
  const Config& config = Config::get();
  if (config.x_res > 0 && config.y_res > 0) return static_cast<float>(config.x_res) / static_cast<float>(config.y_res);
  if (Application::width > 0 && Application::height > 0)
    return static_cast<float>(Application::width) / static_cast<float>(Application::height);
  return 4.0f / 3.0f;
}

}  // namespace

void CollisionObstacleBuilder::beginEntity(Entity* entity) { addColliderAndBody(entity, 0.0f); }

void CollisionObstacleBuilder::onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) {
  EntityBuilder::onElement(entity, elem, atts);
  if (entity == nullptr || elem != "obj") return;
  // Obstacles that foliage must pass through sit in their own group and ignore group 2.
  if (atts.getString("type", "default") == "no_leaves") {
    if (DynamicRigidbodyComp* body = entity->getComponent<DynamicRigidbodyComp>()) body->setCollisionFilter(2, -3);
  }
}

void CollisionObstacleBuilder::endEntity(Entity* entity) {
  // The obstacle collides but is never drawn.
  if (MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>()) {
    mesh->deactivate();
    if (getMeshComp() == mesh) setMeshComp(nullptr);
    entity->removeComponent<MeshRenderComp>();
  }
}

void TriggerBuilder::beginEntity(Entity* entity) {
  entity->addComponent(new ColliderComp);
  entity->addComponent(new TriggerbodyComp);
}

void DynamicRigidbodyBuilder::beginEntity(Entity* entity) { addColliderAndBody(entity, 1.0f); }

void CameraBuilder::beginEntity(Entity* entity) {
  entity->addComponent(new CameraComp);
  // Pulled in front of whatever stands between it and what it looks at.
  entity->addComponent(new CollisionCameraComponent);
}

void CameraBuilder::endEntity(Entity* entity) {
  CameraComp* camera = entity->getComponent<CameraComp>();
  if (camera == nullptr) return;
  const Vector3 eye = entity->getPosition();
  const TransformComp* transform = entity->getTransform();
  const Vector3 front = transform ? transform->getFront() : Vector3(0, 0, 1);
  // A fixed perspective: the fov, near and far of a properties element are for animated cameras only.
  // The projection goes first: the frustum is rebuilt only when the view changes.
  camera->setPerspective(1.0471976f, aspectRatio(), 1.0f, 500.0f);
  camera->lookAt(eye, eye + front * 0.5f, Vector3(0, 1, 0));
}

void shapeCollider(Entity& entity, const std::string& meshName) {
  ColliderComp* collider = entity.getComponent<ColliderComp>();
  if (collider == nullptr) return;
  CollisionMesh* mesh = CollisionMeshCache::get().getMesh(meshName);
  if (mesh == nullptr) {
    Log::errorOnce("collisionmesh:" + meshName, "entity %s: no collision mesh \"%s\"; it gets no shape",
                   entity.getName().c_str(), meshName.c_str());
    return;
  }
  const std::string& tag = entity.getTag();
  const AABB& box = mesh->getAabb();
  if (tag == "player" || tag == "enemy" || tag == "ragdoll_test") {
    // Characters stand in a slimmer upright capsule than their mesh, so they fit through gaps.
    float radius = box.size.x * 0.5f - (tag == "player" ? 0.7f : 0.08f);
    if (radius <= 0.0f) {
      // A mesh narrower than the slimming would give Bullet a negative radius (an inside-out shape).
      Log::errorOnce("capsule:" + meshName, "entity %s: collision mesh \"%s\" is too narrow for a capsule; radius 0.05",
                     entity.getName().c_str(), meshName.c_str());
      radius = 0.05f;
    }
    const float height = std::max(box.size.y - 2.0f * radius + 0.05f, 0.0f);
    collider->createCapsule(radius, height);
    collider->setOffset(box.center);
    return;
  }
  if (tag == "follower_enemy") {
    // Inset so the follower's box does not snag on the edges of what it walks past.
    const Vector3 lo(box.min.x + 1.0f, box.min.y, box.min.z + 1.0f);
    Vector3 hi(box.max.x - 1.0f, box.max.y - 1.0f, box.max.z - 1.0f);
    // A mesh too small for the inset keeps a thin box at the inset's middle rather than an inverted one.
    hi.x = std::max(hi.x, lo.x);
    hi.y = std::max(hi.y, lo.y);
    hi.z = std::max(hi.z, lo.z);
    collider->createBox(lo, hi);
    collider->setOffset((lo + hi) * 0.5f);
    return;
  }
  const PhysicBodyComp* body = entity.findComponent<PhysicBodyComp>();
  // A trigger is a volume. As a hollow triangle mesh, a body set down wholly inside it (a
  // respawn, a teleport, a thin slab it stands within) touches no triangle and never enters.
  if (body != nullptr && body->isTrigger()) {
    collider->createConvexMesh(mesh);
    return;
  }
  // Bullet simulates only convex shapes well; static geometry keeps its exact triangles.
  if (tag == "bridge" || body == nullptr || body->getMass() <= 0.0f)
    collider->createTriangleMesh(mesh);
  else
    collider->createConvexMesh(mesh);
}

void registerSceneBuilders() {
  XMLSceneParser::registerBuilder("collision", &newBuilder<CollisionObstacleBuilder>);
  XMLSceneParser::registerBuilder("trigger", &newBuilder<TriggerBuilder>);
  XMLSceneParser::registerBuilder("dynamic_rigidbody", &newBuilder<DynamicRigidbodyBuilder>);
  XMLSceneParser::registerBuilder("camera", &newBuilder<CameraBuilder>);
  XMLSceneParser::registerBuilder("atrezzo", &newBuilder<AttrezzoBuilder>);
  registerLevelLookBuilders();
  registerTemplateTable();
  EntityBuilder::setCollisionShapeHook(&shapeCollider);
}
