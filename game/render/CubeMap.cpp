/*
 * Captures the scene around a point into a cube texture with a private camera, for the cube map
 * manager. init creates the texture and camera, then sets up the bounds and projection. capture
 * swaps in the cube camera, the hidden entities, the face resolution and the manager's depth
 * surface, renders the due faces through the per-kind virtual methods, and restores everything. A
 * full capture is spread over several calls by nextFullFace until all six faces are done. After
 * that, only the faces the viewer looks toward are updated incrementally. kindHandles caches
 * effect lookups per effect serial.
 */
#include "game/render/CubeMap.h"

#include <algorithm>
#include <cmath>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/services/IDebugDraw.h"
#include "game/render/CubeMapManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/RenderTexture.h"
#include "platform/effect/Effect.h"
#include "platform/d3d9/Device.h"

namespace {
struct FaceAxes {
  float d[3];
  float u[3];
};
// Capture direction and up vector for each face, in the Direct3D face order +x, -x, +y, -y, +z,
// -z.
const FaceAxes kFaceAxes[CubeMap::kFaces] = {
    {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
};
}  // namespace

CubeMap::CubeMap() { resetParameters(); }

CubeMap::~CubeMap() {
  CubeMapManager::get().remove(this);
  releaseResources();
}

void CubeMap::resetParameters() {
  fromFile = false;
  textureSize = 768;
  dynamic = false;
  offset = Vector3(0, 0, 0);
  size = 10.0f;
  currentFace = 0;
  fov = 90.0f;
  aspect = 1.0f;
  znear = 0.01f;
  zfar = 25.0f;
  orthoSize = 15.0f;
  activationDistance = 18.0f;
  cameraType = 1;
  hideDuringCapture = true;
  drawSkybox = true;
  hiddenSet.clear();
  for (int i = 0; i < kFaces; ++i) facesOff[i] = facesAlwaysOn[i] = false;
  // Starts with a full capture from face 0, so no incremental update runs before every face has
  // been captured.
  needsFullRender = true;
  nextFullFace = 0;
}

void CubeMap::releaseResources() {
  if (cubeTexture) cubeTexture->Release();
  cubeTexture = nullptr;
  // The camera entity is ours (not registered), so it leaves with the cube map.
  delete cubeCameraEntity;
  cubeCameraEntity = nullptr;
  cubeCamera = nullptr;
}

void CubeMap::createResources(unsigned, unsigned) {
  // Releasing first lets a second call replace the texture and camera. Without a host or device
  // the texture stays null, but the camera is still made.
  releaseResources();
  IRenderFrameHost* host = IRenderFrameHost::current();
  if (host && host->device() &&
      FAILED(host->device()->CreateCubeTexture(UINT(textureSize), 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                               D3DPOOL_DEFAULT, &cubeTexture)))
    cubeTexture = nullptr;
  cubeCameraEntity = new Entity();
  cubeCameraEntity->setTag("cube_map_camera");
  cubeCamera = new CameraComp();
  cubeCameraEntity->addComponent<CameraComp>(cubeCamera);
  clearFaces();
}

void CubeMap::create() { createResources(unsigned(Config::get().x_res), unsigned(Config::get().y_res)); }

void CubeMap::init() {
  create();
  owner = owner_;
  // The bounds use the owner's transform and the projection needs the camera from create, so both
  // come after it.
  updateBounds();
  updateProjection();
  CubeMapManager::get().add(this);
}

void CubeMap::setBox(const AABB& box) {
  influenceBox = box;
  // Without an owner, worldBox keeps its previous value.
  if (owner_) influenceBox.transform(getTransform()->getMatrix(), worldBox);
}

void CubeMap::setPosition(const Vector3& position) {
  if (owner_) owner_->setPosition(position);
}

Vector3 CubeMap::getCapturePosition() const {
  return owner_ ? owner_->getPosition() + offset : offset;
}

void CubeMap::hideInCapture(unsigned entityId) {
  // An id that is already hidden changes nothing. A new id restarts the full capture only if some
  // face was already captured, since a capture that has not started will hide it anyway.
  if (!hiddenSet.insert(entityId).second) return;
  const bool captured = !needsFullRender || nextFullFace > 0;
  if (!captured) return;
  needsFullRender = true;
  nextFullFace = 0;
  // Static cube maps are captured only in the manager's capture after a load.
  CubeMapManager::get().capturing = true;
}

void CubeMap::clearFaces() {
  IRenderFrameHost* host = IRenderFrameHost::current();
  if (!cubeTexture || !host || !host->device()) return;
  for (int f = 0; f < kFaces; ++f) host->device()->ColorFill(cubeTexture->surfaceAt(UINT(f), 0), nullptr, kClearColour);
}

void CubeMap::updateBounds() {
  AABB box;
  box.setCenterExtents(offset, Vector3(size, size, size));
  setBox(box);
}

void CubeMap::updateProjection() {
  if (!cubeCamera) return;
  // Converts degrees to radians: 90 gives about 1.5708.
  const float radians = fov * 0.017453292f;
  if (cameraType == 1)
    cubeCamera->setPerspective(radians, aspect, znear, zfar);
  else
    cubeCamera->setOrthographic(radians, orthoSize, znear, zfar);  // width from the angle, as the data expects
}

void CubeMap::orientCamera(int face) {
  const FaceAxes& a = kFaceAxes[face];
  const Vector3 p = getCapturePosition();
  // The x component is mirrored: cube faces are seen from inside.
  const Vector3 target(p.x - a.d[0], p.y + a.d[1], p.z + a.d[2]);
  cubeCamera->lookAt(p, target, Vector3(a.u[0], a.u[1], a.u[2]));
}

bool CubeMap::isFaceDue(int face, const CameraComp* view) const {
  if (facesOff[face]) return false;
  if (facesAlwaysOn[face]) return true;
  if (view == nullptr) return false;
  // Front of the cube camera turned to the face (the mirrored x of orientCamera).
  const FaceAxes& a = kFaceAxes[face];
  const Vector3 front(-a.d[0], a.d[1], a.d[2]);
  // Face 0's camera looks toward -x, so that face is due when the view faces +x (front.x > 0). The
  // off and always-on flags are checked first, and a null view makes only always-on faces due.
  return view->front.dot(-front) > 0.0f;
}

bool CubeMap::isInRange(const CameraComp* view) {
  if (view == nullptr) return false;
  // The cheap Manhattan test comes first: offsets of 10, 5 and 4 sum to 19, beyond the default 18,
  // so the frustum test is skipped.
  if (vec3ManhattanDistance(getCapturePosition(), view->getPosition()) > activationDistance) return false;
  updateBounds();
  return view->isVisible(worldBox);
}

void CubeMap::bindFace(int face) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  if (host && cubeTexture) host->device()->SetRenderTarget(0, cubeTexture->surfaceAt(UINT(face), 0));
}

void CubeMap::capture(int fullFaces) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  if (host == nullptr || cubeTexture == nullptr || cubeCamera == nullptr) return;
  Device* device = host->device();
  // The owner joins the hidden set on every capture; the set ignores repeats.
  if (owner_) hiddenSet.insert(owner_->getId());
  if (hideDuringCapture)
    for (unsigned id : hiddenSet) host->excludeEntity(id);

  Surface *savedDepth = nullptr, *savedTarget = nullptr;
  // Both getters add a reference, which is released at the end after the surfaces are set back.
  device->GetDepthStencilSurface(&savedDepth);
  device->GetRenderTarget(0, &savedTarget);
  if (Surface* depth = CubeMapManager::get().getDepthSurface()) device->SetDepthStencilSurface(depth);

  viewCamera = host->getCamera();
  const bool farProxy = host->isFarProxyEnabled(), skybox = host->isRenderSkybox();
  host->setFarProxyEnabled(false);
  host->setRenderSkybox(drawSkybox);
  host->setCamera(cubeCamera);
  DeferredRenderer& deferred = DeferredRenderer::get();
  // Incremental captures render without point lights.
  if (!needsFullRender) deferred.setPointLightsEnabled(false);
  deferred.selectGBufferSet(true);

  Config& cfg = Config::get();
  const int xres = cfg.x_res, yres = cfg.y_res;
  // The configured resolution is switched to the face size for the face loop and set back after
  // it.
  cfg.x_res = cfg.y_res = textureSize;
  const bool full = needsFullRender;
  // At least one face is drawn per call. With nextFullFace 4 and fullFaces 3, fullEnd is 6 and
  // faces 4 and 5 are drawn; with fullFaces 0, one face is drawn.
  const int fullEnd = std::min(kFaces, nextFullFace + std::max(fullFaces, 1));
  for (int face = 0; face < kFaces; ++face) {
    const bool due = full ? face >= nextFullFace && face < fullEnd : isFaceDue(face, viewCamera);
    if (!due) continue;
    currentFace = face;
    orientCamera(face);
    host->refreshCameraParams();
    if (full)
      renderFaceFull(face);
    else
      renderFaceIncremental(face);
  }
  if (full) nextFullFace = fullEnd;

  deferred.restoreDefaults();
  cfg.x_res = xres;
  cfg.y_res = yres;
  host->setCamera(viewCamera);
  host->refreshCameraParams();
  host->setFarProxyEnabled(farProxy);
  host->setRenderSkybox(skybox);
  device->SetRenderTarget(0, savedTarget);
  device->SetDepthStencilSurface(savedDepth);
  if (savedTarget) savedTarget->Release();
  if (savedDepth) savedDepth->Release();
  for (unsigned id : hiddenSet) host->includeEntity(id);
  // Once the last face is done, the map switches to incremental updates and the counter goes back
  // to 0.
  if (full && nextFullFace >= kFaces) {
    needsFullRender = false;
    nextFullFace = 0;
  }
}

void CubeMap::renderDebug() {
  IDebugDraw* draw = IDebugDraw::current();
  if (draw == nullptr || cubeCamera == nullptr) return;
  draw->drawDebugFrustum(*cubeCamera, 0xFF0F0F0F);
}

const CubeMap::KindHandles& CubeMap::kindHandles() {
  static KindHandles h;
  IRenderFrameHost* host = IRenderFrameHost::current();
  Effect* e = host ? host->effect() : nullptr;
  if (e == nullptr) {
    h = KindHandles();
    return h;
  }
  // Lookups are redone when the effect's serial changes, so a reloaded effect gets fresh handles.
  // With no effect, the cache goes back to its default value.
  if (h.serial != e->serial()) {
    h.serial = e->serial();
    h.textureMain = e->GetParameterByName(nullptr, "texture_main");
    h.textureAux = e->GetParameterByName(nullptr, "texture_aux");
    h.textureModels = e->GetParameterByName(nullptr, "texture_models");
    h.texturePlayer = e->GetParameterByName(nullptr, "texture_player");
    h.textureDiffuse = e->GetParameterByName(nullptr, "texture_diffuse");
    h.playerFade = e->GetParameterByName(nullptr, "player_fade");
    h.gameTime = e->GetParameterByName(nullptr, "game_time");
    h.techMergeSceneEntities = e->GetTechniqueByName("tech_merge_scene_entities_to_cube_map");
    h.techMergePoHun = e->GetTechniqueByName("tech_merge_po_hun_cubemap");
    h.techImage = e->GetTechniqueByName("tech_image2d");
  }
  return h;
}

void CubeMap::runOnFace(int face, D3DXHANDLE technique, int size) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  Effect* e = host ? host->effect() : nullptr;
  if (e == nullptr || technique == nullptr) return;
  // Pending parameter changes are committed before drawing. If SetTechnique fails, the face stays
  // bound but nothing is drawn.
  e->CommitChanges();
  bindFace(face);
  if (FAILED(e->SetTechnique(technique))) return;
  UINT passes = 0;
  e->Begin(&passes, 0);
  for (UINT p = 0; p < passes; ++p) {
    e->BeginPass(p);
    DeferredRenderer::drawFullScreenQuad(host->device(), float(size), float(size));
    e->EndPass();
  }
  e->End();
}

Entity* CubeMap::findPlayerChild(const char* name) {
  const EntityManager& em = EntityManager::get();
  const Entity* player = em.getPlayer();
  // With no player, the entity is looked up by name alone. With a player, only its direct children
  // match, and otherwise null is returned.
  if (player == nullptr) return em.getEntityByName(name);
  for (Entity* e : em.getEntities())
    if (e->getParentEntity() == player && e->getName() == name) return e;
  return nullptr;
}

DeferredTarget CubeMap::asTarget(const RenderTexture& rt) {
  DeferredTarget t;
  // Only the two pointers are copied.
  t.texture = rt.texture;
  t.surface = rt.surface;
  return t;
}
