/*
 * Hooks glass into its mesh: init registers the component as the mesh's pre-render step, and
 * preRender sets the two ice textures before each draw.
 */
#include "game/render/GlassMaterialComp.h"

#include "game/core/Entity.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

void GlassMaterialComp::init() {
  Component::init();
  Entity* owner = getOwner();
  MeshRenderComp* mesh = owner != nullptr ? owner->getComponent<MeshRenderComp>() : nullptr;
  if (mesh != nullptr) mesh->setPreRenderComponent(this);
}

void GlassMaterialComp::preRender() {
  RenderBackend& fx = RenderBackend::current();
  if (!looked_) {
    iceNormal_ = fx.namedTexture("ice_normal");
    ice_ = fx.namedTexture("ice_texture");
    // Stays false while both look-ups give null, so a later draw tries again.
    looked_ = iceNormal_ != nullptr || ice_ != nullptr;
  }
  fx.setTexture("texture_ice_normal", iceNormal_);
  fx.setTexture("texture_ice", ice_);
}
