#pragma once
// The dynamic shadow casters of a render scene and, per shadow split, the
// ones the split camera sees. Skinned casters are tested one by one; rigid
// casters go through a culling index of their own.
#include <vector>

#include "game/render/CullIndex.h"
#include "game/render/ShadowCaster.h"

class CameraComp;
class MeshRenderComp;
class RenderBackend;

class ShadowCasterSet {
 public:
  /// Reserves room for 100 skinned and 600 rigid casters.
  ShadowCasterSet();
  ShadowCasterSet(const ShadowCasterSet&) = delete;
  ShadowCasterSet& operator=(const ShadowCasterSet&) = delete;

  /// Registers the component as a caster (skybox components are ignored).
  void add(MeshRenderComp* comp);
  /// Unregisters the component's caster and releases its record.
  void remove(MeshRenderComp* comp);
  /// Splits the rigid casters' index once the level is loaded.
  void build() { index_.build(); }
  /// Collects the casters the camera sees (active, casting, inside its frustum).
  void gatherShadowCasters(const CameraComp* camera);
  /// Draws the gathered skinned casters through their animation components.
  void drawSkinnedCasters();
  /// Draws the gathered rigid casters group by group.
  void drawRigidCasters();

  /// Registered skinned casters.
  const std::vector<ShadowCaster>& getSkinnedCasters() const { return skinnedCasters_; }
  /// Registered rigid casters.
  const std::vector<ShadowCaster>& getRigidCasters() const { return rigidCasters_; }
  /// Skinned casters of the last gather.
  const std::vector<ShadowCaster*>& getVisibleSkinned() const { return visibleSkinned_; }
  /// Rigid casters of the last gather.
  const std::vector<ShadowCaster*>& getVisibleRigid() const { return visibleRigid_; }

 private:
  std::vector<ShadowCaster> skinnedCasters_;
  std::vector<ShadowCaster*> visibleSkinned_;
  std::vector<ShadowCaster> rigidCasters_;
  std::vector<ShadowCaster*> visibleRigid_;
  const CameraComp* camera_ = nullptr;
  CullIndex index_;
};
