#pragma once
// An OpenGL 4.5 core context, either on an SDL window (created with
// SDL_WINDOW_OPENGL) or headless through EGL's surfaceless platform.
#include <string>

class GlContext {
 public:
  /// Creates a context on an SDL_Window*; null with a reason in error when that fails.
  static GlContext* createForWindow(void* sdlWindow, std::string* error);
  /// Creates a context without any window (EGL surfaceless); null with a reason when that fails.
  static GlContext* createHeadless(std::string* error);
  ~GlContext();
  /// Makes the context current on the calling thread.
  bool makeCurrent();
  /// Detaches the context from the calling thread.
  void release();
  /// Shows the window's back buffer (no-op headless).
  void swap();
  /// Sets the swap interval (0 immediate, 1 one vsync, 2 two).
  void setSwapInterval(int interval);
  /// Whether there is a window to present to.
  bool hasWindow() const { return window_ != nullptr; }
  /// Window drawable size in pixels (0 headless).
  void drawableSize(int* w, int* h) const;
  /// Frees SDL's per-thread storage (the current context among it) of the calling thread;
  /// SDL frees it by itself only for threads it started, so other threads that made a
  /// context current call this before they end.
  static void releaseThreadStorage();

 private:
  GlContext() = default;
  void* window_ = nullptr;   // SDL_Window*
  void* sdlContext_ = nullptr;
  void* eglDisplay_ = nullptr;
  void* eglContext_ = nullptr;
};
