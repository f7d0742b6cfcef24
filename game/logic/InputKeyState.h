#pragma once
// The logic controller's keyboard in the game: the core input manager's
// per-frame snapshot, read through the KeyState seam.
#include "game/logic/KeyState.h"

class InputManager;

class InputKeyState : public KeyState {
 public:
  /// Reads the game's input manager.
  InputKeyState();
  /// Reads the given input manager (tests hand in their own).
  explicit InputKeyState(const InputManager& input) : input(&input) {}

  /// The input manager's key table: down now and up the frame before.
  bool isKeyPressed(int virtualKey) const override;
  /// The input manager's button table: down now, up before, held under 0.1 s.
  bool isJustPressed(int button) const override;

  /// The adapter the game hands the logic controller (reads the game's input manager).
  static InputKeyState& game();

 private:
  const InputManager* input;
};
