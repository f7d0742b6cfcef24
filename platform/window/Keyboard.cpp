#include "platform/window/Keyboard.h"

#include "platform/window/Cursor.h"
#include "platform/window/VirtualKey.h"

#include <SDL.h>
#include <atomic>

namespace platform {

namespace {

// Indexed by virtual-key code; side-neutral codes are derived on read.
std::atomic<bool> g_down[kVirtualKeyCount];
// Set when a key goes from up to down, cleared when the frame's sample takes it: a key
// pressed and released between two samples still counts once, however long the frame.
std::atomic<bool> g_pressed[kVirtualKeyCount];

int inputWatch(void*, SDL_Event* e) {
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Keyboard::noteScancode(e->key.keysym.scancode, e->type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      Cursor::noteMotion(e->motion.windowID, e->motion.x, e->motion.y);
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

void Keyboard::takePresses(bool* out, int count) {
  bool marks[kVirtualKeyCount];
  for (int vk = 0; vk < kVirtualKeyCount; ++vk) marks[vk] = g_pressed[vk].exchange(false);
  marks[VK_SHIFT] = marks[VK_SHIFT] || marks[VK_LSHIFT] || marks[VK_RSHIFT];
  marks[VK_CONTROL] = marks[VK_CONTROL] || marks[VK_LCONTROL] || marks[VK_RCONTROL];
  marks[VK_MENU] = marks[VK_MENU] || marks[VK_LMENU] || marks[VK_RMENU];
  for (int vk = 0; vk < count; ++vk) out[vk] = vk < kVirtualKeyCount && marks[vk];
}

void Keyboard::noteScancode(int scancode, bool down) {
  const int vk = VirtualKey::fromScancode(scancode);
  if (vk == 0) return;
  // Auto-repeat downs of a held key are not new presses.
  if (!g_down[vk].exchange(down) && down) g_pressed[vk] = true;
}

void Keyboard::releaseAll() {
  for (auto& k : g_down) k = false;
  for (auto& k : g_pressed) k = false;
}

void Keyboard::installWatch() {
  // SDL drops its watches when the event subsystem stops; removing first keeps one copy.
  SDL_DelEventWatch(inputWatch, nullptr);
  SDL_AddEventWatch(inputWatch, nullptr);
}

} // namespace platform
