#pragma once
// The builders of the level templates whose components exist so far. Each
// builder lives only while its obj element is read (see XMLSceneParser).
#include <string>

#include "game/core/EntityBuilder.h"

/// "collision": an invisible static obstacle (collider, mass-0 body, no render mesh).
class CollisionObstacleBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
  void onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) override;
};

/// "trigger": a volume that reports who enters it (collider, trigger body).
class TriggerBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "dynamic_rigidbody": a simulated prop of mass 1 (collider, body).
class DynamicRigidbodyBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "atrezzo" and every template without a builder of its own: plain scenery,
/// made entirely by the base (mesh, materials, pose, parent, collision mesh).
class AttrezzoBuilder : public EntityBuilder {};

/// "camera": a fixed camera looking along the entity's front with a 60 degree perspective.
class CameraBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
  /// Stored as the parser asks, but this camera keeps its own fixed perspective.
  void setCameraProperties(float fov_, float znear_, float zfar_) override {
    fov = fov_;
    znear = znear_;
    zfar = zfar_;
  }

  float fov = 70.0f;
  float znear = 1.0f;
  float zfar = 5000.0f;
};

/// Shapes an entity's collider from the collision mesh of the name, by the entity's tag and body.
void shapeCollider(Entity& entity, const std::string& meshName);

/// Registers the builders above with XMLSceneParser and installs shapeCollider as the
/// collision-shape hook of EntityBuilder. Safe to call more than once.
void registerSceneBuilders();
