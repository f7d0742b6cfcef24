#pragma once
// Windows virtual-key codes: the game's code and data files (short-cut tables,
// debug keys) name keys by these numbers, so the layer keeps them and maps
// SDL's scancodes onto them.
#include <cstdint>

namespace platform {

/// Virtual-key codes the game refers to by name; letters and digits are their ASCII capitals.
enum VirtualKeyCode : int {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F12 = 0x7B,
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
  VK_LMENU = 0xA4,
  VK_RMENU = 0xA5,
  VK_OEM_1 = 0xBA,
  VK_OEM_PLUS = 0xBB,
  VK_OEM_COMMA = 0xBC,
  VK_OEM_MINUS = 0xBD,
  VK_OEM_PERIOD = 0xBE,
  VK_OEM_2 = 0xBF,
  VK_OEM_3 = 0xC0,
  VK_OEM_4 = 0xDB,
  VK_OEM_5 = 0xDC,
  VK_OEM_6 = 0xDD,
  VK_OEM_7 = 0xDE,
};

/// Number of virtual-key codes tracked (0-255).
constexpr int kVirtualKeyCount = 256;

/// Maps between SDL scancodes and virtual-key codes.
class VirtualKey {
public:
  /// The virtual-key code of an SDL scancode, 0 when the key has none.
  static int fromScancode(int scancode);
  /// The SDL scancode of a virtual-key code (left-hand variant for Shift/Control/Alt), 0 when none.
  static int toScancode(int vk);
  /// The side-neutral code (VK_SHIFT, VK_CONTROL, VK_MENU) a sided code also sets, or 0.
  static int neutralOf(int vk);
};

} // namespace platform
