#pragma once
// Drives the stand-alone test player ("kinematic_player") straight from the
// keyboard: W S A D move it along its own axes at 5 units a second, Space jumps.
#include "game/core/Component.h"

class TransformComp;

class PhysicsEntityControllerComp : public Component {
 public:
  PhysicsEntityControllerComp() = default;
  /// Leaves the gameplay list.
  ~PhysicsEntityControllerComp() override;

  /// Keeps the own transform and joins the gameplay list.
  void init() override;
  /// Moves the entity's character body by the keys held (the last key tested wins) and jumps on Space.
  void update() override;

 private:
  TransformComp* ownTransform = nullptr;
};
