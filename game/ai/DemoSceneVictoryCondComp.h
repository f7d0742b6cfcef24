#pragma once
// The level's death watch: when the player has no life left or falls below
// the level, it tells everyone ("player_dead"), waits, holds the player's body
// at the last checkpoint for a moment and sends "respawn_to_last_checkpoint",
// on which the player's controllers and the camera reset themselves. The level
// script moves the checkpoint.
#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"
#include "platform/d3dx/d3dx_math.h"

class AIPlayer;
class CharacterControllerComp;
class Event;
class TransformComp;

class DemoSceneVictoryCondComp : public aicontroller {
 public:
  /// Below this height the player has fallen off the level.
  static constexpr float kFallHeight = -5.0f;
  /// Seconds between "player_dead" and the move to the checkpoint.
  static constexpr float kDeadWait = 2.0f;
  /// Seconds the body is held at the checkpoint before "respawn_to_last_checkpoint".
  static constexpr float kHoldAtCheckpoint = 0.2f;

  /// Registers "enableVictory" with the script switches.
  DemoSceneVictoryCondComp();
  /// Leaves the gameplay list, the event and the script switches.
  ~DemoSceneVictoryCondComp() override;

  /// States "idle", "playerDead", "goToLastCheckpoint" (enters "idle"); joins the gameplay list;
  /// listens to "trigger_first_enter".
  void init() override;
  /// Takes the player's controller, body and transform, and its pose as the first checkpoint.
  void onSceneLoaded() override;
  /// Runs the current state.
  void update() override;
  /// Stops listening (the entity is leaving).
  void markForRemoval() override;
  /// Nothing: the states are added by init.
  void registerStates() override {}

  /// Stores the respawn pose.
  void setCheckpoint(const Vector3& position, const D3DXQUATERNION& rotation);
  /// A check trigger entered: the "enter_checkpoint" particles play again.
  void onTriggerFirstEnter(Event& event);

  D3DXQUATERNION checkpointRotation{0, 0, 0, 1};  ///< Rotation given on a respawn.
  Vector3 checkpointPosition;                      ///< Position given on a respawn.
  AIPlayer* playerController = nullptr;            ///< The player's controller; not owned.
  CharacterControllerComp* body = nullptr;         ///< The player's body; not owned.
  TransformComp* playerTransform = nullptr;        ///< The player's transform; not owned.
  float timer = 0.0f;                              ///< Seconds in the current timed state.
  bool fellOff = false;                            ///< The last death was a fall below the level.
  bool enableVictory = false;                      ///< Script switch "enableVictory"; nothing reads it here.

 private:
  void idle();
  void playerDead();
  void goToLastCheckpoint();
  bool listening_ = false;
};
