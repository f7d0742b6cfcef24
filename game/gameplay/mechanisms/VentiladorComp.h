#pragma once
// A fan: whatever touches it, the player is knocked back along the fan's left
// axis and up, and hurt ("processImpact" with damage 2000).
#include "game/core/Component.h"

class Event;
class PhysicBodyComp;
class TransformComp;

class VentiladorComp : public Component {
 public:
  VentiladorComp() = default;
  /// Leaves the gameplay list.
  ~VentiladorComp() override;

  /// Finds the transform and body, joins the gameplay list, listens to its body's first and later contacts.
  void init() override;
  /// Sends the player "processImpact" with "damage" 2000 and "forceDir" (60 left.x, 120, 60 left.z).
  void onTouch(Event& event);

 private:
  TransformComp* ownTransform = nullptr;
  PhysicBodyComp* body = nullptr;
};
