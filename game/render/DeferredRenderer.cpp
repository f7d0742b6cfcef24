#include "game/render/DeferredRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Profiler.h"
#include "game/core/PropertiesRegistry.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/Effect.h"

namespace {
const char* const kGBufferNames[DeferredRenderer::kGBufferCount] = {
    "texture_diffuse_gbuffer", "texture_normal_gbuffer", "texture_world_pos_gbuffer", "texture_extra_gbuffer"};
// Colour each G-buffer target is filled with before a pass: world position is
// white so an untouched pixel decodes as "beyond the far plane".
const uint32_t kGBufferClear[DeferredRenderer::kGBufferCount] = {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000};

// Twelve vertices at (0, ±a, ±b) and permutations: an icosahedron whose faces lie
// at distance 1 from the centre, so it encloses the unit sphere.
const float kIcoA = 0.6615845f, kIcoB = 1.0704663f;
const float kIcoVertices[12][3] = {{-kIcoA, 0, kIcoB}, {kIcoA, 0, kIcoB},  {-kIcoA, 0, -kIcoB}, {kIcoA, 0, -kIcoB},
                                   {0, kIcoB, kIcoA},  {0, kIcoB, -kIcoA}, {0, -kIcoB, kIcoA},  {0, -kIcoB, -kIcoA},
                                   {kIcoB, kIcoA, 0},  {-kIcoB, kIcoA, 0}, {kIcoB, -kIcoA, 0},  {-kIcoB, -kIcoA, 0}};
// Wound clockwise seen from outside (Direct3D's front faces).
const uint16_t kIcoIndices[60] = {0, 4, 1, 0, 9, 4, 9, 5, 4, 4, 5, 8, 4, 8, 1, 8, 10, 1, 8, 3, 10, 5, 3, 8,
                                  5, 2, 3, 2, 7, 3, 7, 10, 3, 7, 6, 10, 7, 11, 6, 11, 0, 6, 0, 1, 6, 6, 1, 10,
                                  9, 0, 11, 9, 11, 2, 9, 2, 5, 7, 2, 11};

struct QuadVertex {
  float x, y, z, u, v;
};
}  // namespace

DeferredRenderer& DeferredRenderer::get() {
  static DeferredRenderer renderer;
  return renderer;
}

DeferredRenderer::StaticGeometry* DeferredRenderer::geometryFor(Device* device) {
  if (device == nullptr || device != device_) return nullptr;
  StaticGeometry& g = geometry_;
  if (g.device != device || g.deviceSerial != device->serial()) {
    // Made on another device, gone by now with its context: nothing of it may be touched
    // (its few bytes are left behind).
    geometry_ = StaticGeometry();
    g.device = device;
    g.deviceSerial = device->serial();
    void* p = nullptr;
    if (SUCCEEDED(device->CreateVertexBuffer(sizeof kIcoVertices, 0, 0, D3DPOOL_DEFAULT, &g.icoVertices)) &&
        SUCCEEDED(g.icoVertices->Lock(0, 0, &p, 0))) {
      std::memcpy(p, kIcoVertices, sizeof kIcoVertices);
      g.icoVertices->Unlock();
    }
    if (SUCCEEDED(device->CreateIndexBuffer(sizeof kIcoIndices, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &g.icoIndices)) &&
        SUCCEEDED(g.icoIndices->Lock(0, 0, &p, 0))) {
      std::memcpy(p, kIcoIndices, sizeof kIcoIndices);
      g.icoIndices->Unlock();
    }
  }
  return &g;
}

VertexBuffer* DeferredRenderer::quadFor(StaticGeometry& g, float w, float h) {
  for (int i = 0; i < StaticGeometry::kQuadSizes; ++i)
    if (g.quads[i] && g.quadW[i] == w && g.quadH[i] == h) return g.quads[i];
  const int slot = g.nextQuad;
  g.nextQuad = (g.nextQuad + 1) % StaticGeometry::kQuadSizes;
  if (g.quads[slot] == nullptr &&
      FAILED(g.device->CreateVertexBuffer(4 * sizeof(QuadVertex), 0, 0, D3DPOOL_DEFAULT, &g.quads[slot])))
    return nullptr;
  const float dx = 1.0f / w, dy = 1.0f / h;
  const QuadVertex v[4] = {{-1 - dx, -1 + dy, 0, 0, 1}, {1 - dx, -1 + dy, 0, 1, 1},
                           {-1 - dx, 1 + dy, 0, 0, 0}, {1 - dx, 1 + dy, 0, 1, 0}};
  void* p = nullptr;
  if (FAILED(g.quads[slot]->Lock(0, 0, &p, 0))) return nullptr;
  std::memcpy(p, v, sizeof v);
  g.quads[slot]->Unlock();
  g.quadW[slot] = w;
  g.quadH[slot] = h;
  return g.quads[slot];
}

void DeferredRenderer::drawUnitIcosahedron(Device* device) {
  device->SetFVF(D3DFVF_XYZ);
  StaticGeometry* g = get().geometryFor(device);
  if (g && g->icoVertices && g->icoIndices) {
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSource(0, g->icoVertices, 0, sizeof(float) * 3);
    device->SetIndices(g->icoIndices);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 12, 0, 20);
    return;
  }
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 20, kIcoIndices, D3DFMT_INDEX16, kIcoVertices,
                                 sizeof(float) * 3);
}

void DeferredRenderer::drawFullScreenQuad(Device* device, float w, float h) {
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  StaticGeometry* g = get().geometryFor(device);
  if (VertexBuffer* quad = g ? get().quadFor(*g, w, h) : nullptr) {
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSource(0, quad, 0, sizeof(QuadVertex));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    return;
  }
  const float dx = 1.0f / w, dy = 1.0f / h;
  const QuadVertex v[4] = {{-1 - dx, -1 + dy, 0, 0, 1}, {1 - dx, -1 + dy, 0, 1, 1},
                           {-1 - dx, 1 + dy, 0, 0, 0}, {1 - dx, 1 + dy, 0, 1, 0}};
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex));
}

bool DeferredRenderer::refreshHandles() {
  host_ = IRenderFrameHost::current();
  if (host_ == nullptr) return false;
  device_ = host_->device();
  effect_ = host_->effect();
  if (device_ == nullptr || effect_ == nullptr) return false;
  if (h_.serial == effect_->serial()) return true;
  Effect* e = effect_;
  h_.serial = e->serial();
  for (int i = 0; i < kGBufferCount; ++i) h_.gbuffer[i] = e->GetParameterByName(nullptr, kGBufferNames[i]);
  h_.lightAccPrev = e->GetParameterByName(nullptr, "texture_light_acc_prev");
  h_.forwardPrev = e->GetParameterByName(nullptr, "texture_forward_frame_prev");
  h_.rayDir = e->GetParameterByName(nullptr, "ray_dir_ctes");
  h_.correction = e->GetParameterByName(nullptr, "correction_offset_dx9");
  h_.invResolution = e->GetParameterByName(nullptr, "inv_screen_resolution");
  h_.specIntensity = e->GetParameterByName(nullptr, "specular_itensity");
  h_.specPower = e->GetParameterByName(nullptr, "specular_power");
  h_.ambientIntensity = e->GetParameterByName(nullptr, "ambient_intensity");
  h_.ambientColor = e->GetParameterByName(nullptr, "ambient_color");
  h_.minSun = e->GetParameterByName(nullptr, "minSunLight");
  h_.maxSun = e->GetParameterByName(nullptr, "maxSunLight");
  h_.nsplits = e->GetParameterByName(nullptr, "nsplits");
  h_.textureDiffuse = e->GetParameterByName(nullptr, "texture_diffuse");
  h_.techClear = e->GetTechniqueByName("tech_clear_la");
  h_.sunInAmbient = e->GetParameterByName(nullptr, "sun_in_ambient");
  h_.techPoint = e->GetTechniqueByName("tech_deferred_point_lights_ico");
  h_.techPointUnrejected = e->GetTechniqueByName("tech_deferred_point_lights_unrejected");
  h_.techDirectional = e->GetTechniqueByName("tech_deferred_directional_light");
  h_.techImage = e->GetTechniqueByName("tech_image2d");
  return true;
}

bool DeferredRenderer::createSet(DeferredTarget set[5], unsigned w, unsigned h) {
  bool ok = true;
  for (int i = 0; i < kGBufferCount + 1; ++i) {
    const D3DFORMAT fmt = i < kGBufferCount ? D3DFMT_A8R8G8B8 : D3DFMT_A16B16G16R16F;
    if (FAILED(device_->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, fmt, D3DPOOL_DEFAULT, &set[i].texture))) {
      set[i].texture = nullptr;
      ok = false;
      continue;
    }
    set[i].texture->GetSurfaceLevel(0, &set[i].surface);
  }
  return ok;
}

void DeferredRenderer::releaseSet(DeferredTarget set[5]) {
  for (int i = 0; i < kGBufferCount + 1; ++i) {
    if (set[i].surface) set[i].surface->Release();
    if (set[i].texture) set[i].texture->Release();
    set[i] = DeferredTarget();
  }
}

void DeferredRenderer::fill(const DeferredTarget& t, uint32_t argb) {
  if (t.surface) device_->ColorFill(t.surface, nullptr, argb);
}

void DeferredRenderer::init(unsigned width, unsigned height) {
  load("data/render/deferred_render_properties.xml");
  PropertiesRegistry::get().add("deferred_properties", &properties);
  if (!refreshHandles()) return;
  release();
  createSet(screenSet, width, height);
  selectGBufferSet(false);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
  for (int i = 0; i < kGBufferCount + 1; ++i) fill(screenSet[i], 0);
}

void DeferredRenderer::release() {
  releaseSet(screenSet);
  releaseSet(cubeSet);
  for (const DeferredTarget*& g : gBuffer) g = nullptr;
  lightAccumulation = nullptr;
}

void DeferredRenderer::selectGBufferSet(bool cube) {
  // The cube set (four 768 x 768 targets and a half-float one) is made when a cube map
  // first captures, not for every level that has none.
  if (cube && cubeSet[0].texture == nullptr && refreshHandles()) {
    createSet(cubeSet, kCubeSetSize, kCubeSetSize);
    for (int i = 0; i < kGBufferCount; ++i) fill(cubeSet[i], 0);
  }
  DeferredTarget* set = cube ? cubeSet : screenSet;
  for (int i = 0; i < kGBufferCount; ++i) gBuffer[i] = &set[i];
  lightAccumulation = &set[kGBufferCount];
}

void DeferredRenderer::restoreDefaults() {
  clearGBuffer = true;
  pointLightsEnabled = true;
  lightRejection_ = true;
  if (IRenderFrameHost* host = IRenderFrameHost::current()) host->setGBufferFilter(2);
  selectGBufferSet(false);
}

void DeferredRenderer::setGBufferShaderParams() {
  if (refreshHandles()) setGBufferParams();
}

void DeferredRenderer::setGBufferParams() {
  Effect* e = effect_;
  for (int i = 0; i < kGBufferCount; ++i)
    if (h_.gbuffer[i]) e->SetTexture(h_.gbuffer[i], gBuffer[i] ? gBuffer[i]->texture : nullptr);
  if (h_.lightAccPrev) e->SetTexture(h_.lightAccPrev, lightAccumulation ? lightAccumulation->texture : nullptr);
  if (h_.forwardPrev) e->SetTexture(h_.forwardPrev, host_->getPreviousForwardFrame());
  const Config& cfg = Config::get();
  const float xres = float(cfg.x_res > 0 ? cfg.x_res : 1), yres = float(cfg.y_res > 0 ? cfg.y_res : 1);
  if (camera != nullptr && h_.rayDir) {
    const float t = std::tan(camera->fov * 0.5f);
    const float ray[2] = {t * camera->aspect, t};
    e->SetFloatArray(h_.rayDir, ray, 2);
  }
  const float correction[2] = {0.5f / xres, 0.5f / yres};
  const float inv[2] = {1.0f / xres, 1.0f / yres};
  if (h_.correction) e->SetFloatArray(h_.correction, correction, 2);
  if (h_.invResolution) e->SetFloatArray(h_.invResolution, inv, 2);
}

void DeferredRenderer::setLightingParams() {
  Effect* e = effect_;
  const DefferedRenderProperties& p = properties;
  if (h_.specIntensity) e->SetFloat(h_.specIntensity, p.specular_itensity);
  if (h_.specPower) e->SetFloat(h_.specPower, p.specular_power);
  if (h_.ambientIntensity) e->SetFloat(h_.ambientIntensity, p.ambient_intensity);
  if (h_.ambientColor) e->SetFloatArray(h_.ambientColor, p.ambient_color, 3);
  if (h_.minSun) e->SetFloat(h_.minSun, p.minSunLight);
  if (h_.maxSun) e->SetFloat(h_.maxSun, p.maxSunLight);
}

void DeferredRenderer::gBufferPass(int kind) {
  ++gBufferPasses_;
  Surface* saved[kGBufferCount] = {};
  for (int i = 0; i < kGBufferCount; ++i) {
    device_->GetRenderTarget(DWORD(i), &saved[i]);
    device_->SetRenderTarget(DWORD(i), gBuffer[i] ? gBuffer[i]->surface : nullptr);
  }
  if (clearGBuffer) {
    // Each target has its own neutral value, so one colour for all would not do.
    device_->ClearRenderTargets(kGBufferClear, kGBufferCount);
    device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
  } else {
    device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
  }
  if (kind == 1) {
    host_->drawGBufferStage1();
  } else if (kind == 7) {
    host_->drawGBufferStage1();
    for (int layer = 0; layer < 5; ++layer) host_->drawGBufferLayer(layer);
  } else if (kind >= 2 && kind <= 6) {
    host_->drawGBufferLayer(kind - 2);
  }
  // Index 0 last: restoring it resets the viewport to the saved target's size.
  for (int i = kGBufferCount - 1; i >= 0; --i) {
    device_->SetRenderTarget(DWORD(i), saved[i]);
    if (saved[i]) saved[i]->Release();
  }
  if (kind == 1 && Config::get().graphicQuality > 1) host_->generateAmbientOcclusion();
}

void DeferredRenderer::runFullScreen(D3DXHANDLE technique, UINT maxPasses) {
  if (technique == nullptr || FAILED(effect_->SetTechnique(technique))) return;
  UINT passes = 0;
  effect_->Begin(&passes, 0);
  if (maxPasses > 0 && maxPasses < passes) passes = maxPasses;
  for (UINT p = 0; p < passes; ++p) {
    effect_->BeginPass(p);
    drawFullScreenQuad(device_, passWidth, passHeight);
    effect_->EndPass();
  }
  effect_->End();
}

namespace {
// Whether the sphere reaches into the box (squared distance from the centre to the box).
bool sphereTouchesBox(const Vector3& c, float r, const AABB& box) {
  const float dx = std::max({box.min.x - c.x, 0.0f, c.x - box.max.x});
  const float dy = std::max({box.min.y - c.y, 0.0f, c.y - box.max.y});
  const float dz = std::max({box.min.z - c.z, 0.0f, c.z - box.max.z});
  return dx * dx + dy * dy + dz * dz <= r * r;
}

enum class ScreenArea { Nothing, Rect, Everything };

// The pixels of a w x h target onto which the part of the box in front of the camera projects,
// a pixel of margin around them; Everything for an unbounded box. A box that reaches behind the
// camera (a cloud layer over the player's head) is cut where it crosses the plane just in front
// of the eye: the cut's corners then lie far out towards the screen's edges, as the box does.
ScreenArea screenRectOf(const AABB& box, const D3DXMATRIX& viewProj, float w, float h, RECT& rect) {
  constexpr float kBig = 1e30f, kFront = 1e-3f;
  if (!(box.min.x > -kBig && box.min.y > -kBig && box.min.z > -kBig && box.max.x < kBig && box.max.y < kBig &&
        box.max.z < kBig))
    return ScreenArea::Everything;
  D3DXVECTOR4 c[8];
  for (int corner = 0; corner < 8; ++corner) {
    const D3DXVECTOR4 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z, 1.0f);
    D3DXVec4Transform(&c[corner], &p, &viewProj);
    if (!std::isfinite(c[corner].x) || !std::isfinite(c[corner].y) || !std::isfinite(c[corner].w))
      return ScreenArea::Everything;
  }
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  const auto add = [&](const D3DXVECTOR4& p) {
    const float sx = std::clamp((p.x / p.w * 0.5f + 0.5f) * w, -1e6f, 1e6f);
    const float sy = std::clamp((0.5f - p.y / p.w * 0.5f) * h, -1e6f, 1e6f);
    x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
  };
  for (const D3DXVECTOR4& p : c)
    if (p.w >= kFront) add(p);
  // The twelve edges: corners that differ in one bit.
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int b = a | bit;
      if (b == a || (c[a].w >= kFront) == (c[b].w >= kFront)) continue;
      const float t = (kFront - c[a].w) / (c[b].w - c[a].w);
      add(c[a] + (c[b] - c[a]) * t);
    }
  if (x0 > x1) return ScreenArea::Nothing;  // wholly behind the camera
  const float left = std::max(std::floor(x0) - 1.0f, 0.0f), top = std::max(std::floor(y0) - 1.0f, 0.0f);
  const float right = std::min(std::ceil(x1) + 1.0f, w), bottom = std::min(std::ceil(y1) + 1.0f, h);
  if (left >= right || top >= bottom) return ScreenArea::Nothing;
  rect = RECT{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
  return ScreenArea::Rect;
}

// Whether the sphere reaches into any of the layer's boxes.
bool sphereTouchesLayer(const Vector3& c, float r, const DeferredRenderer::LayerArea& layer) {
  if (!sphereTouchesBox(c, r, layer.all)) return false;
  if (layer.count < layer.parts) return true;  // not every box kept: the one around them says it
  for (int i = 0; i < layer.count; ++i)
    if (sphereTouchesBox(c, r, layer.boxes[i])) return true;
  return false;
}
}  // namespace

struct DeferredRenderer::LayerAreaBuilder {
  LayerArea* area;
  const D3DXMATRIX* viewProj;
  float w, h;
  static void add(const AABB& box, void* user) {
    LayerAreaBuilder& b = *static_cast<LayerAreaBuilder*>(user);
    LayerArea& a = *b.area;
    if (a.count < LayerArea::kMaxBoxes) a.boxes[a.count++] = box;
    ++a.parts;
    a.all.setMinMax(Vector3(std::min(a.all.min.x, box.min.x), std::min(a.all.min.y, box.min.y), std::min(a.all.min.z, box.min.z)),
                    Vector3(std::max(a.all.max.x, box.max.x), std::max(a.all.max.y, box.max.y), std::max(a.all.max.z, box.max.z)));
    if (a.everywhere) return;
    RECT r{};
    const ScreenArea s = b.viewProj != nullptr ? screenRectOf(box, *b.viewProj, b.w, b.h, r) : ScreenArea::Everything;
    if (s == ScreenArea::Everything) {
      a.everywhere = true;
    } else if (s == ScreenArea::Rect) {
      if (!a.onScreen) {
        a.rect = r;
      } else {
        a.rect = RECT{std::min(a.rect.left, r.left), std::min(a.rect.top, r.top), std::max(a.rect.right, r.right),
                      std::max(a.rect.bottom, r.bottom)};
      }
      a.onScreen = true;
    }
  }
};

void DeferredRenderer::drawPointLights(const LayerArea* layer) {
  // The rejecting technique marks a light's pixels in its first pass and shades them in its
  // second, so both passes run per light; the unrejected one has a single pass.
  const bool rejecting = lightRejection_ && h_.techPoint;
  D3DXHANDLE technique = rejecting ? h_.techPoint : h_.techPointUnrejected;
  if (technique == nullptr || FAILED(effect_->SetTechnique(technique))) return;
  UINT passes = 0;
  effect_->Begin(&passes, 0);
  for (LightComp* light : LightManager::get().getPointLights()) {
    if (!light->isActive() || camera == nullptr || !light->isInFrustum(camera->frustum)) continue;
    // Over a layer only the layer's pixels take light, and a light adds nothing beyond its
    // radius: one that cannot reach what the layer drew is not drawn.
    if (layer != nullptr && !sphereTouchesLayer(light->getWorldPosition(), light->getMaxRadius(), *layer)) continue;
    light->setShaderParams(camera);
    for (UINT p = 0; p < passes; ++p) {
      effect_->BeginPass(p);
      drawUnitIcosahedron(device_);
      effect_->EndPass();
    }
  }
  effect_->End();
}

void DeferredRenderer::setDirectionalParams(LightComp* light) {
  light->setShaderParams(camera);
  // The directional light samples the cascades itself, so a light that casts no
  // shadow must not inherit the last caster's splits.
  if (light->isShadowCaster())
    light->setShadowShaderParams();
  else if (h_.nsplits)
    effect_->SetFloat(h_.nsplits, 0.0f);
}

void DeferredRenderer::lightPass(const DeferredTarget* target, const LayerArea* layer) {
  // Over a layer every pass of the light pass changes only the layer's pixels (stencil 1), so
  // they are scissored to where its parts land on the screen, and skipped when that is nowhere.
  const RECT area = layer != nullptr ? layer->rect : RECT{};
  const ScreenArea layerArea = layer == nullptr || !lightRejection_ || layer->everywhere ? ScreenArea::Everything
                               : layer->onScreen                                        ? ScreenArea::Rect
                                                                                        : ScreenArea::Nothing;
  if (layerArea == ScreenArea::Nothing) return;
  ++lightPasses_;
  Surface* saved = nullptr;
  if (target) {
    device_->GetRenderTarget(0, &saved);
    device_->SetRenderTarget(0, target->surface);
  }
  if (layerArea == ScreenArea::Rect) {
    device_->SetScissorRect(&area);
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  }
  LightManager& lights = LightManager::get();
  // The first active directional light is added by the ambient pass, which reads the
  // G-buffer anyway; the others (and all of them without rejection) get passes of their own.
  LightComp* sun = nullptr;
  if (lightRejection_ && h_.sunInAmbient) {
    for (LightComp* light : lights.getDirectionalLights())
      if (light->isActive()) {
        sun = light;
        break;
      }
  }
  if (sun) {
    setDirectionalParams(sun);
    effect_->SetFloat(h_.sunInAmbient, 1.0f);
  }
  // The clear technique's second pass rewrites the pixels the last G-buffer pass did not
  // draw. Over a layer those are the pixels the pass before already lit, unchanged in the
  // G-buffer and in the accumulation, so the pass would copy each onto itself: a full-screen
  // read of the G-buffer per layer for nothing.
  runFullScreen(h_.techClear, layer != nullptr && lightRejection_ ? 1 : 0);
  if (sun) effect_->SetFloat(h_.sunInAmbient, 0.0f);
  if (pointLightsEnabled && !lights.getPointLights().empty()) drawPointLights(lightRejection_ ? layer : nullptr);
  for (LightComp* light : lights.getDirectionalLights()) {
    if (!light->isActive() || light == sun) continue;
    setDirectionalParams(light);
    runFullScreen(h_.techDirectional);
  }
  if (layerArea == ScreenArea::Rect) device_->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  if (target) {
    device_->SetRenderTarget(0, saved);
    if (saved) saved->Release();
  }
}

void DeferredRenderer::render(int filter, const DeferredTarget* target) {
  if (!refreshHandles()) return;
  const Config& cfg = Config::get();
  passWidth = float(cfg.x_res);
  passHeight = float(cfg.y_res);
  const DeferredTarget* savedAccumulation = lightAccumulation;
  if (target) lightAccumulation = target;
  host_->setGBufferFilter(filter);
  camera = host_->getCamera();
  setGBufferParams();
  setLightingParams();
  static Profile* const gBufferProfile = Profiler::get().getEntry("deferred: g-buffer");
  static Profile* const lightsProfile = Profiler::get().getEntry("deferred: lights");
  static Profile* const layersProfile = Profiler::get().getEntry("deferred: layers");
  const bool savedClear = clearGBuffer;
  {
    const ProfileScope timed(gBufferProfile);
    gBufferPass(1);
  }
  {
    const ProfileScope timed(lightsProfile);
    lightPass(lightAccumulation);
  }
  {
    const ProfileScope timed(layersProfile);
    for (int i = 0; i < 5; ++i) {
      if (host_->countLayer(i) <= 0) continue;
      clearGBuffer = false;
      gBufferPass(i + 2);
      // A layer that drew nothing (none of its items in view) leaves nothing to light.
      LayerArea drawn;
      LayerAreaBuilder builder{&drawn, camera != nullptr ? &camera->viewProjection : nullptr, passWidth, passHeight};
      if (!host_->visitDrawnLayerBoxes(i, &LayerAreaBuilder::add, &builder) && lightRejection_) continue;
      lightPass(lightAccumulation, &drawn);
    }
  }
  clearGBuffer = savedClear;
  if (target) {
    lightAccumulation = savedAccumulation;
  } else if (lightAccumulation && h_.techImage && h_.textureDiffuse) {
    effect_->SetTexture(h_.textureDiffuse, lightAccumulation->texture);
    effect_->CommitChanges();
    runFullScreen(h_.techImage);
  }
}

void DeferredRenderer::renderForCubeMap(int filter, const DeferredTarget* target) {
  if (!refreshHandles()) return;
  host_->setGBufferFilter(filter);
  const Config& cfg = Config::get();
  passWidth = float(cfg.x_res);
  passHeight = float(cfg.y_res);
  camera = host_->getCamera();
  setGBufferParams();
  setLightingParams();
  gBufferPass(7);
  lightPass(target);
}
