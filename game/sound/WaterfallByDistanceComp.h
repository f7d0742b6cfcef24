#pragma once
// Starts a waterfall (its sound and its falling water) once the player first comes near it.
#include "game/core/Component.h"

class TransformComp;

class WaterfallByDistanceComp : public Component {
 public:
  /// Takes its own and the player's transform and joins the per-frame list.
  void init() override;
  /// Within 25 units on the ground plane: plays "waterfall" (not restarting it), spawns the
  /// "waterfall_vertical" particles at the entity and switches itself off.
  void update() override;
  /// Leaves the gameplay update list.
  ~WaterfallByDistanceComp() override;

 private:
  TransformComp* transform_ = nullptr;
  TransformComp* playerTransform_ = nullptr;
};
