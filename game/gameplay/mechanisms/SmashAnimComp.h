#pragma once
// Plays its entity's rigid animation the first time the entity is smashed
// ("entity_smashed" on the entity).
#include "game/core/Component.h"

class Event;
class RigidAnimationComp;

class SmashAnimComp : public Component {
 public:
  SmashAnimComp() = default;
  /// Finds the rigid animation and listens to "entity_smashed" on the entity.
  void init() override;
  /// Stops listening and sets the removal mark.
  void markForRemoval() override;
  /// The first smash plays the animation; later ones do nothing.
  void onSmashed(Event& event);

  bool played = false;  ///< The animation was started.

 private:
  RigidAnimationComp* animation = nullptr;
};
