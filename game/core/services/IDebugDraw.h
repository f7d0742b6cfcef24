#pragma once
// The debug drawing the core components ask of the renderer (the device's
// world transform, axes, view cone, camera frustum, debug text). The renderer
// installs its implementation; with none installed nothing is drawn, which is
// what headless tests and tools get.
#include <cstdint>

#include "platform/d3dx/d3dx_math.h"

class CameraComp;

class IDebugDraw {
 public:
  virtual ~IDebugDraw() = default;

  /// Sets the device's fixed-function world transform.
  virtual void setWorldTransform(const D3DXMATRIX& world) = 0;
  /// Three lines from the origin: x (red, 1), y (green, 2), z (blue, 3).
  virtual void drawDebugAxes() = 0;
  /// Two lines from the origin spanning the half-angle (radians) out to the depth.
  virtual void drawDebugViewCone(float angle, uint32_t colour, float depth) = 0;
  /// The camera's frustum in the ARGB colour.
  virtual void drawDebugFrustum(const CameraComp& camera, uint32_t colour) = 0;
  /// Text at a screen position (pixels) in the ARGB colour.
  virtual void drawDebugText(float x, float y, uint32_t colour, const char* text) = 0;

  /// The installed implementation, or null.
  static IDebugDraw* current() { return slot(); }
  /// Installs an implementation (null removes it); the caller keeps ownership.
  static void install(IDebugDraw* drawer) { slot() = drawer; }

 private:
  static IDebugDraw*& slot() {
    static IDebugDraw* drawer = nullptr;
    return drawer;
  }
};
