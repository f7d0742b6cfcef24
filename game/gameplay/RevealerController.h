#pragma once
// Po's reveal gesture: once her action "revealingTheHidden" has run a moment,
// the particles "reveal_hidden" appear at her right hand and follow it until
// the action ends. Po's controller activates it when the gesture begins; it
// deactivates itself afterwards.
#include "game/core/Component.h"
#include "game/core/Vector3.h"

class AnimationComp;

class RevealerController : public Component {
 public:
  /// Po's action and particle group names.
  static const char* const kAction;     ///< "revealingTheHidden"
  static const char* const kParticles;  ///< "reveal_hidden"

  /// Takes po's animation; joins the gameplay manager.
  void init() override;
  /// Spawns the hand particles after 0.2 s of the action, then moves them with the hand.
  void update() override;

  /// Po's right hand raised by 0.15, in the world.
  Vector3 handPoint() const;

  AnimationComp* animation = nullptr;
  bool handEffectSpawned = false;
};
