#pragma once
// Po's invisibility as it is seen: while she is invisible her skin is drawn
// with a technique that writes no depth and fades by the shader's start and
// end times, and the level's "inv_light" lights follow her head; it also
// reaches her six neck balls to reset them or start their countdown.
#include <vector>

#include "game/core/Component.h"
#include "game/core/Vector3.h"
#include "game/render/IRenderCallback.h"

class BaseTexture;
class Entity;
class LightComp;
class MeshRenderComp;
class NeckBallComp;
class TransformComp;

class InvisibilityController : public Component, public IRenderCallback {
 public:
  /// Po drawn visibly.
  static const char* const kTechSkin;         ///< "tech_deferred_gbuffer_po_skin"
  /// Po drawn while invisible (no depth writes).
  static const char* const kTechSkinNoZWrite; ///< "tech_deferred_gbuffer_po_skin_nozwrite"

  /// Takes po's transform and mesh, the "inv_light" and "po_ball" entities (switching the lights
  /// off), becomes the mesh's pre-render component and joins the gameplay manager.
  void init() override;
  /// Sets the fade and skin parameters on the shared effect and selects the technique.
  void preRender() override;
  /// Switches the lights to follow the invisibility every frame.
  void update() override;
  /// Forwards to preRender.
  void applyShaderParams() override { preRender(); }

  /// Po turns invisible now; the fade window runs 20 s.
  void startInvisibility(float duration);
  /// Po becomes visible now.
  void endInvisibility(float duration);
  /// Every neck ball starts its countdown from count.
  void fadeNeckBalls(float count);
  /// Every neck ball goes dark.
  void deactivateNeckBalls();
  /// Switches the "inv_light" lights on (moved to po's head) or off.
  void setLights(bool on);
  /// Po's head: the first neck ball's bone position, else po's own position.
  Vector3 headPosition();

  /// Whether po is invisible.
  bool isInvisible() const { return invisible; }
  /// The technique the next draw of po selects.
  const char* currentTechnique() const { return invisible ? kTechSkinNoZWrite : kTechSkin; }

  TransformComp* transform = nullptr;
  MeshRenderComp* meshRender = nullptr;
  std::vector<Entity*> invLights;
  std::vector<Entity*> poBalls;
  float fadeLength = 0.0f;
  bool fadeIn = false;
  float startTime = 0.0f;
  float endTime = -1.0f;
  bool invisible = false;
  NeckBallComp* headBall = nullptr;

 private:
  std::vector<LightComp*> lights_;  // the LightComp of each invLights entry, or null
  bool headBallLooked_ = false;
  // Looked up once at init: the textures stay with the texture manager for the level.
  BaseTexture* noise_ = nullptr;
  BaseTexture* diffuseLife_ = nullptr;
  BaseTexture* selfIllum_ = nullptr;
  BaseTexture* specularLife_ = nullptr;
};
