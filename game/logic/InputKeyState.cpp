/*
 * Forwards each key query unchanged to the held InputManager; game() returns one function-local
 * static adapter, built on its first call.
 */
#include "game/logic/InputKeyState.h"

#include "game/core/InputManager.h"

InputKeyState::InputKeyState() : input(&InputManager::get()) {}

bool InputKeyState::isKeyPressed(int virtualKey) const { return input->isKeyPressed(virtualKey); }

bool InputKeyState::isJustPressed(int button) const { return input->isJustPressed(button); }

InputKeyState& InputKeyState::game() {
  static InputKeyState keys;
  return keys;
}
