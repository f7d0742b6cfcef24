#include "platform/window/MessageQueue.h"

#include "platform/window/VirtualKey.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <cmath>

namespace platform {

namespace {

struct Pending {
  uint32_t windowId;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// One SDL event becomes at most a few messages (a text event of several
// characters, a key and its character); a fixed ring keeps this allocation-free.
constexpr int kRingSize = 64;
Pending g_ring[kRingSize];
int g_head = 0;
int g_count = 0;
bool g_quitPosted = false;
int g_quitCode = 0;

void push(uint32_t windowId, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (g_count == kRingSize) return;  // a burst this large only loses typed characters
  g_ring[(g_head + g_count) % kRingSize] = Pending{windowId, message, wParam, lParam};
  ++g_count;
}

uint32_t addressOf(uint32_t windowId) {
  if (windowId != 0) return windowId;
  // Events pushed without a window (tests, SDL_QUIT) go to the main window.
  Window* w = Window::mainWindow();
  return w ? w->id() : 0;
}

// Decodes UTF-8 into characters the game reads as single bytes: Latin-1 stays
// itself, anything beyond it becomes '?'. Malformed bytes are skipped.
void pushText(uint32_t windowId, const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + SDL_strlen(text);
  while (p < end) {
    unsigned c = *p;
    int extra = 0;
    if (c < 0x80) extra = 0;
    else if ((c & 0xE0) == 0xC0) { extra = 1; c &= 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; c &= 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; c &= 0x07; }
    else { ++p; continue; }
    if (end - p <= extra) break;
    bool ok = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (p[i] & 0x3F);
    }
    if (!ok) { ++p; continue; }
    p += extra + 1;
    push(windowId, WM_CHAR, c <= 0xFF ? c : '?', 1);
  }
}

void translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      const uint32_t id = addressOf(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: push(id, WM_SETFOCUS, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: push(id, WM_KILLFOCUS, 0, 0); break;
        case SDL_WINDOWEVENT_CLOSE: push(id, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: push(id, WM_SIZE, 0, makeLong(e.window.data1, e.window.data2)); break;
        default: break;
      }
      break;
    }
    case SDL_QUIT:
      // SDL reports a termination request (or the last window closing) this way;
      // the window is asked to close so the usual destroy sequence runs.
      if (Window* w = Window::mainWindow()) push(w->id(), WM_CLOSE, 0, 0);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = VirtualKey::fromScancode(e.key.keysym.scancode);
      if (vk == 0) break;
      if (const int neutral = VirtualKey::neutralOf(vk)) vk = neutral;
      const uint32_t id = addressOf(e.key.windowID);
      const bool down = e.type == SDL_KEYDOWN;
      const intptr_t flags = down ? (e.key.repeat ? (1 << 30) | 1 : 1) : static_cast<intptr_t>(0xC0000001u);
      push(id, down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(vk), flags);
      // Keys that type control characters; SDL's text events leave them out.
      if (down && (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE))
        push(id, WM_CHAR, static_cast<uintptr_t>(vk), 1);
      break;
    }
    case SDL_TEXTINPUT:
      pushText(addressOf(e.text.windowID), e.text.text);
      break;
    case SDL_MOUSEMOTION:
      push(addressOf(e.motion.windowID), WM_MOUSEMOVE, 0, makeLong(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      uint32_t msg = 0;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: break;
      }
      if (msg) push(addressOf(e.button.windowID), msg, 0, makeLong(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      // Positive away from the user, one notch = 120, whatever the system's scroll direction.
      float notches = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      long delta = std::lround(notches * kWheelDelta);
      if (delta == 0) break;
      if (delta > 32767) delta = 32767;
      if (delta < -32768) delta = -32768;
      const uintptr_t wParam = static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16;
      push(addressOf(e.wheel.windowID), WM_MOUSEWHEEL, wParam, makeLong(e.wheel.mouseX, e.wheel.mouseY));
      break;
    }
    default:
      break;
  }
}

bool popPending(WindowMessage& out) {
  while (g_count > 0) {
    const Pending p = g_ring[g_head];
    g_head = (g_head + 1) % kRingSize;
    --g_count;
    Window* w = Window::fromId(p.windowId);
    if (!w) continue;  // its window is gone
    out.window = w;
    out.message = p.message;
    out.wParam = p.wParam;
    out.lParam = p.lParam;
    return true;
  }
  return false;
}

} // namespace

bool MessageQueue::peekMessage(WindowMessage& out) {
  if (popPending(out)) return true;
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      translate(e);
      if (popPending(out)) return true;
    }
  }
  if (g_quitPosted) {
    g_quitPosted = false;
    out = WindowMessage{};
    out.message = WM_QUIT;
    out.wParam = static_cast<uintptr_t>(g_quitCode);
    return true;
  }
  return false;
}

intptr_t MessageQueue::dispatchMessage(const WindowMessage& msg) {
  if (!msg.window) return 0;
  return msg.window->sendMessage(msg.message, msg.wParam, msg.lParam);
}

void MessageQueue::postQuitMessage(int exitCode) {
  g_quitPosted = true;
  g_quitCode = exitCode;
}

void MessageQueue::clear() {
  g_head = 0;
  g_count = 0;
  g_quitPosted = false;
  g_quitCode = 0;
  if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

} // namespace platform
