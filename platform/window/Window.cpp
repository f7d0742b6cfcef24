#include "platform/window/Window.h"

#include "platform/window/SdlSession.h"

#include <SDL.h>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

struct ClassEntry {
  std::string name;
  WindowProc proc = nullptr;
};

// A game has one or two windows; fixed tables keep the look-up from allocating.
constexpr size_t kMaxClasses = 8;
constexpr size_t kMaxWindows = 8;
std::array<ClassEntry, kMaxClasses> g_classes;
std::array<Window*, kMaxWindows> g_windows{};

ClassEntry* findClass(const std::string& name) {
  for (ClassEntry& c : g_classes)
    if (!c.name.empty() && c.name == name) return &c;
  return nullptr;
}

} // namespace

bool Window::registerClass(const std::string& name, WindowProc proc) {
  if (name.empty() || findClass(name)) return false;
  for (ClassEntry& c : g_classes) {
    if (c.name.empty()) {
      c.name = name;
      c.proc = proc;
      return true;
    }
  }
  return false;
}

bool Window::unregisterClass(const std::string& name) {
  ClassEntry* c = findClass(name);
  if (!c) return false;
  *c = ClassEntry{};
  return true;
}

Window* Window::create(const WindowDesc& desc) {
  const ClassEntry* cls = findClass(desc.className);
  if (!cls) {
    std::fprintf(stderr, "window: class \"%s\" is not registered\n", desc.className.c_str());
    return nullptr;
  }
  if (desc.clientWidth <= 0 || desc.clientHeight <= 0) {
    std::fprintf(stderr, "window: client size %dx%d is not usable\n", desc.clientWidth, desc.clientHeight);
    return nullptr;
  }
  size_t slot = kMaxWindows;
  for (size_t i = 0; i < kMaxWindows; ++i)
    if (!g_windows[i]) { slot = i; break; }
  if (slot == kMaxWindows) {
    std::fprintf(stderr, "window: too many windows\n");
    return nullptr;
  }
  if (!SdlSession::acquireVideo()) return nullptr;
  // SDL falls back to a driver that shows nothing when no display answers; a
  // game nobody can see would run unseen forever. Only a run that asks for such
  // a driver by name (tests, scripted runs) gets one.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (SdlSession::isHeadless() && !(asked && driver && SDL_strcasecmp(asked, driver) == 0)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "window: no display: none could be opened (DISPLAY=%s); set SDL_VIDEODRIVER=offscreen to run "
                 "without one\n",
                 display && *display ? display : "unset");
    SdlSession::releaseVideo();
    return nullptr;
  }

  // The device layer creates a GL 4.5 core context on this window; the
  // framebuffer attributes must be chosen before the window exists.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
  SDL_Window* sw = SDL_CreateWindow(desc.caption.c_str(), 0, 0, desc.clientWidth, desc.clientHeight, flags);
  if (!sw) {
    std::fprintf(stderr, "window: cannot create a %dx%d window: %s\n", desc.clientWidth, desc.clientHeight,
                 SDL_GetError());
    SdlSession::releaseVideo();
    return nullptr;
  }
  Window* w = new Window();
  w->window_ = sw;
  w->id_ = SDL_GetWindowID(sw);
  w->width_ = desc.clientWidth;
  w->height_ = desc.clientHeight;
  w->proc_ = cls->proc;
  w->caption_ = desc.caption;
  w->className_ = desc.className;
  g_windows[slot] = w;
  return w;
}

Window* Window::fromId(uint32_t id) {
  for (Window* w : g_windows)
    if (w && w->id_ == id) return w;
  return nullptr;
}

Window* Window::mainWindow() {
  for (Window* w : g_windows)
    if (w && !w->destroying_) return w;
  return nullptr;
}

void Window::show() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void Window::destroy() {
  if (destroying_) return;
  destroying_ = true;
  // The procedure releases what it built on the window (the device) while the window still exists.
  sendMessage(WM_DESTROY, 0, 0);
  for (Window*& slot : g_windows)
    if (slot == this) slot = nullptr;
  // Messages still queued for it are dropped: the queue resolves windows by id when it hands them out.
  SDL_DestroyWindow(window_);
  SdlSession::releaseVideo();
  delete this;
}

intptr_t Window::defWindowProc(uint32_t message, uintptr_t, intptr_t) {
  if (message == WM_CLOSE) destroy();
  return 0;
}

intptr_t Window::sendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_SIZE) {
    width_ = static_cast<int>(lParam & 0xFFFF);
    height_ = static_cast<int>((lParam >> 16) & 0xFFFF);
  }
  if (proc_) return proc_(*this, message, wParam, lParam);
  return defWindowProc(message, wParam, lParam);
}

} // namespace platform
