#pragma once
// A hidden platform: it keeps its mesh out of sight and, on the event
// "reveal_the_hidden", draws it for the event's "time" (1 s without one),
// fading it back out over half a second when the time has run out. The fade
// is the shader's: the component hands it the fade's direction and times.
#include "game/core/Component.h"

class BaseTexture;
class ColliderComp;
class Event;
class MeshRenderComp;

class RevealTheHiddenComp : public Component {
 public:
  /// The hidden platforms' technique (the name is the effect file's).
  static const char* const kTechInvisible;  ///< "tech_deferred_gbuffer_invisibile"
  /// Seconds a platform takes to fade out of sight before it stops being drawn.
  static constexpr float kFadeOut = 0.5f;

  /// Stops listening.
  ~RevealTheHiddenComp() override;
  /// Joins the gameplay manager, takes the mesh (technique, transparent stage 2, pre-render
  /// component, switched off) and listens to "reveal_the_hidden".
  void init() override;
  /// Sets the fade parameters and the ice textures on the shared effect.
  void preRender() override;
  /// Shows the platform while the reveal lasts; otherwise fades it out and switches the mesh off.
  void update() override;
  /// Stops listening before the entity goes.
  void markForRemoval() override;

  /// The reveal: its "time" (1.0 without one) starts anew; the render lists get re-sorted.
  void onReveal(Event& event);
  /// The fade out of sight starts now.
  void startHiding(float duration);
  /// The fade back into sight starts now.
  void stopHiding(float duration);
  /// Whether the platform is drawn now (revealed, or fading out of sight).
  bool isShown() const;

  MeshRenderComp* meshRender = nullptr;
  float revealTime = 0.0f;
  float fadeLength = 0.0f;
  bool fadeIn = false;     ///< true while fading out of sight (the shader's "is_fade_in")
  float startTime = 0.0f;
  float endTime = -1.0f;
  bool hiding = false;
  float hideStart = 0.0f;

 private:
  void stopListening();

  ColliderComp* collider_ = nullptr;
  BaseTexture* iceNormal_ = nullptr;
  BaseTexture* ice_ = nullptr;
  bool listening_ = false;
};
