#pragma once
// One cascade of a shadow-casting directional light: a slice of the view
// camera's depth range (as fractions of its far distance) with an orthographic
// camera that is sized once, on the first fit, and moved onto the slice on every
// refit.
#include "game/core/Vector3.h"

class CameraComp;
class Entity;
class LightComp;

class ShadowSplit {
 public:
  /// Stores the light and the fractions, creates the split camera, radius unset, interval 1.
  void init(LightComp* light, float nearFraction, float farFraction);
  /// Refits only on frames whose frame count is a multiple of frames (at least 1).
  void setUpdateInterval(int frames) { updateInterval = frames > 0 ? frames : 1; }
  /// Lower bound of the radius; enables it.
  void setMinRadius(float radius);
  /// Start of the slice as a fraction of the view camera's far distance.
  float getNearFraction() const { return nearFraction; }
  /// End of the slice, same unit.
  float getFarFraction() const { return farFraction; }
  /// Refits to the render's current camera when the frame count allows.
  void update();
  /// Refits to the given view camera on the given frame (update() with the live camera and frame count).
  void updateFor(CameraComp* viewCamera, int frameCount);
  /// Draws the slice centre and both cameras' frusta through the debug drawing.
  void renderDebug();
  /// The orthographic camera of the split.
  CameraComp* getCamera() const { return splitCamera; }
  /// Whether the projection has been sized.
  bool isFitted() const { return fitted; }
  /// Bounding-sphere radius of the slice (-1 until fitted).
  float getRadius() const { return radius; }
  /// Centre of the slice at the last refit.
  const Vector3& getCenter() const { return center; }
  /// Extra distance behind the slice's sphere.
  float getBackOffset() const { return backOffset; }
  /// The split camera's far plane beyond the diameter.
  float getDepthExtra() const { return depthExtra; }

 private:
  float nearFraction = 0.0f;
  float farFraction = 0.05f;
  float backOffset = 10.0f;
  float depthMargin = 10.0f;
  float depthExtra = 20.0f;
  bool fitted = false;
  float radius = -1.0f;
  float diameter = -1.0f;
  float minRadius = 0.0f;
  bool minRadiusEnabled = false;
  int updateInterval = 1;
  Vector3 center;
  Vector3 viewCorners[8];
  Vector3 splitCorners[8];
  LightComp* light = nullptr;
  CameraComp* viewCamera = nullptr;
  CameraComp* splitCamera = nullptr;
};
