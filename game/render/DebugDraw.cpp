/*
 * Draws debug text through a shared font, and debug lines, boxes, capsules and frustums straight
 * on d3dDevice with user-pointer draws; RenderDebugDraw forwards its interface calls to these free
 * functions. createDebugFont makes the font, installs RenderDebugDraw as the current IDebugDraw
 * and routes profiler text here, and releaseDebugFont undoes all three. Each draw returns early
 * without a device and uses the transforms and states the device already holds, except
 * drawDebugFrustum, which sets world and view itself.
 */
#include "game/render/DebugDraw.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "game/core/CameraComp.h"
#include "game/core/Log.h"
#include "game/core/Profile.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderUtils.h"

Font* debugFont = nullptr;

namespace {
constexpr float kA = 0.6615845f, kB = 1.0704663f;

// Matches D3DFVF_XYZ | D3DFVF_DIFFUSE: a position, then a packed ARGB colour, 16 bytes in all.
struct LineVertex {
  float x, y, z;
  uint32_t color;
};

D3DXMATRIX identityMatrix() {
  return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// D3DXVec3TransformCoord divides by the resulting w, so with an inverse view-projection a
// clip-space point comes back in world space.
D3DXVECTOR3 unproject(const D3DXMATRIX& inv, float x, float y, float z) {
  D3DXVECTOR3 in(x, y, z), out;
  D3DXVec3TransformCoord(&out, &in, &inv);
  return out;
}
}  // namespace

// Each row is x, y, z plus two zero texture coordinates, so one vertex is 20 bytes, the stride
// drawUnitIcosahedron passes.
const float kUnitIcosahedronVertices[12][5] = {
    {-kA, 0, kB, 0, 0}, {kA, 0, kB, 0, 0}, {-kA, 0, -kB, 0, 0}, {kA, 0, -kB, 0, 0},
    {0, kB, kA, 0, 0},  {0, kB, -kA, 0, 0}, {0, -kB, kA, 0, 0},  {0, -kB, -kA, 0, 0},
    {kB, kA, 0, 0, 0},  {-kB, kA, 0, 0, 0}, {kB, -kA, 0, 0, 0},  {-kB, -kA, 0, 0, 0},
};

const uint16_t kUnitIcosahedronIndices[60] = {
    0, 4, 1, 0, 9, 4, 9, 5, 4, 4, 5, 8, 4, 8, 1,  8, 10, 1, 8, 3, 10, 5, 3, 8, 5, 2, 3, 2, 7, 3,
    7, 10, 3, 7, 6, 10, 7, 11, 6, 11, 0, 6, 0, 1, 6, 6, 1, 10, 9, 0, 11, 9, 11, 2, 9, 2, 5, 7, 2, 11,
};

namespace {
// The profiler's report lines, drawn with the debug font.
void drawProfileLine(int x, int y, uint32_t colour, const char* text) {
  drawDebugText(float(x), float(y), colour, "%s", text);
}
}  // namespace

void createDebugFont() {
  // A second call while the font exists does nothing; without a device nothing is created or
  // installed.
  if (!d3dDevice || debugFont) return;
  std::string error;
  // The game asks for "Arial" 20/10; DejaVu Sans Mono is the face a Debian machine has.
  debugFont = Font::create(d3dDevice, 20, kDebugFontPath, &error);
  if (!debugFont) Log::errorOnce("debug font", "debug font: %s", error.c_str());
  // Debug shapes need the device only; text draws once the font exists.
  IDebugDraw::install(&RenderDebugDraw::instance());
  // From here the profiler's report lines reach drawDebugText through drawProfileLine.
  Profile::setTextOutput(&drawProfileLine);
}

void releaseDebugFont() {
  // Text output is cut first so the profiler stops writing before the font goes.
  Profile::setTextOutput(nullptr);
  // The drawer is uninstalled only if it is still this one, leaving any other installed drawer in
  // place.
  if (IDebugDraw::current() == &RenderDebugDraw::instance()) IDebugDraw::install(nullptr);
  if (debugFont) {
    debugFont->Release();
    debugFont = nullptr;
  }
}

void drawDebugText(float x, float y, uint32_t argb, const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  // vsnprintf truncates to 1023 characters plus the terminator.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (!debugFont) return;
  // The clip rectangle is 1000 x 1000 pixels from (x, y); e.g. (10, 20) gives (10, 20)-(1010,
  // 1020), and text beyond it is cut.
  RECT r = {int32_t(x), int32_t(y), int32_t(x) + 1000, int32_t(y) + 1000};
  // A count of -1 tells DrawTextA the string is null-terminated.
  debugFont->DrawTextA(nullptr, buf, -1, &r, 0, argb);
}

void drawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint32_t argb) {
  if (!d3dDevice) return;
  const LineVertex v[2] = {{from.x, from.y, from.z, argb}, {to.x, to.y, to.z, argb}};
  // The vertex format is set on every call, since other draws may have changed it.
  d3dDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d3dDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(LineVertex));
}

void drawDebugAxes() { drawDebugAxesScaled(1, 2, 3); }

void drawDebugAxesScaled(float lx, float ly, float lz) {
  const D3DXVECTOR3 o(0, 0, 0);
  drawDebugLine(o, D3DXVECTOR3(lx, 0, 0), 0xFFFF0000);
  drawDebugLine(o, D3DXVECTOR3(0, ly, 0), 0xFF00FF00);
  drawDebugLine(o, D3DXVECTOR3(0, 0, lz), 0xFF0000FF);
}

void drawDebugViewCone(float angle, uint32_t argb, float depth) {
  const float t = std::tan(angle);
  const D3DXVECTOR3 o(0, 0, 0);
  drawDebugLine(o, D3DXVECTOR3(t * depth, 0, depth), argb);
  drawDebugLine(o, D3DXVECTOR3(-t * depth, 0, depth), argb);
}

void drawDebugBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t argb) {
  const D3DXVECTOR3 c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                            {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
  // Corners 0-3 form the y0 ring and 4-7 the y1 ring in the same order, so each k draws one bottom
  // edge, one top edge and one upright: 12 edges.
  for (int k = 0; k < 4; ++k) {
    drawDebugLine(c[k], c[(k + 1) % 4], argb);
    drawDebugLine(c[4 + k], c[4 + (k + 1) % 4], argb);
    drawDebugLine(c[k], c[4 + k], argb);
  }
}

void drawDebugCapsule(float radius, float height, uint32_t argb) {
  // Example: radius 1 and height 4 give h 2, a box from y -2 to 2 and tips at y -3 and 3, each tip
  // joined to the four corners of the nearer box face.
  const float h = height / 2;
  drawDebugBox(-radius, -h, -radius, radius, h, radius, argb);
  const D3DXVECTOR3 bottom(0, -h - radius, 0), top(0, h + radius, 0);
  for (float sx : {-radius, radius})
    for (float sz : {-radius, radius}) {
      drawDebugLine(bottom, D3DXVECTOR3(sx, -h, sz), argb);
      drawDebugLine(top, D3DXVECTOR3(sx, h, sz), argb);
    }
}

void drawDebugFrustum(const CameraComp& camera, uint32_t argb) {
  if (!d3dDevice) return;
  const D3DXMATRIX id = identityMatrix();
  d3dDevice->SetTransform(D3DTS_WORLD, &id);
  d3dDevice->SetTransform(D3DTS_VIEW, &id);
  D3DXMATRIX inv;
  D3DXMatrixInverse(&inv, nullptr, &camera.viewProjection);
  // NDC x, y corners going round the rectangle; depth 0 is the near plane and 1 the far one, so
  // p[0..3] is the near rectangle and p[4..7] the far one.
  static const float kCorners[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  D3DXVECTOR3 p[8];
  for (int k = 0; k < 8; ++k) p[k] = unproject(inv, kCorners[k % 4][0], kCorners[k % 4][1], k < 4 ? 0.0f : 1.0f);
  for (int k = 0; k < 4; ++k) {
    drawDebugLine(p[k], p[(k + 1) % 4], argb);
    drawDebugLine(p[4 + k], p[4 + (k + 1) % 4], argb);
    drawDebugLine(p[k], p[4 + k], argb);
  }
  for (int s = 0; s < 8; ++s) {
    // Slices sit at NDC depth 0, 0.125, up to 0.875; s = 0 repeats the near rectangle.
    const float d = 0.125f * float(s);
    D3DXVECTOR3 q[4];
    for (int k = 0; k < 4; ++k) q[k] = unproject(inv, kCorners[k][0], kCorners[k][1], d);
    for (int k = 0; k < 4; ++k) drawDebugLine(q[k], q[(k + 1) % 4], argb);
  }
  D3DXMATRIX invView;
  D3DXMatrixInverse(&invView, nullptr, &camera.view);
  // The inverse view matrix places the axes at the camera's position and orientation; world goes
  // back to identity afterwards.
  d3dDevice->SetTransform(D3DTS_WORLD, &invView);
  drawDebugAxes();
  d3dDevice->SetTransform(D3DTS_WORLD, &id);
}

void drawUnitIcosahedron() {
  if (!d3dDevice) return;
  d3dDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  // 12 vertices and 20 triangles; stride 20 is the five floats per row, the texture pair included
  // for D3DFVF_TEX1.
  d3dDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 20, kUnitIcosahedronIndices, D3DFMT_INDEX16,
                                    kUnitIcosahedronVertices, 20);
}

void drawDebugTriangles(const void* vertices, uint32_t vertexCount, uint32_t vertexStride, const uint32_t* indices,
                        uint32_t triangleCount) {
  // Null pointers or zero counts draw nothing.
  if (!d3dDevice || !vertices || !indices || !vertexCount || !triangleCount) return;
  d3dDevice->SetFVF(D3DFVF_XYZ);
  d3dDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertexCount, triangleCount, indices, D3DFMT_INDEX32,
                                    vertices, vertexStride);
}

RenderDebugDraw& RenderDebugDraw::instance() {
  // A function-local static, built on first use and shared by the install and the uninstall check.
  static RenderDebugDraw drawer;
  return drawer;
}

void RenderDebugDraw::setWorldTransform(const D3DXMATRIX& world) {
  if (d3dDevice) d3dDevice->SetTransform(D3DTS_WORLD, &world);
}

void RenderDebugDraw::drawDebugAxes() { ::drawDebugAxes(); }

void RenderDebugDraw::drawDebugViewCone(float angle, uint32_t colour, float depth) {
  ::drawDebugViewCone(angle, colour, depth);
}

void RenderDebugDraw::drawDebugFrustum(const CameraComp& camera, uint32_t colour) { ::drawDebugFrustum(camera, colour); }

// The text goes in as the argument to "%s", so percent signs in it print as they are.
void RenderDebugDraw::drawDebugText(float x, float y, uint32_t colour, const char* text) {
  ::drawDebugText(x, y, colour, "%s", text);
}

void RenderDebugDraw::drawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint32_t colour) {
  ::drawDebugLine(from, to, colour);
}

void RenderDebugDraw::drawDebugBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) {
  ::drawDebugBox(x0, y0, z0, x1, y1, z1, colour);
}

void RenderDebugDraw::drawDebugCapsule(float radius, float height, uint32_t colour) {
  ::drawDebugCapsule(radius, height, colour);
}

void RenderDebugDraw::drawIndexedTriangleList(const void* vertices, uint32_t vertexCount, uint32_t vertexStride,
                                              const uint32_t* indices, uint32_t triangleCount) {
  drawDebugTriangles(vertices, vertexCount, vertexStride, indices, triangleCount);
}

void RenderDebugDraw::clearTexture(uint32_t stage) {
  if (d3dDevice) d3dDevice->SetTexture(stage, nullptr);
}

IDebugDraw::CullMode RenderDebugDraw::getCullMode() const {
  // Without a device the default D3DCULL_CCW is reported; the D3DCULL value is cast straight to
  // CullMode, so the two enums must share values.
  DWORD mode = D3DCULL_CCW;
  if (d3dDevice) d3dDevice->GetRenderState(D3DRS_CULLMODE, &mode);
  return static_cast<CullMode>(mode);
}

void RenderDebugDraw::setCullMode(CullMode mode) {
  if (d3dDevice) d3dDevice->SetRenderState(D3DRS_CULLMODE, static_cast<DWORD>(mode));
}

void debugPrint(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  // Passed through "%s" so the already formatted text is not formatted again.
  Log::debugPrint("%s", buf);
}
