#include "platform/window/Cursor.h"

#include <SDL.h>
#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_x{0};
std::atomic<int> g_y{0};
std::atomic<bool> g_visible{true};

SDL_Window* windowAt(int x, int y, int& wx, int& wy) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  SDL_Window* w = SDL_GetMouseFocus();
  if (!w) w = SDL_GetKeyboardFocus();
  if (!w) return nullptr;
  int cw = 0, ch = 0;
  SDL_GetWindowPosition(w, &wx, &wy);
  SDL_GetWindowSize(w, &cw, &ch);
  if (x < wx || y < wy || x >= wx + cw || y >= wy + ch) return nullptr;
  return w;
}
} // namespace

ScreenPoint Cursor::getPos() { return ScreenPoint{g_x.load(), g_y.load()}; }

void Cursor::setPos(int x, int y) {
  g_x = x;
  g_y = y;
  // Warping outside every window would be clamped by SDL and report a different
  // point than the one asked for; there the tracked position alone moves.
  int wx = 0, wy = 0;
  if (SDL_Window* w = windowAt(x, y, wx, wy)) SDL_WarpMouseInWindow(w, x - wx, y - wy);
}

void Cursor::show(bool visible) {
  g_visible = visible;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool Cursor::isVisible() { return g_visible; }

void Cursor::noteMotion(uint32_t windowId, int x, int y) {
  int wx = 0, wy = 0;
  if (windowId != 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowPosition(w, &wx, &wy);
  }
  g_x = wx + x;
  g_y = wy + y;
}

} // namespace platform
