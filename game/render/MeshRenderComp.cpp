/*
 * Keeps a mesh component in render scene 0 from init until it is marked for removal or destroyed,
 * and draws it. The world matrix is committed once; then, for each material, the material's state,
 * the optional pre-render hook and the technique are set, and every pass of that technique draws
 * the mesh group with the same index. The registered_ flag pairs each add with at most one remove,
 * whichever of markForRemoval or the destructor comes first.
 */
#include "game/render/MeshRenderComp.h"

#include "game/core/TransformComp.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"

const char* const MeshRenderComp::kTechGBuffer = "tech_deferred_gbuffer";
const char* const MeshRenderComp::kTechForward = "tech_forward";
const char* const MeshRenderComp::kTechGBufferTransparent = "tech_deferred_gbuffer_transparent";
const char* const MeshRenderComp::kTechCloth = "tech_deferred_cloth";
const char* const MeshRenderComp::kTechVegetation = "tech_deferred_vegetation";
const char* const MeshRenderComp::kTechGBufferMix = "tech_deferred_gbuffer_mix";
const char* const MeshRenderComp::kTechGBufferDummy = "tech_deferred_gbuffer_dummy";

MeshRenderComp::~MeshRenderComp() {
  // Deleted without being marked (a level cleared at once): the render scene must not keep it.
  if (registered_ && owner_ != nullptr) RenderManager::get().removeComponent(this);
  for (Material* m : materials_) delete m;
}

void MeshRenderComp::markForRemoval() {
  Component::markForRemoval();
  if (registered_ && owner_ != nullptr) RenderManager::get().removeComponent(this);
  // Cleared even when the owner is null, so the destructor never removes the component a second
  // time.
  registered_ = false;
}

void MeshRenderComp::init() {
  // A second init must not add the component to the scene twice.
  if (registered_) return;
  RenderManager::get().addComponent(this, 0);
  registered_ = true;
}

void MeshRenderComp::setTechnique(const char* name) { technique_ = name; }

void MeshRenderComp::render() {
  if (owner_ == nullptr || mesh_ == nullptr) return;
  RenderBackend& fx = RenderBackend::current();
  fx.setWorld(getTransform()->getMatrix());
  fx.commit();
  // Material i pairs with mesh group i, so a mesh with more groups than materials leaves the extra
  // groups undrawn.
  for (int i = 0; i < getMaterialCount(); ++i) {
    materials_[static_cast<size_t>(i)]->apply(nullptr, fx);
    if (preRender_ != nullptr) preRender_->preRender();
    // The technique is set and committed after the material and the hook have set their
    // parameters, so every pass of the technique sees them.
    fx.setTechnique(technique_);
    fx.commit();
    const int passes = fx.beginTechnique();
    for (int p = 0; p < passes; ++p) {
      fx.beginPass(p);
      mesh_->renderGroup(i);
      fx.endPass();
    }
    fx.endTechnique();
  }
}
