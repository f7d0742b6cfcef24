#pragma once
// Keeps the camera in front of walls: after the physics step it sweeps a
// small sphere from the point the camera looks at to the camera through the
// level's static geometry (never the characters) and, on a hit, pulls the
// camera in to the hit. A look point against a wall tests the line of sight
// alone; with no room left between a wall and the look point, the camera
// looks down on it from above.
#include "game/core/Component.h"
#include "game/core/Vector3.h"

class CameraComp;
struct SweepHit;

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
  /// Puts the camera above the look point a, looking down on it; false when there is no room.
  bool lookDown(const Vector3& a, const Vector3& p, float length);
  /// The first thing a sphere of the radius meets from from to to.
  bool sweep(const Vector3& from, const Vector3& to, float radius, SweepHit* hit) const;
  bool registered_ = false;
};
