#pragma once
// Debug text, debug line shapes, the unit icosahedron (the point-light volume)
// and the debugger print. Everything draws at once with the device's current state.
#include <cstdint>

#include "game/core/services/IDebugDraw.h"
#include "platform/d3d9/Font.h"
#include "platform/d3dx/d3dx_math.h"

class CameraComp;

/// The debug text font; null outside createDebugFont / releaseDebugFont.
extern Font* debugFont;

/// The icosahedron whose inscribed sphere has radius 1: 12 vertices (x, y, z, u, v) ...
extern const float kUnitIcosahedronVertices[12][5];
/// ... and 20 triangles of 16-bit indices.
extern const uint16_t kUnitIcosahedronIndices[60];

/// Creates debugFont (height 20) once the device exists; a missing font file is logged once.
void createDebugFont();
/// Releases debugFont.
void releaseDebugFont();
/// Formats (at most 1023 characters) and draws text with its top-left at (x, y) in pixels.
void drawDebugText(float x, float y, uint32_t argb, const char* format, ...) __attribute__((format(printf, 4, 5)));
/// One line of the given ARGB colour.
void drawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint32_t argb);
/// Axes from the origin: x 1 red, y 2 green, z 3 blue.
void drawDebugAxes();
/// Axes of the given lengths.
void drawDebugAxesScaled(float lx, float ly, float lz);
/// Two lines from the origin at +-angle (radians) around +z, depth long.
void drawDebugViewCone(float angle, uint32_t argb, float depth);
/// The twelve edges of an axis-aligned box.
void drawDebugBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t argb);
/// A capsule outline: the box of the cylinder part plus lines to both tips.
void drawDebugCapsule(float radius, float height, uint32_t argb);
/// The camera's frustum edges and eight depth slices, then its axes.
void drawDebugFrustum(const CameraComp& camera, uint32_t argb);
/// Draws the unit icosahedron as an indexed triangle list.
void drawUnitIcosahedron();
/// Draws triangles of 32-bit indices into positions (xyz at the start of each stride-byte vertex).
void drawDebugTriangles(const void* vertices, uint32_t vertexCount, uint32_t vertexStride, const uint32_t* indices,
                        uint32_t triangleCount);

/// The renderer's IDebugDraw over the functions above and the device; while
/// debugFont exists (createDebugFont to releaseDebugFont) it is the installed one.
class RenderDebugDraw : public IDebugDraw {
 public:
  void setWorldTransform(const D3DXMATRIX& world) override;
  void drawDebugAxes() override;
  void drawDebugViewCone(float angle, uint32_t colour, float depth) override;
  void drawDebugFrustum(const CameraComp& camera, uint32_t colour) override;
  void drawDebugText(float x, float y, uint32_t colour, const char* text) override;
  void drawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint32_t colour) override;
  void drawDebugBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) override;
  void drawDebugCapsule(float radius, float height, uint32_t colour) override;
  void drawIndexedTriangleList(const void* vertices, uint32_t vertexCount, uint32_t vertexStride,
                               const uint32_t* indices, uint32_t triangleCount) override;
  void clearTexture(uint32_t stage) override;
  CullMode getCullMode() const override;
  void setCullMode(CullMode mode) override;

  /// The one instance the renderer installs.
  static RenderDebugDraw& instance();
};

/// Formats (at most 1023 characters) and sends text to the debugger output.
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
