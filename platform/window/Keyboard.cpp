#include "platform/window/Keyboard.h"

#include "platform/window/Cursor.h"
#include "platform/window/VirtualKey.h"

#include <SDL.h>
#include <atomic>

namespace platform {

namespace {

// Indexed by virtual-key code; side-neutral codes are derived on read.
std::atomic<bool> g_down[kVirtualKeyCount];
// Counts a key's goings from up to down, emptied when the frame's sample takes them: every
// press between two samples counts, however long the frame and however short the press.
std::atomic<int> g_presses[kVirtualKeyCount];

int inputWatch(void*, SDL_Event* e) {
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Keyboard::noteScancode(e->key.keysym.scancode, e->type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      Cursor::noteMotion(e->motion.windowID, e->motion.x, e->motion.y, e->motion.xrel, e->motion.yrel);
      break;
    default:
      break;
  }
  return 1;
}

} // namespace

short Keyboard::getAsyncKeyState(int vk) { return isKeyDown(vk) ? static_cast<short>(0x8000) : 0; }

bool Keyboard::isKeyDown(int vk) {
  if (vk < 0 || vk >= kVirtualKeyCount) return false;
  switch (vk) {
    case VK_SHIFT: return g_down[VK_LSHIFT] || g_down[VK_RSHIFT];
    case VK_CONTROL: return g_down[VK_LCONTROL] || g_down[VK_RCONTROL];
    case VK_MENU: return g_down[VK_LMENU] || g_down[VK_RMENU];
    default: return g_down[vk];
  }
}

void Keyboard::takePresses(int* out, int count) {
  int presses[kVirtualKeyCount];
  for (int vk = 0; vk < kVirtualKeyCount; ++vk) presses[vk] = g_presses[vk].exchange(0);
  presses[VK_SHIFT] += presses[VK_LSHIFT] + presses[VK_RSHIFT];
  presses[VK_CONTROL] += presses[VK_LCONTROL] + presses[VK_RCONTROL];
  presses[VK_MENU] += presses[VK_LMENU] + presses[VK_RMENU];
  for (int vk = 0; vk < count; ++vk) out[vk] = vk < kVirtualKeyCount ? presses[vk] : 0;
}

void Keyboard::noteScancode(int scancode, bool down) {
  const int vk = VirtualKey::fromScancode(scancode);
  if (vk == 0) return;
  // Auto-repeat downs of a held key are not new presses.
  if (!g_down[vk].exchange(down) && down) ++g_presses[vk];
}

void Keyboard::releaseAll() {
  for (auto& k : g_down) k = false;
  for (auto& k : g_presses) k = 0;
}

void Keyboard::installWatch() {
  // SDL drops its watches when the event subsystem stops; removing first keeps one copy.
  SDL_DelEventWatch(inputWatch, nullptr);
  SDL_AddEventWatch(inputWatch, nullptr);
}

} // namespace platform
