#pragma once
// The guardian as it is seen. A dormant guardian is stone; waking fades its
// living skin and glow in, a fall into its ragdoll fades them out again, and
// at its death it enters a mode in which the body crumbles out of sight (the
// mesh stops being drawn 1.9 s after the mode starts). The values go to the
// shared effect just before the guardian's mesh is drawn; what they look like
// is the effect file's business (data/shaders/ingame/enemy.fx).
#include "game/core/Component.h"
#include "game/render/IRenderCallback.h"

class BaseTexture;
class MeshRenderComp;

class EnemyRenderController : public Component, public IRenderCallback {
 public:
  /// The living diffuse map handed to the shader beside the material's own.
  static const char* const kLivingDiffuse;  ///< "gordi_vivo_d"

  /// Starts every value afresh, gives the mesh's first material the guardian's textures
  /// (named "gordi") and joins the gameplay manager.
  void init() override;
  /// Hides the mesh once the mode has run 1.9 s; moves the fade.
  void update() override;
  /// Hands the mode window, the fade and the living map to the shared effect.
  void preRender() override;
  /// Forwards to preRender.
  void applyShaderParams() override { preRender(); }

  /// The crumbling mode starts now; the mesh goes 1.9 s later.
  void enterMode();
  /// Back from the mode: the mesh is drawn again and the fade turns towards stone over 1 s.
  void leaveMode();
  /// The living look comes over time seconds.
  void fadeIn(float time);
  /// The living look goes over time seconds.
  void fadeOut(float time);

  int fadeDirection = 0;       ///< 1 fading towards the living look, 0 towards stone ("enemy_mode")
  bool modeOn = false;         ///< the crumbling mode runs ("entity_invisible_is_fade_in")
  float modeStartTime = 0.0f;  ///< "entity_invisible_start_time"
  float modeEndTime = -1.0f;   ///< "entity_invisible_end_time"
  bool hideMeshPending = false;
  float fadeStartTime = 0.0f;
  float fadeDuration = 2.0f;
  float fadeValue = 0.0f;      ///< 0 stone .. 1 living ("enemy_enemy_mode_factor")

 private:
  MeshRenderComp* mesh_ = nullptr;
  BaseTexture* livingDiffuse_ = nullptr;  // looked up once: the texture manager keeps it for the level
};
