#pragma once
// The player's camera, the rigid-animated cameras, and the spline paths that
// cameras and the race follow.
#include "game/core/EntityBuilder.h"

/// "mainCamera": the third-person camera with its collision pull-in.
class MainCameraBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "spline": a spline read from data/splines/<entity name>.xml; its mesh element is ignored.
class SplineBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "camera_rigidanim": a camera moved by the keyframes named after the entity, which a
/// script plays; its lens comes from the object's properties (70 degrees, 1 to 5000 without).
class CameraRigidAnimBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
  void setCameraProperties(float fov, float znear, float zfar) override;

  float fov = 70.0f;     ///< Degrees.
  float znear = 1.0f;
  float zfar = 5000.0f;
};

/// Registers "mainCamera", "camera_rigidanim" and "spline" with the scene parser.
void registerCameraBuilders();
