#pragma once
// Lets the world disturb particles: the player walking through them pushes
// them away and up, and a smash blows the particles near it outwards for half
// a second. Updated on the main thread; applied from the parallel update,
// where it is only read.
#include "game/core/Vector3.h"

class Event;
class TransformComp;
struct Particle;

class ParticleAdvancedPhysics {
 public:
  /// Unsubscribes from the smash event.
  ~ParticleAdvancedPhysics();
  /// Follows the player's transform and listens for "smash".
  void setPlayer(TransformComp* transform);
  /// Stops following the player.
  void forgetPlayer() { playerTransform = nullptr; }
  /// Once per frame, before the groups: the player's step and the smash window.
  void update();
  /// The player and smash pushes on the first liveCount particles.
  void apply(Particle* particles, int liveCount) const;
  /// Pushes one particle away from the player in proportion to the player's step.
  void pushFromPlayer(Particle& p) const;
  /// Blows one particle away from the last smash while it is recent.
  void pushFromSmash(Particle& p) const;
  /// Records the smash time and its "source" position.
  void onSmash(Event& event);

  TransformComp* playerTransform = nullptr;
  Vector3 lastPlayerPosition;
  Vector3 playerStep;
  float playerStepLengthSq = 0.0f;
  float smashTime = 0.0f;
  float smashWindow = 0.5f;
  bool smashActive = false;
  Vector3 smashSource;

 private:
  bool subscribed_ = false;
};
