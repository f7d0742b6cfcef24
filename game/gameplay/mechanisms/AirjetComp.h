#pragma once
// A vertical column of air: carries the player up to a hovering height, bobs
// it there, lets it jump out and hands it back to its own jump and fall when
// it leaves. It asks the player's controller for the air-jet states and drives
// the player's character body (vertical velocity, gravity, jump speed, a small
// vertical offset) directly.
#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class CharacterControllerComp;
class Entity;
class TransformComp;

class AirjetComp : public aicontroller {
 public:
  AirjetComp() = default;
  /// Leaves the gameplay list.
  ~AirjetComp() override;

  /// Keeps the own transform, joins the gameplay list, registers the states and enters "defaultState".
  void init() override;
  /// Finds the player's transform and character body (none: the jet waits for nothing).
  void onSceneLoaded() override;
  /// The inside test, the enter and leave requests, then the current state while the player is inside.
  void update() override;
  /// "uppingState", "oscilateState", "jumpingState", "downingState", "defaultState".
  void registerStates() override;

  /// Height above the jet at which the player hovers.
  void setTargetHeight(float height) { targetHeight = height; }
  /// Vertical speed gained per second while rising.
  void setAscentRate(float rate) { ascentRate = rate; }

  float catchRadius = 2.0f;     ///< Largest XZ distance of a player inside the column.
  float jetHeight = 150.0f;     ///< The column's top, used as jetHeight + 10000 (in practice no top).
  float clock = 0.0f;           ///< Seconds of updates since the jet started.
  float ascentRate = 833.3333f; ///< Its sixtieth is the rising speed (units a second) the lift eases toward.
  bool playerInside = false;    ///< The player was inside at the last update.
  float jumpStartTime = 0.0f;   ///< Game time at which the player jumped out of the hover.
  float targetHeight = 25.0f;   ///< Hovering height above the jet's position.
  float playerHeight = -1.0f;   ///< Player y minus jet y at the last inside test.
  Vector3 lastPlayerPosition;   ///< The player's position while it rises after a jump.

 private:
  bool isPlayerInside();
  void requestPlayerState(const char* state);
  void defaultState();
  void uppingState();
  /// Highest rising speed for a frame of dt seconds (longer than 1/60 s) gap below the hovering height.
  float riseLimit(float gap, float dt) const;
  void downingState();
  void oscilateState();
  void jumpingState();

  TransformComp* ownTransform = nullptr;
  Entity* player = nullptr;
  TransformComp* playerTransform = nullptr;
  CharacterControllerComp* playerBody = nullptr;
};
