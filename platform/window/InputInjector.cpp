#include "platform/window/InputInjector.h"

#include "platform/window/VirtualKey.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <cstring>

namespace platform {

namespace {

SDL_Joystick* g_virtualPad = nullptr;
int g_virtualIndex = -1;
// Where the injected pointer stands, in the main window's client coordinates.
int g_pointerX = 0;
int g_pointerY = 0;

uint32_t mainId() {
  Window* w = Window::mainWindow();
  return w ? w->id() : 0;
}

bool pushEvent(SDL_Event& e) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}

bool pushWindowEvent(Uint8 which) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  e.window.windowID = mainId();
  return pushEvent(e);
}

} // namespace

bool InputInjector::key(int vk, bool down) {
  const int scancode = VirtualKey::toScancode(vk);
  if (scancode == 0) return false;
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.windowID = mainId();
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(scancode);
  return pushEvent(e);
}

bool InputInjector::text(const char* utf8) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_TEXTINPUT;
  e.text.windowID = mainId();
  std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
  return pushEvent(e);
}

bool InputInjector::mouseButton(int button, bool down, int x, int y) {
  static const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  if (button < 0 || button > 2) return false;
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = mainId();
  e.button.button = kButtons[button];
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return pushEvent(e);
}

bool InputInjector::mouseMotion(int x, int y) {
  // As SDL reports a real pointer: the movement is counted from the point it left, which only
  // the person moves (a headless driver has no pointer for the program to warp).
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = mainId();
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = x - g_pointerX;
  e.motion.yrel = y - g_pointerY;
  g_pointerX = x;
  g_pointerY = y;
  return pushEvent(e);
}

bool InputInjector::mouseMove(int dx, int dy) { return mouseMotion(g_pointerX + dx, g_pointerY + dy); }

bool InputInjector::wheel(int notches) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = mainId();
  e.wheel.y = notches;
  e.wheel.preciseY = static_cast<float>(notches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return pushEvent(e);
}

bool InputInjector::focus(bool gained) {
  return pushWindowEvent(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool InputInjector::closeWindow() { return pushWindowEvent(SDL_WINDOWEVENT_CLOSE); }

bool InputInjector::attachPad() {
  if (g_virtualPad) return true;
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
  g_virtualIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                             SDL_CONTROLLER_BUTTON_MAX, 0);
  if (g_virtualIndex < 0) return false;
  g_virtualPad = SDL_JoystickOpen(g_virtualIndex);
  if (!g_virtualPad) {
    SDL_JoystickDetachVirtual(g_virtualIndex);
    g_virtualIndex = -1;
    return false;
  }
  // SDL takes the first value it sees on an axis as that axis's rest; give it
  // the real rest (sticks centred, triggers released) before anything moves.
  setPad(XInputGamepad{});
  SDL_JoystickUpdate();
  // Opening the controller later would put the axes back to rest after a test
  // has moved them, so the pad layer opens it now.
  XInputState state;
  for (uint32_t user = 0; user < kMaxPads; ++user) GamePad::getState(user, state);
  return true;
}

bool InputInjector::setPad(const XInputGamepad& pad) {
  if (!g_virtualPad) return false;
  // The virtual controller's default mapping puts button N on SDL button N and axis N on SDL axis N.
  static const struct { SDL_GameControllerButton button; uint16_t mask; } kBits[] = {
      {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
      {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
      {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
      {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
      {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
      {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
  };
  for (const auto& b : kBits)
    SDL_JoystickSetVirtualButton(g_virtualPad, b.button, (pad.wButtons & b.mask) ? 1 : 0);
  auto down = [](int16_t y) { return static_cast<Sint16>(y == -32768 ? 32767 : -y); };
  // SDL spreads a trigger's raw -32768..32767 over 0..32767; aim at the middle of the byte's step.
  auto trigger = [](uint8_t t) { return static_cast<Sint16>(t == 0 ? -32768 : (t * 128 + 64) * 2 - 32768); };
  SDL_JoystickSetVirtualAxis(g_virtualPad, SDL_CONTROLLER_AXIS_LEFTX, pad.sThumbLX);
  SDL_JoystickSetVirtualAxis(g_virtualPad, SDL_CONTROLLER_AXIS_LEFTY, down(pad.sThumbLY));
  SDL_JoystickSetVirtualAxis(g_virtualPad, SDL_CONTROLLER_AXIS_RIGHTX, pad.sThumbRX);
  SDL_JoystickSetVirtualAxis(g_virtualPad, SDL_CONTROLLER_AXIS_RIGHTY, down(pad.sThumbRY));
  SDL_JoystickSetVirtualAxis(g_virtualPad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, trigger(pad.bLeftTrigger));
  SDL_JoystickSetVirtualAxis(g_virtualPad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger(pad.bRightTrigger));
  return true;
}

void InputInjector::detachPad() {
  if (!g_virtualPad) return;
  SDL_JoystickClose(g_virtualPad);
  SDL_JoystickDetachVirtual(g_virtualIndex);
  g_virtualPad = nullptr;
  g_virtualIndex = -1;
}

} // namespace platform
