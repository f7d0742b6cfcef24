#pragma once
// A top-level window over SDL2, with a Windows-like window class (a name bound
// to a window procedure) and the destroy sequence the game relies on: closing
// runs the procedure's WM_DESTROY while the window still exists, and the
// procedure posts the quit message.
#include "platform/window/WindowMessage.h"

#include <cstdint>
#include <string>

struct SDL_Window;

namespace platform {

/// What creating a window needs.
struct WindowDesc {
  std::string className;  ///< a class registered with Window::registerClass
  std::string caption;  ///< the title bar text
  int clientWidth = 0;  ///< client area width in pixels
  int clientHeight = 0;  ///< client area height in pixels
  bool fullscreen = false;  ///< full screen instead of a window
};

/// A top-level window that an OpenGL device can render into.
class Window {
public:
  /// Binds a class name to a window procedure; false when the name is empty, taken or the table is full.
  static bool registerClass(const std::string& name, WindowProc proc);
  /// Forgets a class; false when it was not registered.
  static bool unregisterClass(const std::string& name);

  /// Creates a hidden window (OpenGL 4.5 core, depth 24, stencil 8) or null with a message on stderr.
  static Window* create(const WindowDesc& desc);
  /// The live window with this SDL id, or null.
  static Window* fromId(uint32_t id);
  /// The first live window, or null; injected input is addressed to it.
  static Window* mainWindow();

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Makes the window visible.
  void show();
  /// Sends WM_DESTROY to the procedure, then destroys the window and frees this object.
  void destroy();
  /// The handling of messages a procedure leaves alone: WM_CLOSE destroys the window.
  intptr_t defWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
  /// Calls the window procedure (or defWindowProc when the class has none).
  intptr_t sendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

  /// The SDL window, for the graphics device that creates its context on it.
  SDL_Window* sdlWindow() const { return window_; }
  /// SDL's id of this window.
  uint32_t id() const { return id_; }
  /// Client area width in pixels.
  int clientWidth() const { return width_; }
  /// Client area height in pixels.
  int clientHeight() const { return height_; }
  /// The caption it was created with.
  const std::string& caption() const { return caption_; }
  /// The class name it was created with.
  const std::string& className() const { return className_; }

private:
  Window() = default;
  ~Window() = default;

  SDL_Window* window_ = nullptr;
  uint32_t id_ = 0;
  int width_ = 0;
  int height_ = 0;
  WindowProc proc_ = nullptr;
  bool destroying_ = false;
  std::string caption_;
  std::string className_;
};

} // namespace platform
