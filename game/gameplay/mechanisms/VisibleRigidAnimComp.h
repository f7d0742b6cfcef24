#pragma once
// Plays its entity's rigid animation when the entity is touched, but only
// while the player can be seen (not while po is invisible). Every touch while
// visible plays it again.
#include "game/core/Component.h"

class Event;
class RigidAnimationComp;

class VisibleRigidAnimComp : public Component {
 public:
  VisibleRigidAnimComp() = default;
  /// Leaves the gameplay list.
  ~VisibleRigidAnimComp() override;

  /// Finds the rigid animation, listens to its body's contacts, joins the gameplay list.
  void init() override;
  /// Stops listening to touches and sets the removal mark.
  void markForRemoval() override;
  /// Plays the animation when the player is visible.
  void onTouch(Event& event);

 private:
  RigidAnimationComp* animation = nullptr;
};
