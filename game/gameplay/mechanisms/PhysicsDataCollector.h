#pragma once
// Sets the main camera's far plane when the level loads and widens it when the
// player first touches the level's larger zones; tracks the ground the player
// stands on and that ground's box in the world.
#include "game/core/AABB.h"
#include "game/core/Component.h"
#include "game/physics/SweepHit.h"

class CharacterControllerComp;
class Event;

class PhysicsDataCollector : public Component {
 public:
  PhysicsDataCollector() = default;
  /// Leaves the gameplay list.
  ~PhysicsDataCollector() override;

  /// Finds the player's body, joins the gameplay list, listens to its entity's first contacts.
  void init() override;
  /// The main camera's perspective: 70 degrees, the screen's aspect, near 0.1, far 105.
  void onSceneLoaded() override;
  /// Records a new ground and its world box.
  void update() override;
  /// A first touch of "p_basic" sets the far plane to 125, of "newarena_peqe002" to 180.
  void onFirstTouch(Event& event);

  /// The last ground hit recorded.
  const SweepHit& getLastGroundHit() const { return lastGroundHit; }
  /// The world box of the last ground recorded.
  const AABB& getGroundBox() const { return groundBox; }

 private:
  CharacterControllerComp* characterController = nullptr;
  SweepHit lastGroundHit;
  AABB groundBox;
};
