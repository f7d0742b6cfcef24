#pragma once
// The pre-render step of glass: before each of its materials is drawn, the
// ice textures the glass technique samples are set on the shared effect.
#include "game/core/Component.h"

class BaseTexture;

class GlassMaterialComp : public Component {
 public:
  /// Becomes the pre-render component of the owner's mesh component, when there is one.
  void init() override;
  /// Sets "texture_ice_normal" and "texture_ice" from the texture manager.
  void preRender() override;

 private:
  // Looked up once: the textures stay with the texture manager for the whole level.
  BaseTexture* iceNormal_ = nullptr;
  BaseTexture* ice_ = nullptr;
  bool looked_ = false;
};
