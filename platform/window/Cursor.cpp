#include "platform/window/Cursor.h"

#include <SDL.h>
#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_x{0};
std::atomic<int> g_y{0};
std::atomic<bool> g_visible{true};
std::atomic<bool> g_held{false};
bool g_refused = false;
// Movement since the last take; the watch adds to it from whichever thread pushes events.
std::atomic<int> g_dx{0};
std::atomic<int> g_dy{0};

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

bool Cursor::hold(bool held) {
  const bool changed = g_held.exchange(held) != held;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  if ((SDL_GetRelativeMouseMode() == SDL_TRUE) == held) return held;
  // A driver that refused once (a headless one) is not asked again every frame for the same.
  if (!changed && g_refused) return false;
  // A pointer put back at a fixed point each frame reads as a jump wherever that point is not
  // inside the window; the relative mode keeps it in the window and reports the device's own
  // movement, the same at every window size and position. SDL keeps the mode, giving the
  // pointer back and taking it again as the focus goes and comes, and drops it with the video
  // subsystem (then it is asked again).
  g_refused = SDL_SetRelativeMouseMode(held ? SDL_TRUE : SDL_FALSE) != 0;
  return held && !g_refused;
}

bool Cursor::isHeld() { return g_held; }

MouseMotion Cursor::takeMotion() { return MouseMotion{g_dx.exchange(0), g_dy.exchange(0)}; }

void Cursor::noteMotion(uint32_t windowId, int x, int y, int dx, int dy) {
  g_dx += dx;
  g_dy += dy;
  int wx = 0, wy = 0;
  if (windowId != 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowPosition(w, &wx, &wy);
  }
  g_x = wx + x;
  g_y = wy + y;
}

} // namespace platform
