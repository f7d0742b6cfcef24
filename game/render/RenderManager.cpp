/*
 * Runs the frame for the render side: a lazily created singleton owns the render scenes, the
 * camera, the screen targets and the hooks that other systems plug in through static setters. init
 * installs the frame host, the render camera, the cube-map loader and the scene-loaded listener,
 * and creates the targets, the shadow atlas and one scene. Components are routed to scenes by
 * index, and each owner's scene is remembered so that removal finds the right one. render draws
 * the shadow splits into the atlas, updates the cube maps, lights the G-buffer into the current
 * frame target, draws the forward lists over it, then flips the targets and post-processes or
 * copies the finished one.
 */
#include "game/render/RenderManager.h"

#include <algorithm>
#include <fstream>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/CubeTextureCache.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventListener.h"
#include "game/core/EventNames.h"
#include "game/core/services/RenderCamera.h"
#include "game/core/GameTimer.h"
#include "game/core/Profiler.h"
#include "game/render/CubeMapManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/IShadowSplitSource.h"
#include "game/render/MeshElementBuilder.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderUtils.h"
#include "platform/d3d9/TextureLoader.h"

namespace {
// Created on first access by instanceSlot and replaced by resetRenderManager.
RenderManager* g_instance = nullptr;
// Both hooks are optional, and the code skips each one while it is null.
RenderManager::RegisterParam g_registrar = nullptr;
RenderManager::PostProcessPass g_postProcess = nullptr;

RenderManager& instanceSlot() {
  if (g_instance == nullptr) g_instance = new RenderManager;
  return *g_instance;
}
}  // namespace

RenderManager& RenderManager::get() { return instanceSlot(); }

void RenderManager::setParamRegistrar(RegisterParam registrar) { g_registrar = registrar; }

void RenderManager::setPostProcessPass(PostProcessPass pass) { g_postProcess = pass; }

namespace {
void (*g_ambientOcclusion)() = nullptr;
}  // namespace

void RenderManager::setAmbientOcclusionPass(void (*pass)()) { g_ambientOcclusion = pass; }

void RenderManager::generateAmbientOcclusion() {
  if (g_ambientOcclusion != nullptr) g_ambientOcclusion();
}

namespace {
std::vector<RenderManager::ForwardStep>& forwardSteps(RenderManager::ForwardPhase phase) {
  // One step vector per phase, shared by every manager, so registered steps survive
  // resetRenderManager.
  static std::vector<RenderManager::ForwardStep> steps[RenderManager::kForwardPhases];
  return steps[phase];
}
RenderManager::EffectParamsStep g_effectParamsStep = nullptr;
}  // namespace

void RenderManager::setEffectParamsStep(EffectParamsStep step) { g_effectParamsStep = step; }

void RenderManager::addForwardStep(ForwardPhase phase, ForwardStep step) {
  // An out-of-range phase is ignored.
  if (phase < 0 || phase >= kForwardPhases) return;
  std::vector<ForwardStep>& steps = forwardSteps(phase);
  // Null and already registered steps are ignored; registration order is the draw order within a
  // phase.
  if (step != nullptr && std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
}

void RenderManager::drawForwardSteps(ForwardPhase phase) {
  if (phase < 0 || phase >= kForwardPhases) return;
  for (ForwardStep step : forwardSteps(phase)) step();
}

void RenderManager::drawAllForwardSteps() {
  // Phases are drawn in numeric order.
  for (int phase = 0; phase < kForwardPhases; ++phase) drawForwardSteps(ForwardPhase(phase));
}

RenderManager& RenderManager::resetRenderManager() {
  RenderManager* old = g_instance;
  g_instance = new RenderManager;
  if (old != nullptr) {
    // The old manager is reset before deletion so its scenes forget their entities and its targets
    // and shadow atlas are released.
    old->reset();
    // The graphics and the shadow source belong to the run, not to the scene.
    g_instance->setGraphics(old->device_, old->effect_);
    g_instance->setShadowSource(old->shadowSource_);
  }
  // Deleting the old manager unsubscribes its listener and uninstalls it as frame host if it was
  // still installed.
  delete old;
  return *g_instance;
}

RenderManager::~RenderManager() {
  // The key must be the same listenerKey(this) that init subscribed with.
  if (subscribed_) EventDispatcher::get().unsubscribe(EventNames::SCENE_LOADED, listenerKey(this));
  if (IRenderFrameHost::current() == this) IRenderFrameHost::install(nullptr);
}

void RenderManager::init() {
  // Repeated calls do nothing until reset clears the flag.
  if (initialised_) return;
  // Scene builders read mesh and material elements through the render side from now on.
  MeshElementBuilder::install();
  IRenderFrameHost::install(this);
  // The shadow splits fit themselves around the camera the frame is drawn from.
  RenderCamera::install([] { return RenderManager::get().getCamera(); });
  // Cube maps capture with the live device only (the manager is also booted without graphics).
  if (d3dDevice != nullptr) {
    CubeMapManager::get().init();
    // Materials' and the sky's cube textures load from DDS cube maps; a missing file is no
    // texture and no word (most names are looked for under several extensions).
    CubeTextureCache::get().setLoader([](const std::string& path, std::string* why) -> BaseTexture* {
      // A missing file returns null without filling why, so absent extensions cost no message.
      if (!std::ifstream(path, std::ios::binary).is_open()) return nullptr;
      return TextureLoader::loadCubeTexture(d3dDevice, path, why);
    });
  }
  // Subscribes at most once per manager, even across reset and init cycles.
  if (!subscribed_) {
    EventDispatcher::get().subscribe(EventNames::SCENE_LOADED, [this](Event& e) { onSceneLoaded(e); },
                                     listenerKey(this));
    subscribed_ = true;
  }
  // A registrar set before init exposes these four switches; one set later never sees them.
  if (g_registrar != nullptr) {
    g_registrar("renderAABB", &renderAABB);
    g_registrar("renderNormals", &renderNormals);
    g_registrar("renderDeferred", &renderDeferred);
    g_registrar("enablePostProcess", &enablePostProcess);
  }
  // The auxiliary camera entity is made only once, when no camera has been set, and is handed to
  // the entity manager.
  if (camera_ == nullptr) {
    Entity* e = new Entity;
    CameraComp* camera = new CameraComp;
    e->addComponent(camera);
    e->setName("camera_aux");
    EntityManager::get().addEntity(e);
    e->init();
    camera_ = auxCamera_ = camera;
  }
  // Without a device or a positive resolution no targets are made, and render takes the direct
  // path.
  createTargets();
  RenderBackend::current().createShadowAtlas();
  frameTarget_ = 0;
  // The scene list is rebuilt as one empty scene, so components must be added after init.
  scenes_.clear();
  scenes_.emplace_back(new RenderScene);
  scenes_.back()->setFarProxyEnabled(farProxyEnabled_);
  initialised_ = true;
}

void RenderManager::reset() {
  // Reset keeps the scenes but makes them forget their entities.
  for (auto& s : scenes_) s->forgetEntities();
  releaseTargets();
  RenderBackend::current().releaseShadowAtlas();
  frameTarget_ = 0;
  initialised_ = false;
}

void RenderManager::setFarProxyEnabled(bool enabled) {
  farProxyEnabled_ = enabled;
  for (auto& s : scenes_) s->setFarProxyEnabled(enabled);
}

void RenderManager::addComponent(MeshRenderComp* comp, int sceneIndex) {
  // Components without an owner and negative indices are ignored; the first add creates scene 0
  // when there are no scenes yet.
  if (comp->getOwner() == nullptr || sceneIndex < 0) return;
  if (scenes_.empty()) {
    scenes_.emplace_back(new RenderScene);
    scenes_.back()->setFarProxyEnabled(farProxyEnabled_);
  }
  // An index past the last scene is ignored and records no mapping.
  if (sceneIndex >= static_cast<int>(scenes_.size())) return;
  scenes_[static_cast<size_t>(sceneIndex)]->addComponent(comp);
  // One scene per owner: adding another component of the same owner to a different scene
  // overwrites the mapping.
  sceneIndexByEntity_[static_cast<int>(comp->getOwnerId())] = sceneIndex;
}

void RenderManager::removeComponent(MeshRenderComp* comp) {
  if (comp->getOwner() == nullptr) return;
  // The mapping is looked up by owner id and never erased here, so removal goes to the scene the
  // owner was last added to.
  auto it = sceneIndexByEntity_.find(static_cast<int>(comp->getOwnerId()));
  if (it == sceneIndexByEntity_.end() || it->second >= static_cast<int>(scenes_.size())) return;
  scenes_[static_cast<size_t>(it->second)]->removeComponent(comp);
}

void RenderManager::sortStaticItems() {
  for (auto& s : scenes_) s->sortStaticItems();
}
void RenderManager::sortSkinnedItems() {
  for (auto& s : scenes_) s->sortSkinnedItems();
}
void RenderManager::refreshItemTechniques() {
  for (auto& s : scenes_) s->refreshItemTechniques();
}

void RenderManager::drawGBufferStage1() {
  for (auto& s : scenes_) s->drawStage1(camera_, gBufferFilter_, RenderBackend::current());
}

void RenderManager::drawGBufferStageLayers() {
  for (int i = 0; i < RenderScene::kLayerCount; ++i) drawGBufferStageLayer(i);
}

void RenderManager::drawGBufferStageLayer(int i) {
  if (i < 0 || i >= RenderScene::kLayerCount) return;
  for (auto& s : scenes_) s->drawLayer(i, camera_, gBufferFilter_, RenderBackend::current());
}

bool RenderManager::drawnLayerBounds(int i, AABB& box) {
  box = AABB();
  if (i < 0 || i >= RenderScene::kLayerCount) return false;
  bool any = false;
  // The scene is called before the or, so every scene adds its boxes and short-circuiting cannot
  // skip any.
  for (const auto& s : scenes_) any = s->addDrawnLayerBounds(i, gBufferFilter_, box) || any;
  return any;
}

bool RenderManager::visitDrawnLayerBoxes(int i, LayerBoxVisitor visit, void* user) {
  if (i < 0 || i >= RenderScene::kLayerCount) return false;
  bool any = false;
  // Same order as above, so every scene visits its boxes.
  for (const auto& s : scenes_) any = s->visitDrawnLayerBoxes(i, gBufferFilter_, visit, user) || any;
  return any;
}

int RenderManager::countStageLayer(int i) const {
  if (i < 0 || i >= RenderScene::kLayerCount) return 0;
  int n = 0;
  for (const auto& s : scenes_) n += s->countLayer(i);
  return n;
}

void RenderManager::drawRigidCasters() {
  for (auto& s : scenes_) s->drawRigidCasters();
}
void RenderManager::drawSkinnedCasters() {
  for (auto& s : scenes_) s->drawSkinnedCasters();
}

void RenderManager::onSceneLoaded(Event&) {
  // Items and culling indices are built once the scene has loaded, and the next frame draws every
  // item.
  for (auto& s : scenes_) s->finalise();
  drawAllNextFrame_ = true;
}

void RenderManager::onSetWorld(const D3DXMATRIX& world) {
  if (camera_ == nullptr) return;
  D3DXMATRIX worldView;
  // D3DX matrices multiply row vectors, so world_view is world times view.
  D3DXMatrixMultiply(&worldView, &world, &camera_->view);
  RenderBackend::current().setMatrix("world_view", worldView);
}

void RenderManager::setCameraShaderParams() {
  RenderBackend& fx = RenderBackend::current();
  fx.setFloat("game_time", GameTimer::get().getTime());
  if (camera_ != nullptr) {
    // The view's own eye: lighting, fog and the sky from where the picture is drawn.
    const Vector3 p = camera_->getEye();
    const float pos[3] = {p.x, p.y, p.z};
    fx.setFloatArray("camera_pos", pos, 3);
    fx.setFloat("camera_zfar", camera_->zfar);
    fx.setMatrix("view", camera_->view);
    fx.setMatrix("view_proj", camera_->viewProjection);
  }
  fx.commit();
}

void RenderManager::shadowSplitColumn(int s, int n, int& x, int& width) {
  // n is clamped to at least 1 to avoid dividing by zero; with atlas width W and n = 4, split 2
  // covers x = 2 * (W / 4) with width W / 4, and integer division leaves any remainder unused.
  n = std::clamp(n, 1, kMaxShadowSplits);
  width = kShadowAtlasWidth / n;
  x = s * width;
}

void RenderManager::runTechnique(const char* technique, void (RenderManager::*draw)()) {
  RenderBackend& fx = RenderBackend::current();
  fx.setTechnique(technique);
  const int passes = fx.beginTechnique();
  for (int p = 0; p < passes; ++p) {
    fx.beginPass(p);
    (this->*draw)();
    fx.endPass();
  }
  fx.endTechnique();
}

void RenderManager::renderShadows() {
  if (shadowSource_ == nullptr) return;
  // A light without splits (or a count read wrongly from data) must not divide by zero.
  const int n = std::min(shadowSource_->getShadowSplitCount(), kMaxShadowSplits);
  if (n <= 0) return;
  RenderBackend& fx = RenderBackend::current();
  fx.beginShadowAtlas();
  fx.setFloat("nsplits", static_cast<float>(n));
  CameraComp* const saved = camera_;
  // Splits are drawn from last to first; a null split camera is skipped, so its column is neither
  // cleared nor drawn.
  for (int s = n - 1; s >= 0; --s) {
    CameraComp* split = shadowSource_->getShadowSplitCamera(s);
    if (split == nullptr) continue;
    // camera_ is swapped so that caster gathering and onSetWorld use the split's view, and it is
    // restored after the loop.
    camera_ = split;
    fx.setMatrix("view_proj", split->viewProjection);
    int x = 0, w = 0;
    shadowSplitColumn(s, n, x, w);
    fx.setViewport(x, 0, w, kShadowAtlasHeight);
    fx.clearDepth();
    for (auto& sc : scenes_) sc->gatherShadowCasters(split);
    runTechnique("tech_shadow_gen", &RenderManager::drawRigidCasters);
    runTechnique("tech_shadow_gen_skin", &RenderManager::drawSkinnedCasters);
  }
  camera_ = saved;
  fx.endShadowAtlas();
  const Config& cfg = Config::get();
  // The full-screen viewport is restored only when the configured resolution is positive.
  if (cfg.x_res > 0 && cfg.y_res > 0) fx.setViewport(0, 0, cfg.x_res, cfg.y_res);
}

void RenderManager::createTargets() {
  const Config& cfg = Config::get();
  if (d3dDevice == nullptr || cfg.x_res <= 0 || cfg.y_res <= 0) return;
  // Existing targets are released first, so calling again replaces them.
  releaseTargets();
  // A failed target stays empty; the frame then lights straight into the bound target.
  previousForwardFrame_.create(cfg.x_res, cfg.y_res, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  DeferredRenderer::get().init(unsigned(cfg.x_res), unsigned(cfg.y_res));
  screenTargetA_.create(cfg.x_res, cfg.y_res, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  screenTargetB_.create(cfg.x_res, cfg.y_res, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  previousForwardFrame_.clear();
  screenTargetA_.clear();
  screenTargetB_.clear();
}

void RenderManager::releaseTargets() {
  DeferredRenderer::get().release();
  screenTargetA_.release();
  screenTargetB_.release();
  previousForwardFrame_.release();
}

BaseTexture* RenderManager::getPreviousForwardFrame() { return previousForwardFrame_.getTexture(); }

BaseTexture* RenderManager::getShadowAtlas() { return RenderBackend::current().shadowAtlasTexture(); }

void RenderManager::drawForward(bool withForwardSteps) {
  RenderBackend& fx = RenderBackend::current();
  for (auto& s : scenes_) {
    RenderList& forward = s->getStage0();
    forward.prepare(camera_);
    forward.drawStatic(fx);
    forward.drawSkinned(fx);
  }
  // The forward steps are left out when post-processing draws them into its own picture.
  if (withForwardSteps) drawAllForwardSteps();
}

void RenderManager::render() {
  // Profile entries are looked up once and kept in function statics.
  static Profile* const shadows = Profiler::get().getEntry("render: shadows");
  static Profile* const cubeMaps = Profiler::get().getEntry("render: cube maps");
  static Profile* const deferred = Profiler::get().getEntry("render: deferred");
  static Profile* const forward = Profiler::get().getEntry("render: forward");
  static Profile* const post = Profiler::get().getEntry("render: post-process");
  // The callback is set for this frame and cleared at its end.
  currentRenderCallback = this;
  // Draw-all is one-shot: it is read and cleared here, applied to every list for this frame, and
  // switched off after the frame.
  const bool drawAll = drawAllNextFrame_;
  drawAllNextFrame_ = false;
  RenderList::setDrawAll(drawAll);
  // Camera parameters are set three times: before the shadows, again because the split pass
  // overwrites view_proj, and again after the cube maps, which use their own cameras.
  setCameraShaderParams();
  {
    const ProfileScope timed(shadows);
    renderShadows();
  }
  setCameraShaderParams();
  // Skybox parameters, then the cube maps due this frame (they set their own cameras).
  // The game timer's frame count: the reflections fade in with the level's first frames.
  if (d3dDevice != nullptr) {
    const ProfileScope timed(cubeMaps);
    CubeMapManager::get().update(GameTimer::get().frameCount);
  }
  // The effect-parameter hook runs after the cube maps, and the camera parameters are set again
  // after it.
  if (g_effectParamsStep != nullptr) g_effectParamsStep();
  setCameraShaderParams();
  RenderTexture& frame = getFrameTargetTexture();
  // The post-processing draws the particles and trails into its own picture; without it they
  // go over the lit frame.
  const bool postProcess = enablePostProcess && g_postProcess != nullptr && frame.surface != nullptr;
  if (frame.surface == nullptr) {
    // No screen targets (no device at init, or creation failed): light straight into the bound target.
    {
      const ProfileScope timed(deferred);
      DeferredRenderer::get().render(2, nullptr);
    }
    const ProfileScope timed(forward);
    drawForward(!postProcess);
  } else {
    const DeferredTarget target{frame.texture, frame.surface};
    {
      const ProfileScope timed(deferred);
      DeferredRenderer::get().render(2, &target);
    }
    // The forward list blends over the lit image and tests against the depth the G-buffer
    // pass left in the bound depth buffer (the screen targets have none of their own).
    const ProfileScope timed(forward);
    frame.begin();
    drawForward(!postProcess);
    frame.end();
  }
  // The target index flips between 0 and 1 after each frame.
  frameTarget_ = 1 - frameTarget_;
  RenderTexture& finished = getFinishedTargetTexture();
  // Without screen targets there is no finished texture, and the picture already sits in the bound
  // target.
  if (finished.texture != nullptr) {
    const ProfileScope timed(post);
    if (enablePostProcess && g_postProcess != nullptr)
      g_postProcess(finished);
    else
      drawTextureFullScreen(finished.texture, "tech_image2d");
  }
  // Cleared so that lists prepared outside render do not draw everything.
  RenderList::setDrawAll(false);
  currentRenderCallback = nullptr;
}
