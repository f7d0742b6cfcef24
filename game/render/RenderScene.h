#pragma once
// The mesh components of the loaded level, one render list per stage (0, 1
// and the five transparent layers 2..6), and the level's dynamic shadow casters.
#include <map>

#include "game/render/RenderList.h"
#include "game/render/ShadowCasterSet.h"

class CameraComp;
class MeshRenderComp;
class RenderBackend;

class RenderScene {
 public:
  /// Number of transparent layer lists (stages 2..6).
  static constexpr int kLayerCount = 5;

  /// Empty lists; the stage-1 list draws vegetation instanced.
  RenderScene();
  RenderScene(const RenderScene&) = delete;
  RenderScene& operator=(const RenderScene&) = delete;

  /// Registers the component in the list of its stage and, for stages 1-3, as a shadow caster when it casts one.
  void addComponent(MeshRenderComp* comp);
  /// Unregisters the component from the map, the casters and its stage's list.
  void removeComponent(MeshRenderComp* comp);
  /// Finalises stage 1, the layers and stage 0, then builds the casters' index.
  void finalise();
  /// Empties the entity map.
  void forgetEntities() { componentsByEntity_.clear(); }
  /// Sets the far-proxy switch of every list.
  void setFarProxyEnabled(bool enabled);
  /// Gathers the shadow casters the camera sees.
  void gatherShadowCasters(const CameraComp* camera) { casters_.gatherShadowCasters(camera); }
  /// Draws the gathered rigid casters.
  void drawRigidCasters() { casters_.drawRigidCasters(); }
  /// Draws the gathered skinned casters.
  void drawSkinnedCasters() { casters_.drawSkinnedCasters(); }
  /// Prepares and draws stage 1 (with the filter 0 static, 1 skinned, 2 both), then the skybox.
  void drawStage1(const CameraComp* camera, int filter, RenderBackend& fx);
  /// Prepares and draws layer i (0..4) when it has components.
  void drawLayer(int i, const CameraComp* camera, int filter, RenderBackend& fx);
  /// Registered components of layer i.
  int countLayer(int i) const;
  /// Grows box by the world boxes of the items the last drawLayer(i) found visible (with the
  /// same filter; a skinned item makes it unbounded); false when there were none.
  bool addDrawnLayerBounds(int i, int filter, AABB& box) const;
  /// Calls visit with the world box of each item the last drawLayer(i) found visible (the
  /// same filter; a box around everything for an item without bounds); false when there were none.
  bool visitDrawnLayerBoxes(int i, int filter, void (*visit)(const AABB& box, void* user), void* user) const;
  /// Sorts the static item store of every list.
  void sortStaticItems();
  /// Sorts the skinned item store of every list.
  void sortSkinnedItems();
  /// Re-reads every item's technique and pre-render component.
  void refreshItemTechniques();

  /// The stage-1 list.
  RenderList& getStage1() { return stage1_; }
  /// Layer list i (stage i + 2).
  RenderList& getLayer(int i) { return layers_[i]; }
  /// The stage-0 list.
  RenderList& getStage0() { return stage0_; }
  /// The list of a stage 0..6, or null.
  RenderList* listForStage(int stage);
  /// The shadow casters.
  ShadowCasterSet& getCasters() { return casters_; }
  /// Registered components by owner id.
  const std::map<int, MeshRenderComp*>& getComponentsByEntity() const { return componentsByEntity_; }

 private:
  std::map<int, MeshRenderComp*> componentsByEntity_;
  RenderList stage1_;
  RenderList layers_[kLayerCount];
  RenderList stage0_;
  ShadowCasterSet casters_;
  bool farProxyEnabled_ = true;
};
