/*
 * Builds two look-up tables on first use: SDL scancode to virtual-key code, and virtual-key code
 * back to a scancode. fromScancode and toScancode check that their argument is in range and read a
 * table. neutralOf needs no table; it maps a left- or right-hand modifier onto its side-neutral
 * code.
 */
#include "platform/window/VirtualKey.h"

#include <SDL_scancode.h>

namespace platform {

namespace {

struct KeyPair {
  SDL_Scancode scancode;
  int vk;
};

// Keys past the letters, digits and F-keys, which are filled in by loops below.
constexpr KeyPair kNamedKeys[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},     {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN},      {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},        {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},      {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},       {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},            {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},          {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},        {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_INSERT, VK_INSERT},      {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},  {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},   {SDL_SCANCODE_LSHIFT, VK_LSHIFT},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT},      {SDL_SCANCODE_LCTRL, VK_LCONTROL},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL},     {SDL_SCANCODE_LALT, VK_LMENU},
    {SDL_SCANCODE_RALT, VK_RMENU},         {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},        {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},  {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
};

// A zero in either table means the key has no mapping. Every enum value is below kVirtualKeyCount
// (256), so an unsigned char holds each code in toVk.
struct Tables {
  unsigned char toVk[SDL_NUM_SCANCODES] = {};
  unsigned short toScan[kVirtualKeyCount] = {};

  Tables() {
    for (int i = 0; i < 26; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'A' + i);
    // SDL orders the digit row 1..9, 0.
    for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), '1' + i);
    set(SDL_SCANCODE_0, '0');
    // Twelve passes fill VK_F1 (0x70) through VK_F12 (0x7B).
    for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), VK_F1 + i);
    // Pass i maps keypad digit i+1; for example i=4 maps SDL_SCANCODE_KP_5 to VK_NUMPAD0+5, which
    // is 0x65.
    for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), VK_NUMPAD0 + 1 + i);
    set(SDL_SCANCODE_KP_0, VK_NUMPAD0);
    for (const KeyPair& k : kNamedKeys) set(k.scancode, k.vk);
    // Side-neutral codes answer for the left-hand key when a caller asks to press them.
    toScan[VK_SHIFT] = SDL_SCANCODE_LSHIFT;
    // No set call writes a side-neutral code, so without these lines toScancode(VK_SHIFT) and the
    // others would return 0.
    toScan[VK_CONTROL] = SDL_SCANCODE_LCTRL;
    toScan[VK_MENU] = SDL_SCANCODE_LALT;
  }

  void set(SDL_Scancode s, int vk) {
    toVk[s] = static_cast<unsigned char>(vk);
    // The first scancode set for a code wins in reverse. Return comes before keypad Enter in
    // kNamedKeys, so toScancode(VK_RETURN) gives SDL_SCANCODE_RETURN, yet both scancodes map
    // forward to VK_RETURN.
    if (toScan[vk] == 0) toScan[vk] = static_cast<unsigned short>(s);
  }
};

const Tables& tables() {
  // A function-local static is built on the first call, and the language builds it only once even
  // when first calls overlap.
  static const Tables t;
  return t;
}

} // namespace

int VirtualKey::fromScancode(int scancode) {
  // Values outside the table also return 0 instead of being read past the array's end.
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return tables().toVk[scancode];
}

int VirtualKey::toScancode(int vk) {
  if (vk <= 0 || vk >= kVirtualKeyCount) return 0;
  return tables().toScan[vk];
}

int VirtualKey::neutralOf(int vk) {
  // A neutral code passed in, or any other key, gives 0.
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return 0;
  }
}

} // namespace platform
