#pragma once
// The mesh components of one render stage, expanded into one item per
// material when the level has loaded, culled against the camera every frame
// and drawn in technique, material, mesh order with the fewest state changes.
#include "game/render/CullIndex.h"
#include "game/render/InstanceBatchList.h"
#include "game/render/MeshCompPool.h"
#include "game/render/RenderItemPool.h"

class CameraComp;
class MeshRenderComp;
class RenderBackend;

class RenderList {
 public:
  /// Items drawn per list and frame; the rest of a longer list is dropped.
  static constexpr size_t kMaxDrawnItems = 9999;
  /// XZ Manhattan distance (world units) beyond which static items draw with the proxy technique.
  static constexpr float kFarDistance = 120.0f;

  /// An empty list; instancing is for the stage-1 list only.
  explicit RenderList(bool instancingEnabled = false);
  RenderList(const RenderList&) = delete;
  RenderList& operator=(const RenderList&) = delete;

  /// Registers the component (skybox, skinned or static); items are made by finalise.
  void addComponent(MeshRenderComp* comp);
  /// Unregisters the component, drops its culling record and items, and re-sorts that store.
  void removeComponent(MeshRenderComp* comp);
  /// Makes the culling records and items of every registered component, sorts them and builds the index.
  void finalise();
  /// Culls against the camera and rebuilds this frame's visible lists (sorted), marking far static items.
  void prepare(const CameraComp* camera);
  /// While on, every list's prepare takes each active item whatever the camera sees. The frame
  /// after a load draws so: llvmpipe builds the shader state of every material's technique
  /// then, not in the frames a player watches (items out of view add no pixels).
  static void setDrawAll(bool on);
  static bool drawsAll();
  /// Draws the visible static items (vegetation instanced).
  void drawStatic(RenderBackend& fx);
  /// Draws the visible skinned items through their animation components.
  void drawSkinned(RenderBackend& fx);
  /// Renders the skybox component, if any.
  void drawSkybox();
  /// Sorts the static item store.
  void sortStaticItems() { staticItems_.sort(); }
  /// Sorts the skinned item store.
  void sortSkinnedItems() { skinnedItems_.sort(); }
  /// Re-reads technique and pre-render component of every item from its component.
  void refreshItemTechniques();

  /// Sets whether far static items use the proxy technique.
  void setFarProxyEnabled(bool enabled) { farProxyEnabled_ = enabled; }
  /// Whether far static items use the proxy technique.
  bool getFarProxyEnabled() const { return farProxyEnabled_; }
  /// Registered static plus skinned components.
  int countComponents() const { return static_cast<int>(staticComponents_.size() + skinnedComponents_.size()); }
  /// Registered static components.
  const MeshCompPool& getStaticComponents() const { return staticComponents_; }
  /// Registered skinned components.
  const MeshCompPool& getSkinnedComponents() const { return skinnedComponents_; }
  /// Every static item.
  const RenderItemPool& getStaticItems() const { return staticItems_; }
  /// Every skinned item.
  const RenderItemPool& getSkinnedItems() const { return skinnedItems_; }
  /// This frame's visible static items (vegetation moved out once drawn).
  const RenderItemPool& getVisibleStatic() const { return visibleStatic_; }
  /// This frame's visible skinned items.
  const RenderItemPool& getVisibleSkinned() const { return visibleSkinned_; }
  /// The skybox component, or null.
  MeshRenderComp* getSkybox() const { return skybox_; }
  /// The culling index.
  const CullIndex& getCullIndex() const { return cullIndex_; }
  /// The vegetation batches of the last static draw.
  const InstanceBatchList& getInstanceBatches() const { return instances_; }

 private:
  void makeItems(MeshRenderComp* comp, RenderItemPool& store);
  void gatherVisible(const RenderItemPool& store, RenderItemPool& visible) const;
  bool skipOwner(int ownerId) const;

  bool farProxyEnabled_ = true;
  MeshCompPool staticComponents_;
  RenderItemPool staticItems_;
  RenderItemPool visibleStatic_;
  MeshRenderComp* skybox_ = nullptr;
  MeshCompPool skinnedComponents_;
  RenderItemPool skinnedItems_;
  RenderItemPool visibleSkinned_;
  CullIndex cullIndex_;
  int visibleStamp_ = -1;
  bool instancingEnabled_;
  InstanceBatchList instances_;
};
