/*
 * Sends a light's values to the shared effect of the installed frame host, culls the light by a
 * box around its owner, and reads and writes its XML file. Effect parameter handles live in one
 * file-wide cache shared by every light, looked up again when the effect's serial changes. init
 * registers the light with the light manager and sizes the culling box that isInFrustum moves. The
 * destructor takes the light out of the manager.
 */
#include "game/render/LightComp.h"

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/core/services/RenderCamera.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/LightManager.h"
#include "platform/effect/Effect.h"

namespace {
// Parameter handles of the shared effect, looked up again only when the effect is rebuilt.
struct LightHandles {
  uint64_t serial = 0;
  D3DXHANDLE worldSpace, viewSpace, colour, minRadius, maxRadius, intensity, dir, dirView;
  D3DXHANDLE nsplits, shadowMap, splitMatrices, splitsNear, splitsFar;

  // Returns false only for a null effect, which makes both shader-parameter setters do nothing.
  // Otherwise the thirteen lookups run once per effect serial.
  bool refresh(Effect* e) {
    if (e == nullptr) return false;
    if (serial == e->serial()) return true;
    serial = e->serial();
    worldSpace = e->GetParameterByName(nullptr, "light_world_space");
    viewSpace = e->GetParameterByName(nullptr, "light_view_space");
    colour = e->GetParameterByName(nullptr, "light_color");
    minRadius = e->GetParameterByName(nullptr, "light_min_radius");
    maxRadius = e->GetParameterByName(nullptr, "light_max_radius");
    intensity = e->GetParameterByName(nullptr, "light_intensity");
    dir = e->GetParameterByName(nullptr, "light_dir");
    dirView = e->GetParameterByName(nullptr, "light_dir_view_space");
    nsplits = e->GetParameterByName(nullptr, "nsplits");
    shadowMap = e->GetParameterByName(nullptr, "texture_shadowzmap");
    splitMatrices = e->GetParameterByName(nullptr, "camera_view_proj_offset_splits");
    splitsNear = e->GetParameterByName(nullptr, "shadow_splits_near");
    splitsFar = e->GetParameterByName(nullptr, "shadow_splits_far");
    return true;
  }
};
LightHandles lightHandles;

Effect* sharedEffect() {
  IRenderFrameHost* host = IRenderFrameHost::current();
  return host ? host->effect() : nullptr;
}

// A parameter the effect lacks leaves a null handle and is skipped here rather than set.
void setIf(Effect* e, D3DXHANDLE h, const float* v, UINT n) {
  if (h) e->SetFloatArray(h, v, n);
}
}  // namespace

LightComp::~LightComp() { LightManager::get().removeLight(this); }

void LightComp::setDirection(const Vector3& d) {
  direction = d;
  direction.normalize();
}

void LightComp::setColor(float r, float g, float b) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
}

void LightComp::setRadii(float minR, float maxR) {
  minRadius = minR;
  maxRadius = maxR;
}

void LightComp::setPosition(const Vector3& p) {
  // Without an owner the call does nothing, and getWorldPosition then returns the offset alone.
  if (owner_ != nullptr) getTransform()->setPosition(p);
}

Vector3 LightComp::getWorldPosition() const {
  if (owner_ == nullptr) return offset;
  return getTransform()->getPosition() + offset;
}

ShadowSplit* LightComp::addShadowSplit() {
  // The cascade arrays of the shaders and the atlas columns hold four.
  if (int(splits.size()) >= kMaxSplits) return nullptr;
  splits.push_back(std::make_unique<ShadowSplit>());
  return splits.back().get();
}

bool LightComp::isInFrustum(const D3DXPLANE frustum[kFrustumPlaneCount]) const {
  AABB world;
  if (owner_ != nullptr) {
    D3DXMATRIX m = getTransform()->getMatrix();
    // The offset moves the light away from its owner; the box follows it.
    m._41 += offset.x;
    m._42 += offset.y;
    m._43 += offset.z;
    bounds.transform(m, world);
  } else {
    world = bounds;
  }
  return classifyAABBInFrustum(frustum, world) != FRUSTUM_OUTSIDE;
}

void LightComp::setShaderParams(const CameraComp* camera) {
  Effect* e = sharedEffect();
  if (!lightHandles.refresh(e)) return;
  const Vector3 pos = getWorldPosition();
  Vector3 dir = direction;
  // Normalised again because onStartElement reads direction straight from the file without going
  // through setDirection.
  dir.normalize();
  D3DXVECTOR3 posView(pos), dirView(dir);
  if (camera != nullptr) {
    // TransformCoord applies the view translation to the position; TransformNormal leaves it out
    // for the direction. Without a camera, both view-space values equal the world ones.
    D3DXVec3TransformCoord(&posView, &pos, &camera->view);
    D3DXVec3TransformNormal(&dirView, &dir, &camera->view);
  }
  setIf(e, lightHandles.worldSpace, &pos.x, 3);
  setIf(e, lightHandles.viewSpace, &posView.x, 3);
  setIf(e, lightHandles.colour, colour, 3);
  setIf(e, lightHandles.minRadius, &minRadius, 1);
  setIf(e, lightHandles.maxRadius, &maxRadius, 1);
  setIf(e, lightHandles.intensity, &intensity, 1);
  setIf(e, lightHandles.dir, &dir.x, 3);
  setIf(e, lightHandles.dirView, &dirView.x, 3);
  e->CommitChanges();
}

void LightComp::setShadowShaderParams() {
  Effect* e = sharedEffect();
  if (!lightHandles.refresh(e)) return;
  IRenderFrameHost* host = IRenderFrameHost::current();
  // host is non-null here: refresh succeeded, so sharedEffect found an installed host.
  CameraComp* camera = host->getCamera();
  D3DXMATRIX invView;
  D3DXMatrixIdentity(&invView);
  if (camera != nullptr) D3DXMatrixInverse(&invView, nullptr, &camera->view);
  // Unused slots keep near 999 and far -999, a range whose near lies above its far. n never
  // exceeds four, because addShadowSplit refuses a fifth split.
  float nearValues[kMaxSplits] = {999.0f, 999.0f, 999.0f, 999.0f};
  float farValues[kMaxSplits] = {-999.0f, -999.0f, -999.0f, -999.0f};
  // Maps clip space to texture space with y flipped: x -1 becomes 0 and x 1 becomes 1, while y 1
  // becomes 0 and y -1 becomes 1.
  const D3DXMATRIX bias(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f,
                        1.0f);
  D3DXMATRIX matrices[kMaxSplits];
  const int n = int(splits.size());
  for (int i = 0; i < n; ++i) {
    const ShadowSplit& s = *splits[size_t(i)];
    D3DXMATRIX tmp;
    // Chains the inverse view, the split's view-projection and the bias, so a view-space position
    // goes back to world, into the split's clip space, then to shadow-atlas coordinates.
    D3DXMatrixMultiply(&tmp, &invView, &s.getCamera()->viewProjection);
    D3DXMatrixMultiply(&matrices[i], &tmp, &bias);
    nearValues[i] = s.getNearFraction();
    farValues[i] = s.getFarFraction();
  }
  if (lightHandles.nsplits) e->SetFloat(lightHandles.nsplits, float(n));
  if (lightHandles.shadowMap) e->SetTexture(lightHandles.shadowMap, host->getShadowAtlas());
  // Skipped with no splits, so SetMatrixArray never gets a count of zero; nsplits is still sent as
  // 0.
  if (lightHandles.splitMatrices && n > 0) e->SetMatrixArray(lightHandles.splitMatrices, matrices, UINT(n));
  setIf(e, lightHandles.splitsNear, nearValues, kMaxSplits);
  setIf(e, lightHandles.splitsFar, farValues, kMaxSplits);
  e->CommitChanges();
}

void LightComp::init() {
  if (owner_ != nullptr) LightManager::get().addLight(getOwnerName(), this);
  // The box spans half of maxRadius each way around the origin: maxRadius 10 gives -5 to 5 on each
  // axis.
  const float h = maxRadius * 0.5f;
  bounds.setCenterExtents(Vector3(0.0f, 0.0f, 0.0f), Vector3(h, h, h));
}

void LightComp::update() {
  for (auto& s : splits) s->update();
}

void LightComp::renderDebug() {
  for (auto& s : splits) s->renderDebug();
}

void LightComp::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  intensity = atts.getFloat("intensity", 1.0f);
  atts.readVector3("dir", -1.0f, -1.0f, -1.0f, direction);
  // The current colour serves as the default, so a missing attribute keeps it.
  atts.readVector3("color", colour[0], colour[1], colour[2], *reinterpret_cast<D3DXVECTOR3*>(colour));
  Vector3 pos;
  atts.readVector3("pos", 84.4357f, 378.615f, 434.22f, pos);
  // The file holds the light's own position (owner plus offset), so a saved light loads back where it was.
  setPosition(pos - offset);
}

void LightComp::onEndElement(const std::string&) {}

void LightComp::save(const std::string& name) {
  // Target order: the given name, then the file the light was loaded from, then kDefaultSaveFile.
  std::string target = name.empty() ? fileName : name;
  if (target.empty()) target = kDefaultSaveFile;
  openFile(target);
  openElement("dir_light", false);
  openElement("properties", true);
  writeFloat("intensity", intensity);
  writeVector3("color", *reinterpret_cast<const D3DXVECTOR3*>(colour));
  writeVector3("dir", direction);
  writeVector3("pos", getWorldPosition());
  closeElement();
  // Split ranges are written only for shadow casters, one element per split in list order.
  if (shadowCaster) {
    openElement("shadow_caster_splits", false);
    for (const auto& s : splits) {
      openElement("split", true);
      writeFloat("zmin", s->getNearFraction());
      writeFloat("zmax", s->getFarFraction());
      closeElement();
    }
    closeElement();
  }
  closeElement();
  closeFile();
}
