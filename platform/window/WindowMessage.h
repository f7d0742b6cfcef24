#pragma once
// Window messages with the Windows numbers and parameter packing that the game's
// window procedure expects: mouse position in lParam (x low word, y high word),
// wheel delta in the high word of wParam in units of 120, key code in wParam.
#include <cstdint>

namespace platform {

class Window;

/// Message numbers, as Windows defines them.
enum WindowMessageId : uint32_t {
  WM_NULL = 0x0000,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MOUSEWHEEL = 0x020A,
};

/// One wheel notch, in the units of a WM_MOUSEWHEEL delta.
constexpr int kWheelDelta = 120;

/// A message taken from the queue.
struct WindowMessage {
  Window* window = nullptr;  ///< the window it is addressed to; null for WM_QUIT
  uint32_t message = WM_NULL;  ///< one of WindowMessageId
  uintptr_t wParam = 0;  ///< first parameter
  intptr_t lParam = 0;  ///< second parameter
};

/// A window procedure: handles a message and returns its result.
using WindowProc = intptr_t (*)(Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/// The signed high word of a parameter (the wheel delta of WM_MOUSEWHEEL).
inline int highWordSigned(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
/// The signed low word of a parameter (the x of a mouse message).
inline int lowWordSigned(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
/// Packs two 16-bit values the way mouse messages carry a point.
inline intptr_t makeLong(int low, int high) {
  return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

} // namespace platform
