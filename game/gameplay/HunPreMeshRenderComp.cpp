/*
 * Binds hun's life-symbol and glow textures to the shared render effect just before his mesh is
 * drawn. init looks both textures up by name once, and preRender sets and commits them on each
 * render callback.
 */
#include "game/gameplay/HunPreMeshRenderComp.h"

#include "game/ai/AIPlayer.h"
#include "game/core/Entity.h"
#include "game/render/RenderBackend.h"

void HunPreMeshRenderComp::init() {
  player_ = getOwner() != nullptr ? getOwner()->findComponentInAncestors<AIPlayer>() : nullptr;
  RenderBackend& fx = RenderBackend::current();
  life_ = fx.namedTextureOrDefault("hun_d_life");
  glow_ = fx.namedTextureOrDefault("hun_e");
}

void HunPreMeshRenderComp::preRender() {
  RenderBackend& fx = RenderBackend::current();
  fx.setTexture("texture_diffuse_life", life_);
  fx.setTexture("texture_diffuse_self_illum", glow_);
  fx.commit();
}
