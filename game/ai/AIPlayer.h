#pragma once
// The player entity's controller: the life both characters share, which of
// the two is active and the switch between them, the attacker slots that
// enemies take around the player, the fight check and gravity. Requests and
// messages for the player reach the active character through it.
#include <string>
#include <vector>

#include "game/ai/aicontroller.h"

class AIPlayerHun;
class AIPlayerPo;
class CharacterControllerComp;
class CharacterMovements;
class Event;
class SoundComp;

class AIPlayer : public aicontroller {
 public:
  AIPlayer();
  /// Leaves the AI manager, the respawn event and the script parameters.
  ~AIPlayer() override;

  /// States, characters, AI manager, respawn, script parameters.
  void init() override;
  /// Scene reset: life and slots back, the active character entered again.
  void onSceneReset() override;
  /// Switch input, slot cleanup, gravity, fight check, state, inactive character's timers.
  void update() override;
  /// Passes the request to the active character's controllers.
  void requestState(const std::string& name) override;
  /// Whether the character in play knows a state of that name (true during a switch, when a
  /// request reaches nobody).
  bool activeCharacterKnows(const std::string& name) const;
  /// Passes the message to the active character; a taken hit costs life.
  bool onMessage(const std::string& name, EventParams* params) override;
  /// Resets and adds "changeToHun", "changeToPo", "hun", "po".
  void registerStates() override;

  /// Life is above 0.
  bool isAlive() const { return playerLife > 0.0f; }
  /// False only while po is active and invisible.
  bool isVisible() const;
  /// Both characters run along the camera spline.
  void enableRace();
  /// Freezes the active character's animation for seconds (hit pauses).
  void pauseActiveAnimation(float seconds);
  /// Asks for a switch of character (ignored while the active one is busy or a switch is under way).
  void requestSwitch();
  /// The controlled character's name: the state when it is "po" or "hun", else empty (mid-switch).
  std::string getActivePlayerName() const;

  /// Puts the entity id into the first empty slot; false when none is empty.
  bool takeAttackerSlot(int entityId);
  /// Empties every slot that holds the id.
  void releaseAttackerSlot(int entityId);
  /// The id in the slot after the one holding the id (wrapping), -1 for an empty slot; -1 when not held.
  int getNextAttacker(int entityId) const;
  /// Some slot is empty.
  bool hasFreeAttackerSlot() const;
  /// Some slot holds the id.
  bool hasAttacker(int entityId) const;
  /// The slots, -1 for an empty one.
  const std::vector<int>& getAttackerSlots() const { return attackerSlots; }

  /// Back to the values of a (re)start.
  void resetFields();

  float playerLife = 300.0f;         ///< Life shared by both characters ("playerLife").
  bool gravityOn = true;             ///< Handed to the body every frame ("gravityOn").
  std::vector<int> attackerSlots;    ///< Entity ids of the attackers, -1 empty.
  int attackerSlotCount = 3;         ///< Number of slots.
  AIPlayerHun* hun = nullptr;        ///< Controller of the entity tagged "hun".
  AIPlayerPo* po = nullptr;          ///< Controller of the entity tagged "po".
  float switchTimer = 0.0f;          ///< Seconds since the last honoured switch press (the longer of delta and frameTime a frame).
  float warCheckTimer = 0.0f;        ///< Accumulator of the fight check.
  bool isOnWar = false;              ///< An enemy is near ("isOnWar").
  bool previousIsOnWar = false;      ///< Value at the last check.
  bool isPoVisible = true;           ///< Po is the shown character ("isPoVisible").
  CharacterControllerComp* body = nullptr;  ///< The owner's character body.
  CharacterMovements* movements = nullptr;  ///< The owner's movement controller.
  SoundComp* sound = nullptr;               ///< The owner's sounds.
  bool firstSwitch = true;           ///< The next switch is the silent one of a (re)start.
  bool pauseDead = false;            ///< Life does not decrease ("pauseDead").

 private:
  void changeToHun();
  void changeToPo();
  void hunState();
  void poState();
  void onRespawn(Event& event);
  void switchEffects(const char* particles);
  bool poHasController() const;
  bool registered_ = false;
};
