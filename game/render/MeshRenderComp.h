#pragma once
// Makes an entity visible: one shared mesh, one material per mesh group, the
// technique that draws them and the render stage whose list holds the items.
// On init it enters render scene 0; marked for removal, it leaves it again.
#include <vector>

#include "game/core/Component.h"

class Material;
class Mesh;

class MeshRenderComp : public Component {
 public:
  /// The deferred G-buffer technique, stage 1, no mesh.
  MeshRenderComp() = default;
  /// Leaves the render scene if still in it, then deletes the materials (textures stay with their managers).
  ~MeshRenderComp() override;

  /// Leaves the render scene it was added to, then sets the removal mark.
  void markForRemoval() override;
  /// Enters render scene 0.
  void init() override;
  /// Draws the mesh material by material with the component's technique.
  void render() override;

  /// Sets the mesh drawn (shared, owned by the mesh manager).
  void setMesh(Mesh* mesh) { mesh_ = mesh; }
  /// The mesh drawn, or null.
  Mesh* getMesh() const { return mesh_; }
  /// Sets the technique; the string must outlive the component (render items compare it by address).
  void setTechnique(const char* name);
  /// The technique name (compared by address in the render lists).
  const char* getTechnique() const { return technique_; }
  /// Sets the render stage 0..6.
  void setRenderStage(int stage) { stage_ = stage; }
  /// The render stage.
  int getRenderStage() const { return stage_; }
  /// Sets whether the items are drawn through the instanced vegetation batches.
  void setVegetation(bool vegetation) { vegetation_ = vegetation; }
  /// Whether the component is vegetation.
  bool isVegetation() const { return vegetation_; }
  /// Appends a material (the component owns it).
  void addMaterial(Material* material) { materials_.push_back(material); }
  /// Number of materials.
  int getMaterialCount() const { return static_cast<int>(materials_.size()); }
  /// The material of the index (below the count).
  Material* getMaterial(int i) const { return materials_[static_cast<size_t>(i)]; }
  /// Sets the component whose preRender runs before each material is drawn (null for none).
  void setPreRenderComponent(Component* c) { preRender_ = c; }
  /// The pre-render component, or null.
  Component* getPreRenderComponent() const { return preRender_; }
  /// Whether the shadow pass draws the component.
  bool getCastsShadow() const { return castsShadow_; }
  /// Set by the render scene for dynamic shadow casters.
  void setCastsShadow(bool casts) { castsShadow_ = casts; }

  /// Technique names shared by the builders and the lists (one address per name).
  static const char* const kTechGBuffer;             ///< "tech_deferred_gbuffer"
  static const char* const kTechForward;             ///< "tech_forward"
  static const char* const kTechGBufferTransparent;  ///< "tech_deferred_gbuffer_transparent"
  static const char* const kTechCloth;               ///< "tech_deferred_cloth"
  static const char* const kTechVegetation;          ///< "tech_deferred_vegetation"
  static const char* const kTechGBufferMix;          ///< "tech_deferred_gbuffer_mix"
  static const char* const kTechGBufferDummy;        ///< "tech_deferred_gbuffer_dummy"

 private:
  Mesh* mesh_ = nullptr;
  const char* technique_ = kTechGBuffer;
  std::vector<Material*> materials_;
  Component* preRender_ = nullptr;
  bool castsShadow_ = false;
  int stage_ = 1;
  bool vegetation_ = false;
  bool registered_ = false;  // added to a render scene and not yet taken out
};
