#pragma once
// The centre of a cookie-shaped puzzle: a smash while the player stands on the
// entity "galleta_centro" plays the pieces galleta1 .. galleta19 once.
#include <vector>

#include "game/core/Component.h"

class Entity;
class Event;
class RigidAnimationComp;

class GalletaCentroComp : public Component {
 public:
  GalletaCentroComp() = default;
  /// Stops listening to "smash".
  ~GalletaCentroComp() override;

  /// Finds the player and the pieces that exist and have a rigid animation; listens to "smash".
  void init() override;
  /// Stops listening and sets the removal mark.
  void markForRemoval() override;
  /// A smash with the player on "galleta_centro" plays every piece, once.
  void onSmash(Event& event);

  bool played = false;                        ///< The pieces were played.
  std::vector<RigidAnimationComp*> pieces;    ///< In the order found.

 private:
  Entity* player = nullptr;
};
