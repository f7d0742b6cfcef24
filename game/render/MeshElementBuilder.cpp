/*
 * Turns an entity's render elements into its MeshRenderComp, its materials and their blend chains,
 * with the element handler's callbacks driving everything. onElement sends mesh to onMesh and mat
 * to onMat, and it sends the mix elements to push; onElementEnd pops blend levels, closes the
 * material, and resets all state at the obj end. meshComp_, currentMaterial_ and the mix stack are
 * shared across calls, so a mat only takes effect after a mesh, and mix or mix_map only inside an
 * open mix_diffuse or mix_normal. Blend nesting is capped at kMaxMixDepth levels; deeper starts
 * are counted but ignored.
 */
#include "game/render/MeshElementBuilder.h"

#include <memory>

#include "game/core/AttributeMap.h"
#include "game/core/CubeTextureCache.h"
#include "game/core/Entity.h"
#include "game/core/EntityBuilder.h"
#include "game/core/Log.h"
#include "game/render/Material.h"
#include "game/render/MaterialMixTextures.h"
#include "game/render/MeshManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

namespace {
// Factory given to EntityBuilder, so each builder gets its own MeshElementBuilder and therefore
// its own component and material state.
std::unique_ptr<EntityElementHandler> makeHandler() {
  return std::unique_ptr<EntityElementHandler>(new MeshElementBuilder);
}

// Textures are looked up by name in whichever render backend is current when the element is read.
BaseTexture* textureByName(const std::string& name) { return RenderBackend::current().namedTexture(name.c_str()); }

struct StageRow {
  const char* value;
  int stage;
};
// Maps a stage attribute to a render stage number; a value not listed here keeps onMesh's default
// of 2.
const StageRow kStages[] = {{"solid", 1}, {"forward", 0}, {"transparent_layer2", 3},
                            {"transparent_layer3", 4}, {"transparent_layer4", 5}, {"transparent_layer5", 6}};
}  // namespace

void MeshElementBuilder::install() { EntityBuilder::setHandlerFactory(makeHandler); }

MeshElementBuilder::~MeshElementBuilder() { delete orphan_; }

void MeshElementBuilder::onMesh(EntityBuilder& builder, Entity& entity, const AttributeMap& atts) {
  // A second mesh element reuses the component: an entity holds one, and later mats go to it.
  if (meshComp_ == nullptr) {
    meshComp_ = new MeshRenderComp;
    // If the entity refuses the new component, its existing MeshRenderComp is used. If it has
    // none, meshComp_ stays null, the mesh element is dropped, and later mat elements are skipped
    // by onElement.
    if (!entity.addComponent(meshComp_)) {
      delete meshComp_;
      meshComp_ = entity.getComponent<MeshRenderComp>();
      if (meshComp_ == nullptr) return;
    }
    // The builder is told about the component only when it is first taken, not on each mesh
    // element.
    builder.setMeshComp(meshComp_);
  }
  meshComp_->setMesh(MeshManager::get().getMesh(atts.getString("name", "")));

  const std::string stage = atts.getString("stage", "solid");
  // The loop has no break, and the table has no repeated values. Example: stage
  // "transparent_layer3" gives 4, and so the GBuffer-transparent technique; an unknown stage gives
  // 2, which also picks that technique.
  int renderStage = 2;
  for (const StageRow& row : kStages)
    if (stage == row.value) renderStage = row.stage;
  meshComp_->setRenderStage(renderStage);
  meshComp_->setTechnique(renderStage == 1   ? MeshRenderComp::kTechGBuffer
                          : renderStage == 0 ? MeshRenderComp::kTechForward
                                             : MeshRenderComp::kTechGBufferTransparent);

  const std::string type = atts.getString("mesh_type", "default");
  // The mesh_type overrides whatever the stage chose: cloth and vegetation both force stage 1 with
  // their own technique.
  if (type == "cloth") {
    meshComp_->setTechnique(MeshRenderComp::kTechCloth);
    meshComp_->setRenderStage(1);
  } else if (type == "vegetation") {
    meshComp_->setTechnique(MeshRenderComp::kTechVegetation);
    meshComp_->setRenderStage(1);
    meshComp_->setVegetation(true);
  }
}

void MeshElementBuilder::onMat(const AttributeMap& atts) {
  Material* m = new Material;
  currentMaterial_ = m;
  // The material is owned by the component from here on, and currentMaterial_ points at it until
  // the mat element ends.
  meshComp_->addMaterial(m);

  std::string name = atts.getString("name", "no_material_name");
  std::string diffusePart, normalPart, specularPart, glossPart, channelPart;
  const int channel = atts.getInt("map_channel", 1);
  m->setMapChannel(channel);
  // The channel is always stored, but only 1 to 3 add a suffix to the name.
  if (channel >= 1 && channel <= 3) channelPart = std::to_string(channel);

  std::string v;
  if (!(v = atts.getString("diffuse_cube", "")).empty()) {
    m->diffuseCube = CubeTextureCache::get().getCubeTexture(v);
    diffusePart = v;
  }
  // A diffuse texture replaces a diffuse_cube name in the name suffix when both are given; both
  // pointers are kept.
  if (!(v = atts.getString("diffuse", "")).empty()) {
    m->diffuse = textureByName(v);
    diffusePart = v;
  }
  if (!(v = atts.getString("reflection_cube", "")).empty()) m->reflectionCube = CubeTextureCache::get().getCubeTexture(v);
  if (!(v = atts.getString("selfillummap", "")).empty()) m->selfIllum = textureByName(v);
  if (!(v = atts.getString("normalmap", "")).empty()) {
    m->normal = textureByName(v);
    normalPart = v;
  }
  if (!(v = atts.getString("specularmap", "")).empty()) {
    m->specular = textureByName(v);
    specularPart = v;
  }
  if (!(v = atts.getString("glossinessmap", "")).empty()) {
    // The glossiness map is stored in the material's lightmap slot.
    m->lightmap = textureByName(v);
    glossPart = v;
  }
  if (!(v = atts.getString("reflectionmap", "")).empty()) m->reflectionMap = textureByName(v);

  // Example: name "stone", diffuse "rock", normalmap "rock_n", channel 2 gives
  // "stone_rock_rock_n_2"; empty parts add nothing.
  for (const std::string* part : {&diffusePart, &normalPart, &specularPart, &glossPart, &channelPart})
    if (!part->empty()) name += "_" + *part;
  m->setName(name);
}

void MeshElementBuilder::push(MaterialMixTextures* node, bool pushed) {
  // A level is pushed only when its start was accepted. The mark in pushedStack_ is what later
  // tells pop whether to drop one.
  if (pushed) mixStack_[mixDepth_++] = node;
  // Blend elements nested deeper than pushedStack_ holds are counted but not marked, so their ends
  // pop nothing.
  if (blendElements_ < static_cast<int>(sizeof pushedStack_)) pushedStack_[blendElements_] = pushed;
  ++blendElements_;
}

void MeshElementBuilder::pop() {
  // An end with no open blend element is ignored, keeping the counters from going negative.
  if (blendElements_ == 0) return;
  --blendElements_;
  if (blendElements_ < static_cast<int>(sizeof pushedStack_) && pushedStack_[blendElements_] && mixDepth_ > 0)
    --mixDepth_;
}

void MeshElementBuilder::onElement(EntityBuilder& builder, Entity& entity, const std::string& elem,
                                   const AttributeMap& atts) {
  if (elem == "mesh") {
    onMesh(builder, entity, atts);
  } else if (elem == "mat") {
    if (meshComp_ != nullptr) onMat(atts);
  } else if (elem == "mix_diffuse" || elem == "mix_normal") {
    // Mixes open only inside a real mat (not the orphan material) and below kMaxMixDepth. A
    // refused start still goes through push, so its end stays balanced.
    const bool open = currentMaterial_ != nullptr && currentMaterial_ != orphan_ && mixDepth_ < kMaxMixDepth;
    MaterialMixTextures* node = nullptr;
    if (open) {
      if (elem == "mix_diffuse") {
        meshComp_->setTechnique(MeshRenderComp::kTechGBufferMix);
        node = currentMaterial_->createDiffuseMix();
      } else {
        node = currentMaterial_->createNormalMix();
      }
    }
    push(node, open);
  } else if (elem == "mix") {
    const bool open = mixDepth_ > 0 && mixDepth_ < kMaxMixDepth;
    // A mix appends a node to the innermost open level and becomes the new innermost level.
    push(open ? mixStack_[mixDepth_ - 1]->appendNode() : nullptr, open);
  } else if (elem == "mix_map") {
    // Map entries flagged is_mix add no texture. The default bitmap name is used when bitmap is
    // absent.
    if (mixDepth_ > 0 && !atts.getBool("is_mix", false))
      mixStack_[mixDepth_ - 1]->addTexture(textureByName(atts.getString("bitmap", "teapot")));
  } else if (elem == "rgb_multiply") {
    // Outside a mat the textures go to a material of their own that nothing draws.
    Material* m = currentMaterial_;
    if (m == nullptr) {
      if (orphan_ == nullptr) orphan_ = new Material;
      // The orphan becomes currentMaterial_, so later rgb_multiply elements outside a mat reuse
      // it, and mixes stay closed.
      m = currentMaterial_ = orphan_;
    }
    const std::string diffuse = atts.getString("diffuse", "");
    if (!diffuse.empty()) m->diffuse = textureByName(diffuse);
    m->rgbMultiply = textureByName(atts.getString("rgb_multiply", ""));
  }
}

void MeshElementBuilder::onElementEnd(EntityBuilder&, Entity&, const std::string& elem) {
  if (elem == "mix" || elem == "mix_diffuse" || elem == "mix_normal") {
    pop();
  } else if (elem == "mat") {
    currentMaterial_ = nullptr;
  } else if (elem == "obj") {
    // The end of obj forgets the component and all open blend levels, so the next object starts
    // clean. orphan_ is kept until destruction.
    mixDepth_ = 0;
    blendElements_ = 0;
    meshComp_ = nullptr;
  }
}
