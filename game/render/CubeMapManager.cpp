/*
 * Keeps the level's cube maps in one list, and update walks that list once a frame. During a
 * forced capture, each map still capturing gets one face a frame. Otherwise, only dynamic, active
 * maps in range of the host's camera are re-captured. loadScene, run by the scene-loaded event,
 * has the file handler build cube maps on new entities that adopt takes ownership of. clear drops
 * the list, those entities, the shared depth surface and the figure target. Lookups by name or by
 * nearest position walk the same list.
 */
#include "game/render/CubeMapManager.h"

#include <algorithm>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/SceneManager.h"
#include "game/render/BasicPlayerCubeMap.h"
#include "game/render/CubeMap.h"
#include "game/render/CubemapsFileHandler.h"
#include "game/render/ICubeMapManagerCallback.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/PlayerMutationCubeMap.h"
#include "game/render/ReflectedEntityCubeMap.h"
#include "game/render/SceneCubeMap.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/Effect.h"

CubeMapManager& CubeMapManager::get() {
  static CubeMapManager manager;
  return manager;
}

CubeMapManager::CubeMapManager() {
  cubeMaps_.reserve(32);
  subscribeSceneLoaded();
}

void CubeMapManager::subscribeSceneLoaded() {
  // A level unload clears the global dispatcher, so the subscription is renewed
  // at every boot; the key makes a second subscription a no-op.
  EventDispatcher::get().subscribe(
      EventNames::SCENE_LOADED, [this](Event&) { loadScene(SceneManager::get().getCurrentSceneName()); },
      listenerKey(this));
}

// Unknown codes give null, so callers must check. The file handler rejects codes outside 0 to 3
// before it calls here.
CubeMap* CubeMapManager::createCubeMap(int type) {
  switch (type) {
    case 0:
      return new SceneCubeMap();
    case 1:
      return new BasicPlayerCubeMap();
    case 2:
      return new PlayerMutationCubeMap();
    case 3:
      return new ReflectedEntityCubeMap();
    default:
      return nullptr;
  }
}

void CubeMapManager::init() {
  subscribeSceneLoaded();
  forceFull = true;
  capturing = false;
  enabled = true;
  callback_ = nullptr;
  IRenderFrameHost* host = IRenderFrameHost::current();
  // The surface is made only when missing, so repeated boots share one; 768 is the default
  // textureSize. When creation fails the pointer is put back to null, and getDepthSurface then
  // returns null.
  if (depth_ == nullptr && host && host->device() &&
      FAILED(host->device()->CreateDepthStencilSurface(768, 768, D3DFMT_D24S8, 0, 0, TRUE, &depth_)))
    depth_ = nullptr;
}

void CubeMapManager::setSkyboxParams(int frameCount) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  Effect* e = host ? host->effect() : nullptr;
  if (e == nullptr) return;
  // Handles are cached in statics and fetched again only when the effect's serial changes, meaning
  // it was rebuilt.
  static uint64_t serial = 0;
  static D3DXHANDLE reflectance, sky, sky2, fade;
  if (serial != e->serial()) {
    serial = e->serial();
    reflectance = e->GetParameterByName(nullptr, "main_reflectance_factor");
    sky = e->GetParameterByName(nullptr, "texture_diffuse_skybox");
    sky2 = e->GetParameterByName(nullptr, "texture_diffuse_skybox_2");
    fade = e->GetParameterByName(nullptr, "skyboxFadeFactor");
  }
  // The first frames reflect nothing: the cube maps are still being captured.
  if (reflectance) e->SetFloat(reflectance, frameCount < 11 ? 0.0f : 1.0f);
  if (sky) e->SetTexture(sky, skybox_);
  if (sky2) e->SetTexture(sky2, skybox2_);
  if (fade) e->SetFloat(fade, skyboxFade_);
}

void CubeMapManager::update(int frameCount) {
  if (!enabled) return;
  setSkyboxParams(frameCount);
  if (callback_) callback_->beforeUpdate();
  IRenderFrameHost* host = IRenderFrameHost::current();
  CameraComp* view = host ? host->getCamera() : nullptr;
  // The capture after a load takes one face of each map a frame (six frames, while the
  // reflections are still off), so the level's first frame does not wait for every face.
  if (forceFull) capturing = true;
  // capturing stays set only while some map has faces left. A six-face full render taken with
  // capture(1) therefore keeps it set for six frames.
  bool stillCapturing = false;
  for (size_t i = 0; i < cubeMaps_.size(); ++i) {
    CubeMap* cm = cubeMaps_[i];
    // A map in the forced capture is not also given a dynamic update in the same frame.
    if (capturing && cm->isCapturing()) {
      cm->capture(1);
      stillCapturing = stillCapturing || cm->isCapturing();
    } else if (cm->dynamic && cm->isActive() && cm->isInRange(view)) {
      cm->update();
    }
  }
  if (callback_) callback_->afterUpdate();
  // forceFull is one-shot. From here on only the per-map isCapturing state keeps the capture
  // going.
  forceFull = false;
  capturing = stillCapturing;
}

void CubeMapManager::clear() {
  if (callback_) callback_->reset();
  callback_ = nullptr;
  // The list is emptied before the owned entities are deleted, so no listed pointer outlives its
  // cube map.
  cubeMaps_.clear();
  owned_.clear();  // cube maps read from the file die with their entities
  cubeMaps_.clear();
  if (depth_) depth_->Release();
  depth_ = nullptr;
  figure_.release();
}

RenderTexture& CubeMapManager::figureTarget(int size) {
  // Only the width is compared because the target is always square. A call with 512 after 768
  // releases the target and makes a 512 one.
  if (figure_.texture == nullptr || figure_.width != size) {
    figure_.release();
    figure_.create(size, size, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  }
  return figure_;
}

void CubeMapManager::add(CubeMap* cm) {
  // Without an owner the cube map cannot be keyed, so it is not listed.
  if (cm == nullptr || cm->getOwner() == nullptr) return;
  for (CubeMap* other : cubeMaps_)
    if (other->getOwner() && other->getOwner()->getName() == cm->getOwner()->getName()) return;
  // Faces are filled with kClearColour before listing, so nothing undefined is sampled before the
  // first capture.
  cm->clearFaces();
  cubeMaps_.push_back(cm);
}

void CubeMapManager::remove(const CubeMap* cm) {
  cubeMaps_.erase(std::remove(cubeMaps_.begin(), cubeMaps_.end(), cm), cubeMaps_.end());
}

void CubeMapManager::adopt(Entity* entity) { owned_.emplace_back(entity); }

void CubeMapManager::getCubeMaps(std::vector<CubeMap*>& out) const {
  out.insert(out.end(), cubeMaps_.begin(), cubeMaps_.end());
}

void CubeMapManager::findCubeMapsByName(const std::string& text, std::vector<CubeMap*>& out, bool partial) const {
  for (CubeMap* cm : cubeMaps_) {
    if (cm->getOwner() == nullptr) continue;
    const std::string& name = cm->getOwner()->getName();
    if (name == text || (partial && name.find(text) != std::string::npos)) out.push_back(cm);
  }
}

CubeMap* CubeMapManager::findNearestCubeMap(const Vector3& position, float maxDistance, int type) const {
  CubeMap* best = nullptr;
  float bestDistance = 0.0f;
  for (CubeMap* cm : cubeMaps_) {
    // Any type of 0 or below matches every kind.
    if (type > 0 && cm->cubeMapType != type) continue;
    // Manhattan distance: from (0,0,0) to a capture point at (1,2,-3) it is 6, so a maxDistance of
    // 5 excludes it.
    const float d = vec3ManhattanDistance(position, cm->getCapturePosition());
    if (d > maxDistance) continue;
    // The strict comparison keeps the earlier-listed map on a tie.
    if (best == nullptr || d < bestDistance) best = cm, bestDistance = d;
  }
  return best;
}

BaseTexture* CubeMapManager::findNearestCubeTexture(const Vector3& position, float maxDistance, int type) const {
  const CubeMap* best = findNearestCubeMap(position, maxDistance, type);
  // Falls back to skybox_, which is null until setSkyboxTexture has been called.
  return best && best->getTexture() ? static_cast<BaseTexture*>(best->getTexture()) : skybox_;
}

bool CubeMapManager::loadScene(const std::string& sceneName) {
  fileName_ = "data/scenes/" + sceneName + "/cubemaps.xml";
  CubemapsFileHandler handler;
  // Only entities adopted by this load are notified, from index `before` on.
  const size_t before = owned_.size();
  const bool ok = handler.loadInto(fileName_, this);
  // The cube maps read from the file live outside the entity manager, so its "scene loaded"
  // never reaches them: they are told here, once the level's entities exist (a mirror's
  // cube map finds the holder of the reflection figures this way).
  for (size_t i = before; i < owned_.size(); ++i) owned_[i]->onSceneLoaded();
  return ok;
}

bool CubeMapManager::save(const std::string& path) {
  CubemapsFileHandler handler;
  handler.setTarget(this);
  // An empty path means fileName_, and with both empty nothing is written. The true result only
  // says a target existed, since the handler's save reports nothing.
  const std::string target = path.empty() ? fileName_ : path;
  if (target.empty()) return false;
  handler.save(target);
  return true;
}
