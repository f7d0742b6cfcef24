#pragma once
// Keeps the camera in front of walls: after the physics step it sweeps a
// small sphere from the point the camera looks at to the camera and, on a
// hit, pulls the camera in to the hit.
#include "game/core/Component.h"

class CameraComp;

class CollisionCameraComponent : public Component {
 public:
  CollisionCameraComponent();
  /// Leaves the gameplay manager.
  ~CollisionCameraComponent() override;
  /// Takes the entity's camera and joins the gameplay manager.
  void init() override;
  /// The pull-in, after the physics step (only while active).
  void lateUpdate() override;

  CameraComp* camera = nullptr;  ///< The entity's camera.

 private:
  bool registered_ = false;
};
