#pragma once
// Draws one frame of the 3D world: the shadow atlas of the main shadow light,
// the deferred G-buffer and lighting into one of two screen targets, the
// forward list over it, then the finished target to the bound back buffer. Owns the render scenes
// the mesh components register in. One instance for the whole run; each scene
// unload resets it to a freshly constructed one.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/render/IRenderCallback.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/RenderScene.h"
#include "game/render/RenderTexture.h"
#include "platform/d3dx/d3dx_math.h"

class CameraComp;
class Device;
class Effect;
class Event;
class IShadowSplitSource;
class MeshRenderComp;
class RenderBackend;

class RenderManager : public IRenderFrameHost, public IRenderCallback {
 public:
  /// Width of the shadow atlas in pixels; the splits share it side by side.
  static constexpr int kShadowAtlasWidth = 4096;
  /// Height of the shadow atlas in pixels.
  static constexpr int kShadowAtlasHeight = 1024;
  /// At most this many splits fit the atlas (more would make columns under 1024 pixels).
  static constexpr int kMaxShadowSplits = 4;

  /// Registers a named script switch (the logic controller's registerParam).
  typedef void (*RegisterParam)(const std::string& name, bool* value);

  /// Runs the post-processing chain from the finished frame into the bound target.
  typedef void (*PostProcessPass)(RenderTexture& finished);

  /// The single instance.
  static RenderManager& get();
  /// Installs the post-processing chain the frame ends with (null: the finished frame is copied).
  static void setPostProcessPass(PostProcessPass pass);
  /// Installs what draws the ambient occlusion after the G-buffer pass (null: none is drawn).
  static void setAmbientOcclusionPass(void (*pass)());
  /// Installs where init registers its script switches (null: not registered).
  static void setParamRegistrar(RegisterParam registrar);
  /// A drawing step of the forward stage: particles and trails, blended over the picture with
  /// the depth the G-buffer pass left bound. The HDR stage of post-processing draws them into
  /// its picture after the shadows, occlusion and fog are laid over it, so none of those lands
  /// on them; the phase says where among its passes.
  typedef void (*ForwardStep)();
  enum ForwardPhase {
    kForwardBeforeDepthOfField,  ///< blurred with the picture behind
    kForwardAfterDepthOfField,   ///< drawn sharp over the blurred picture
    kForwardLast,                ///< after those (trails)
    kForwardPhases
  };
  /// Adds the step once to its phase; steps run in the order added and survive the manager's rebuild.
  static void addForwardStep(ForwardPhase phase, ForwardStep step);
  /// Runs the steps of one phase into the bound target.
  static void drawForwardSteps(ForwardPhase phase);
  /// Runs every phase's steps in order: into the lit frame when no post-processing will.
  static void drawAllForwardSteps();
  /// A step that hands the shared effect the frame's effect values before anything is drawn
  /// (the render-effect facade's); one at a time, null for none; survives the manager's rebuild.
  typedef void (*EffectParamsStep)();
  static void setEffectParamsStep(EffectParamsStep step);
  /// Resets the instance and replaces it with a freshly constructed one; returns it.
  static RenderManager& resetRenderManager();

  RenderManager() = default;
  RenderManager(const RenderManager&) = delete;
  RenderManager& operator=(const RenderManager&) = delete;
  /// Unsubscribes and stops being the installed frame host.
  ~RenderManager() override;

  /// Scene boot: aux camera when none is set, one render scene, subscription to "scene_loaded".
  void init();
  /// Per-frame update (re-sorts nothing by itself).
  void update() {}
  /// Draws the frame: shadow pass, deferred lighting and forward list into the frame target,
  /// swap, then the finished target through the post-processing chain to the bound target
  /// (copied with "tech_image2d" when the chain is off or not installed).
  void render();
  /// Scene unload: forgets entities and targets.
  void reset();

  /// Stores the camera the frame is drawn from.
  void setCamera(CameraComp* camera) override { camera_ = camera; }
  /// The camera the frame is drawn from.
  CameraComp* getCamera() override { return camera_; }
  /// The camera the frame is drawn from.
  CameraComp* getActiveCamera() const { return camera_; }
  /// The camera init made when none was set, or null.
  CameraComp* getAuxCamera() const { return auxCamera_; }
  /// Index of the target written by the next frame (0 or 1); the other holds the finished frame.
  int getFrameTarget() const { return frameTarget_; }
  /// Index of the target that holds the last finished frame.
  int getFinishedTarget() const { return 1 - frameTarget_; }
  /// The screen target the next frame writes (empty before init or without a device).
  RenderTexture& getFrameTargetTexture() { return frameTarget_ == 0 ? screenTargetA_ : screenTargetB_; }
  /// The screen target holding the last finished frame.
  RenderTexture& getFinishedTargetTexture() { return frameTarget_ == 0 ? screenTargetB_ : screenTargetA_; }
  /// The previous forward frame ("texture_forward_frame_prev"), or null.
  BaseTexture* getPreviousForwardFrame() override;
  /// The shadow atlas the shadow pass draws into, or null before the first shadow pass.
  BaseTexture* getShadowAtlas() override;

  /// Whether far static items use the proxy technique.
  bool getFarProxyEnabled() const { return farProxyEnabled_; }
  /// Sets the far-proxy switch of every render scene.
  void setFarProxyEnabled(bool enabled) override;
  /// Whether the stage-1 list draws its skybox.
  bool getRenderSkybox() const { return renderSkybox_; }
  /// Sets whether the stage-1 list draws its skybox.
  void setRenderSkybox(bool enabled) override { renderSkybox_ = enabled; }
  /// Which items the stage passes draw: 0 static, 1 skinned, 2 both.
  void setGBufferFilter(int mode) override { gBufferFilter_ = mode; }
  /// The stage passes' filter.
  int getGBufferFilter() const { return gBufferFilter_; }
  /// Keeps the entity's items out of the stage passes.
  void excludeEntity(int id) { excluded_[id] = 1; }
  /// Lets the entity's items back in; false when it was not excluded.
  bool includeEntity(int id) { return excluded_.erase(id) > 0; }
  /// Whether the entity is excluded.
  bool isExcluded(int id) const { return !excluded_.empty() && excluded_.count(id) > 0; }
  /// Restricts the stage passes to one entity.
  void setOnlyEntity(int id) { onlyEntity_ = id; }
  /// Lifts the restriction.
  void clearOnlyEntity() override { onlyEntity_ = -1; }
  /// True when no restriction is set or the id is the only entity.
  bool passesOnlyEntity(int id) const { return onlyEntity_ < 0 || id == onlyEntity_; }

  /// Adds the component to the render scene at the index (one scene is made when none exists).
  void addComponent(MeshRenderComp* comp, int sceneIndex);
  /// Removes the component from the scene its owner was added to; nothing for an unknown owner.
  void removeComponent(MeshRenderComp* comp);
  /// Sorts the static items of every scene.
  void sortStaticItems();
  /// Sorts the skinned items of every scene.
  void sortSkinnedItems();
  /// Re-reads item techniques in every scene (after a component's technique changed).
  void refreshItemTechniques();
  /// Draws stage 1 of every scene.
  void drawGBufferStage1() override;
  /// Draws the five layers of every scene.
  void drawGBufferStageLayers();
  /// Draws layer i of every scene.
  void drawGBufferStageLayer(int i);
  /// Registered components of layer i over every scene.
  int countStageLayer(int i) const;
  /// Draws every scene's gathered rigid casters.
  void drawRigidCasters();
  /// Draws every scene's gathered skinned casters.
  void drawSkinnedCasters();
  /// Level loaded: every scene makes its items, sorts them and builds its indexes.
  void onSceneLoaded(Event& event);
  /// Sets "world_view" = world * the camera's view.
  void onSetWorld(const D3DXMATRIX& world) override;

  // ---- the frame host the deferred renderer, lights and cube maps see
  /// Gives the frame its device and shared effect (the application's graphics start-up).
  void setGraphics(Device* device, Effect* effect) { device_ = device, effect_ = effect; }
  /// The graphics device, or null before setGraphics.
  Device* device() override { return device_; }
  /// The shared effect, or null before setGraphics.
  Effect* effect() override { return effect_; }
  /// Sends the current camera's globals.
  void refreshCameraParams() override { setCameraShaderParams(); }
  /// Runs the installed ambient-occlusion pass.
  void generateAmbientOcclusion() override;
  /// Draws layer i of every scene.
  void drawGBufferLayer(int layer) override { drawGBufferStageLayer(layer); }
  /// Registered components of layer i over every scene.
  int countLayer(int layer) override { return countStageLayer(layer); }
  /// The box around the items layer i found visible when last drawn, over every scene.
  bool drawnLayerBounds(int layer, AABB& box) override;
  /// The box of each item layer i found visible when last drawn, over every scene.
  bool visitDrawnLayerBoxes(int layer, LayerBoxVisitor visit, void* user) override;
  /// Keeps the entity out of the stage passes.
  void excludeEntity(unsigned id) override { excludeEntity(static_cast<int>(id)); }
  /// Lets the entity back in.
  void includeEntity(unsigned id) override { includeEntity(static_cast<int>(id)); }
  /// Restricts the stage passes to the entity.
  void setOnlyEntity(unsigned id) override { setOnlyEntity(static_cast<int>(id)); }
  /// Whether far items use the proxy technique.
  bool isFarProxyEnabled() const override { return farProxyEnabled_; }
  /// Whether the stage-1 list draws its skybox.
  bool isRenderSkybox() const override { return renderSkybox_; }

  /// Where the shadow pass finds the split cameras (null: no shadow pass).
  void setShadowSource(IShadowSplitSource* source) { shadowSource_ = source; }
  /// Column of split s of n in the atlas: x and width in pixels (n clamped to 1..kMaxShadowSplits).
  static void shadowSplitColumn(int s, int n, int& x, int& width);
  /// Runs the shadow pass into the atlas; skipped without a source or splits.
  void renderShadows();
  /// Sends the camera globals ("game_time", "camera_pos", "camera_zfar", "view", "view_proj") and commits.
  void setCameraShaderParams();
  /// The render scenes.
  const std::vector<std::unique_ptr<RenderScene>>& getScenes() const { return scenes_; }
  bool renderAABB = false;        ///< Script switch "renderAABB"; the frame does not read it.
  bool renderNormals = false;     ///< Script switch "renderNormals"; the frame does not read it.
  bool renderDeferred = false;    ///< Script switch "renderDeferred"; the frame does not read it.
  bool enablePostProcess = true;  ///< Script switch "enablePostProcess": post-processing chain, else a plain copy.

  /// Whether init has run since the last reset.
  bool isInitialised() const { return initialised_; }

 private:
  void runTechnique(const char* technique, void (RenderManager::*draw)());
  void createTargets();
  void releaseTargets();
  void drawForward(bool withForwardSteps);

  bool initialised_ = false;
  CameraComp* camera_ = nullptr;
  CameraComp* auxCamera_ = nullptr;
  bool farProxyEnabled_ = true;
  bool renderSkybox_ = true;
  int frameTarget_ = 0;
  RenderTexture screenTargetA_, screenTargetB_, previousForwardFrame_;
  std::map<int, int> excluded_;
  int onlyEntity_ = -1;
  int gBufferFilter_ = 2;
  std::map<int, int> sceneIndexByEntity_;
  std::vector<std::unique_ptr<RenderScene>> scenes_;
  IShadowSplitSource* shadowSource_ = nullptr;
  Device* device_ = nullptr;
  Effect* effect_ = nullptr;
  bool subscribed_ = false;
  bool drawAllNextFrame_ = false;  // the first frame after a load draws every item (RenderList::setDrawAll)
};
