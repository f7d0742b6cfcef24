#pragma once
// The debug drawing the core components ask of the renderer (the device's
// world transform, axes, view cone, camera frustum, debug text, lines, boxes,
// capsules, triangle lists and the cull mode around them). The renderer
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

  /// Triangle culling of the device; the values are the device's own.
  enum CullMode : uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };

  // The shapes below draw nothing unless the implementation overrides them.
  /// One line in the ARGB colour, under the world transform.
  virtual void drawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint32_t colour) {
    (void)from, (void)to, (void)colour;
  }
  /// The twelve edges of the axis-aligned box with corners (x0, y0, z0) and (x1, y1, z1).
  virtual void drawDebugBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) {
    (void)x0, (void)y0, (void)z0, (void)x1, (void)y1, (void)z1, (void)colour;
  }
  /// A Y-axis capsule outline: the box of its cylinder part (height between the
  /// end-sphere centres) and lines from both tips to the box's corners.
  virtual void drawDebugCapsule(float radius, float height, uint32_t colour) { (void)radius, (void)height, (void)colour; }
  /// Triangles of 32-bit indices into positions (three floats at the start of
  /// each vertex of vertexStride bytes), with the device's current state.
  virtual void drawIndexedTriangleList(const void* vertices, uint32_t vertexCount, uint32_t vertexStride,
                                       const uint32_t* indices, uint32_t triangleCount) {
    (void)vertices, (void)vertexCount, (void)vertexStride, (void)indices, (void)triangleCount;
  }
  /// Unbinds the texture of the stage.
  virtual void clearTexture(uint32_t stage) { (void)stage; }
  /// The device's cull mode.
  virtual CullMode getCullMode() const { return kCullCounterClockwise; }
  /// Sets the device's cull mode.
  virtual void setCullMode(CullMode mode) { (void)mode; }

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
