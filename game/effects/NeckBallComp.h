#pragma once
// One of the six glowing balls that circle po's head and show her
// invisibility charge: it keeps its ball on a tilted circle around po's head
// bone, and lights its particles and light once its countdown has come down
// to its index (so a countdown lights the balls one per second, the highest
// index first). Only a reset puts a ball out.
#include <string>

#include "game/core/Component.h"
#include "game/core/Vector3.h"

class AnimationComp;
class LightComp;
class ModelWrapper;
class ParticleGroupComp;
class TransformComp;

class NeckBallComp : public Component {
 public:
  /// Takes the ball's transform, particles and light; joins the gameplay manager.
  void init() override;
  /// Finds po's animation up the transform parents and the head bone in her skeleton.
  void onSceneLoaded() override;
  /// Counts down, lights the ball when its turn has come and places it around the head.
  void update() override;
  /// After the physics step: moves the ball by as much as the player moved in that step, so
  /// it sits at po's neck in the frame drawn (the skeleton was posed before the step).
  void lateUpdate() override;
  /// Draws nothing.
  void renderDebug() override {}

  /// Makes the ball active and restarts its countdown from count (seconds of game time).
  void startCountdown(float count);
  /// Puts the ball out: particles stopped, light off, countdown 50, updates stopped.
  void resetBall();
  /// The head bone's position in the world; the ball's own position without a skeleton.
  Vector3 getHeadPosition();
  /// Whether the ball is lit (its countdown has reached its index).
  bool isLit() const { return countdown <= static_cast<float>(index); }

  TransformComp* transform = nullptr;
  AnimationComp* animation = nullptr;
  ModelWrapper* model = nullptr;
  int boneId = -1;
  float elapsed = 0.0f;
  float spinSpeed = 3.0f;      ///< radians per second around the head
  Vector3 offset;              ///< from the head, before the spin
  ParticleGroupComp* particles = nullptr;
  float yOffset = -0.02f;      ///< added to the spun offset's height
  float countdown = 0.0f;
  LightComp* light = nullptr;
  Vector3 placed;              ///< where update put the ball
  Vector3 playerAtPlacing;     ///< the player's position when it did
  bool placedThisFrame = false;
  std::string boneName = "Bip001 Head";
  int index = 0;               ///< 0..5

 private:
  const TransformComp* headFallback_ = nullptr;  // po's transform (or the parent's) when there is no head bone
};
