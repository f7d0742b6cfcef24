/*
 * Presents SDL game controllers as XInput-style pads with up to kMaxPads users. Each user owns a
 * Slot holding the open controller, its last reported state, a packet counter and the last asked
 * motor speeds. controllerFor ties a user to a controller lazily on first use and releases it when
 * the device is detached. getState reads buttons, triggers and sticks into XInput ranges and
 * directions. closeAll closes every controller, and forgetAll clears the slots without calling
 * SDL.
 */
#include "platform/window/GamePad.h"

#include <SDL.h>

namespace platform {

namespace {

struct Slot {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID instance = -1;
  // The state last reported to the caller, compared against to decide when packet changes.
  XInputGamepad last;
  // Like XInput's packet number: it grows by one only when the pad state differs from the last
  // call.
  uint32_t packet = 0;
  // Kept even when no controller is open, so lastVibration reports what was asked.
  uint16_t leftMotor = 0;
  uint16_t rightMotor = 0;
};

Slot g_slots[kMaxPads];

// Keeps one physical controller from being given to two users.
bool alreadyOpen(SDL_JoystickID id) {
  for (const Slot& s : g_slots)
    if (s.controller && s.instance == id) return true;
  return false;
}

// Users are given pads in the order SDL lists them; a pad that goes away frees its user.
SDL_GameController* controllerFor(uint32_t user) {
  if (user >= kMaxPads || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return nullptr;
  Slot& slot = g_slots[user];
  // A detached controller is closed and the whole slot reset, which also clears its packet count
  // and stored motor speeds.
  if (slot.controller && !SDL_GameControllerGetAttached(slot.controller)) {
    SDL_GameControllerClose(slot.controller);
    slot = Slot{};
  }
  if (slot.controller) return slot.controller;
  const int n = SDL_NumJoysticks();
  // Takes the first game controller in SDL's order that no other user holds; joysticks without a
  // controller mapping are skipped.
  for (int i = 0; i < n; ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (alreadyOpen(id)) continue;
    if (SDL_GameController* gc = SDL_GameControllerOpen(i)) {
      slot.controller = gc;
      slot.instance = id;
      return gc;
    }
  }
  return nullptr;
}

// Maps SDL's 0 to 32767 trigger range onto 0 to 255: 32767 shifted by 7 gives 255, and 16384 gives
// 128.
uint8_t triggerByte(Sint16 v) { return v <= 0 ? 0 : static_cast<uint8_t>(v >> 7); }

// SDL's Y axes grow downwards; XInput's grow upwards.
int16_t flipY(Sint16 v) { return v == -32768 ? 32767 : static_cast<int16_t>(-v); }

struct ButtonBit {
  SDL_GameControllerButton button;
  uint16_t mask;
};

constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

bool samePad(const XInputGamepad& a, const XInputGamepad& b) {
  return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger && a.bRightTrigger == b.bRightTrigger &&
         a.sThumbLX == b.sThumbLX && a.sThumbLY == b.sThumbLY && a.sThumbRX == b.sThumbRX &&
         a.sThumbRY == b.sThumbRY;
}

} // namespace

bool GamePad::getState(uint32_t userIndex, XInputState& out) {
  if (userIndex >= kMaxPads || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
  // Refreshes SDL's controller state, so the reads below see current values without an event pump.
  SDL_GameControllerUpdate();
  SDL_GameController* gc = controllerFor(userIndex);
  if (!gc) return false;
  XInputGamepad pad;
  for (const ButtonBit& b : kButtons)
    if (SDL_GameControllerGetButton(gc, b.button)) pad.wButtons |= b.mask;
  pad.bLeftTrigger = triggerByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  pad.bRightTrigger = triggerByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  pad.sThumbLX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX);
  pad.sThumbLY = flipY(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY));
  pad.sThumbRX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTX);
  pad.sThumbRY = flipY(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTY));
  Slot& slot = g_slots[userIndex];
  // Only a real change bumps the packet, so a caller can compare packet numbers to skip unchanged
  // input.
  if (!samePad(pad, slot.last)) {
    slot.last = pad;
    ++slot.packet;
  }
  out.dwPacketNumber = slot.packet;
  out.Gamepad = pad;
  return true;
}

bool GamePad::setVibration(uint32_t userIndex, uint16_t leftMotor, uint16_t rightMotor) {
  // Only the index is checked here; the speeds are stored before a controller is looked up, so
  // they survive a missing pad.
  if (userIndex >= kMaxPads) return false;
  g_slots[userIndex].leftMotor = leftMotor;
  g_slots[userIndex].rightMotor = rightMotor;
  SDL_GameController* gc = controllerFor(userIndex);
  if (!gc) return false;
  // XInput keeps the motors at the set speed until told otherwise; SDL wants a
  // duration, so ask for the longest it allows.
  return SDL_GameControllerRumble(gc, leftMotor, rightMotor, 0xFFFF) == 0;
}

void GamePad::lastVibration(uint32_t userIndex, uint16_t& leftMotor, uint16_t& rightMotor) {
  // Out-of-range users report both motors off.
  leftMotor = rightMotor = 0;
  if (userIndex >= kMaxPads) return;
  leftMotor = g_slots[userIndex].leftMotor;
  rightMotor = g_slots[userIndex].rightMotor;
}

void GamePad::closeAll() {
  for (Slot& s : g_slots) {
    if (s.controller) SDL_GameControllerClose(s.controller);
    // Resetting also clears the packet counts, last states and motor speeds.
    s = Slot{};
  }
}

} // namespace platform

namespace platform {

void GamePad::forgetAll() {
  // Drops every handle without closing it, so no SDL call is made here.
  for (Slot& s : g_slots) s = Slot{};
}

} // namespace platform
