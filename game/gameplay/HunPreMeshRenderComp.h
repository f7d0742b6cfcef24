#pragma once
// Hun's skin: his life-symbol and glow maps go to the shared effect just
// before his mesh is drawn.
#include "game/core/Component.h"
#include "game/render/IRenderCallback.h"

class AIPlayer;
class BaseTexture;

class HunPreMeshRenderComp : public Component, public IRenderCallback {
 public:
  /// Finds hun's controller among the owner and its ancestors (kept for later use); looks up the maps.
  void init() override;
  /// "texture_diffuse_life" := "hun_d_life", "texture_diffuse_self_illum" := "hun_e".
  void preRender() override;
  void applyShaderParams() override { preRender(); }

 private:
  AIPlayer* player_ = nullptr;
  BaseTexture* life_ = nullptr;
  BaseTexture* glow_ = nullptr;
};
