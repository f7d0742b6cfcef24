#pragma once
// The render side of an entity builder: the mesh element makes the mesh
// component, mat elements its materials, and the blend elements their chains.
#include "game/core/EntityElementHandler.h"

class Material;
class MaterialMixTextures;
class MeshRenderComp;

class MeshElementBuilder : public EntityElementHandler {
 public:
  /// Blend levels open at once (a deeper level is ignored).
  static constexpr int kMaxMixDepth = 6;

  /// Makes every new entity builder read render elements through a MeshElementBuilder.
  static void install();

  /// Handles mesh, mat, mix_diffuse, mix_normal, mix, mix_map and rgb_multiply.
  void onElement(EntityBuilder& builder, Entity& entity, const std::string& elem, const AttributeMap& atts) override;
  /// Closes blend levels and materials; the obj end forgets the component.
  void onElementEnd(EntityBuilder& builder, Entity& entity, const std::string& elem) override;
  /// Deletes a material that rgb_multiply opened outside any mat.
  ~MeshElementBuilder() override;

 private:
  void onMesh(EntityBuilder& builder, Entity& entity, const AttributeMap& atts);
  void onMat(const AttributeMap& atts);
  void push(MaterialMixTextures* node, bool pushed);
  void pop();

  MaterialMixTextures* mixStack_[kMaxMixDepth] = {};
  int mixDepth_ = 0;
  // One mark per open blend element: whether its start pushed a level, so an
  // ignored start does not pop a level at its end.
  bool pushedStack_[32] = {};
  int blendElements_ = 0;
  MeshRenderComp* meshComp_ = nullptr;
  Material* currentMaterial_ = nullptr;
  Material* orphan_ = nullptr;
};
