#pragma once
// The player's mutation effect in a cube map (kind 2): while the player stands
// still the reflection fades from the active character to the other one and
// back when the player moves. Faces hold the fogged static scene; incremental
// updates draw the other skinned models and the faded character over it.
#include <memory>

#include "game/core/Vector3.h"
#include "game/render/CubeMap.h"
#include "game/render/ICubeMapFog.h"
#include "game/render/RenderTexture.h"

class MeshRenderComp;

class PlayerMutationCubeMap : public CubeMap {
 public:
  /// Edge of every target in pixels.
  static constexpr int kTargetSize = 768;
  /// Seconds of standing still before the fade to the other character starts.
  static constexpr float kStillTime = 5.0f;
  /// Manhattan distance under which the player has not moved.
  static constexpr float kStillDistance = 0.1f;
  /// Seconds of each fade.
  static constexpr float kFadeTime = 0.25f;
  /// "tech_deferred_gbuffer_player_fade"
  static const char* const kTechPlayerFade;
  /// "tech_deferred_gbuffer_player_skin"
  static const char* const kTechPlayerSkin;

  /// Kind 2, dynamic.
  PlayerMutationCubeMap();
  /// Releases the targets.
  ~PlayerMutationCubeMap() override;
  /// Defaults with kind 2, dynamic.
  void resetParameters() override;
  /// Releases the cube texture, the camera and the targets.
  void releaseResources() override;
  /// Cube texture and camera, six face targets, the models and the player target.
  void create() override;
  /// The cube map's init, the fog (data/render/fog.xml), then the player-mutation callback as the manager's callback.
  void init() override;
  /// Captures the due faces; the fade advances once per update, not once per face.
  void update() override;
  /// Static scene into the player target, fogged into face target i; full deferred frame on cube face i.
  void renderFaceFull(int face) override;
  /// Other skinned models and the faded character merged over face target i onto cube face i.
  void renderFaceIncremental(int face) override;

  /// One step of the fade: stillness from the player's position at time now, then the state table.
  void advanceState(float dt, float now, const Vector3& playerPosition);
  /// Whether this state draws the inactive character (else the active one).
  bool drawsInactiveCharacter() const { return state_ >= 2 && state_ <= 4; }
  /// The state (0 to 5).
  int getState() const { return state_; }
  /// Seconds in the current state.
  float getStateTimer() const { return stateTimer_; }
  /// Opacity of the drawn character, 0..1.
  float getPlayerFade() const { return playerFade_; }
  /// Whether the player has stood still long enough.
  bool isPlayerStill() const { return playerStill_; }
  /// Face target i.
  const RenderTexture& getFaceTarget(int face) const { return faceTargets_[face]; }
  /// The target of the other skinned models.
  const RenderTexture& getModelsTarget() const { return models_; }
  /// The target of the drawn character.
  const RenderTexture& getPlayerTarget() const { return player_; }

 private:
  void drawCharacter(MeshRenderComp* mesh, bool activateForDraw, int face);
  void merge(int face);
  void fogInto(RenderTexture& target, RenderTexture& source);

  RenderTexture faceTargets_[kFaces];
  RenderTexture models_;
  RenderTexture player_;
  std::unique_ptr<ICubeMapFog> fog_;
  MeshRenderComp* inactiveMesh_ = nullptr;
  MeshRenderComp* activeMesh_ = nullptr;
  int state_ = 0;
  float stateTimer_ = 0.0f;
  float playerFade_ = 1.0f;
  bool playerStill_ = false;
  Vector3 lastPlayerPosition_{0, 0, 0};
  float lastMoveTime_ = 0.0f;
  bool positionKnown_ = false;
  bool stateAdvanced_ = false;
};
