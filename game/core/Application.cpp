#include "game/core/Application.h"

#include <string>
#include <vector>

#include "game/core/Config.h"
#include "game/core/Game.h"
#include "game/core/GameTimer.h"
#include "game/core/InputManager.h"
#include "game/core/Log.h"
#include "game/core/Profiler.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "platform/base/StopSignals.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/Keyboard.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"

platform::Window* Application::hWnd = nullptr;
int Application::width = 0;
int Application::height = 0;
bool Application::fullscreen = false;
bool Application::quit = false;
int Application::exitStatus = 0;
IRenderDevice* Application::device = nullptr;
ApplicationHooks Application::hooks;
Game* Application::game = nullptr;
GameTimer* Application::timer = nullptr;
long Application::maxFrames = 0;
long Application::framesRun = 0;
long Application::drawEvery = 1;

void Application::readConfig() {
  Config& config = Config::get();
  config.load(Config::kDefaultPath);  // a file that does not read is reported by load
  width = config.x_res;
  height = config.y_res;
  fullscreen = config.fullscreen;
}

void Application::pickDisplaySize(const platform::DisplayMode* modes, int count, bool fullscreen, int& w, int& h) {
  if (count <= 0) {
    // No mode readable at all: trust the configuration, or a common size when it has none.
    if (w <= 0 || h <= 0) {
      w = kFallbackWidth;
      h = kFallbackHeight;
    }
    return;
  }
  for (int i = 0; i < count; ++i)
    if (modes[i].width == w && modes[i].height == h) return;
  // A window need not match a display mode, only fit on the display (a virtual display may
  // list a single mode, which would otherwise replace every configured size).
  const platform::DisplayMode& largest = modes[count - 1];
  if (!fullscreen && w > 0 && h > 0 && w <= largest.width && h <= largest.height) return;
  w = modes[count - 1].width;
  h = modes[count - 1].height;
}

void Application::checkDisplayModes() {
  std::vector<platform::DisplayMode> modes;
  platform::DisplayMode m;
  for (int i = 0; platform::DisplayModes::enumerate(i, m); ++i) modes.push_back(m);
  const int wanted[2] = {width, height};
  pickDisplaySize(modes.data(), static_cast<int>(modes.size()), fullscreen, width, height);
  // Only a size the file gives is worth a word: without one the display's is the intended choice.
  const std::string& written = Config::get().readSize;
  if (!written.empty() && (width != wanted[0] || height != wanted[1]))
    Log::warning("%s: screen size %s is not one this display can show%s; using %dx%d", Config::kDefaultPath,
                 written.c_str(), fullscreen ? " in full screen" : "", width, height);
}

bool Application::createDevice(platform::Window& window) {
  hWnd = &window;
  if (hooks.createDevice) {
    std::string error;
    device = hooks.createDevice(window, width, height, fullscreen, &error);
    if (!device) {
      platform::MessageBox::show(kCaption, "cannot create the graphics device: " + error);
      return false;
    }
    RenderDevice::set(device);
  }
  if (game) {
    game->setScreenSize(width, height);
    game->boot();
  }
  return true;
}

void Application::release() {
  if (hooks.releaseEffects) hooks.releaseEffects();
  if (device) {
    RenderDevice::set(nullptr);
    if (hooks.releaseDevice) hooks.releaseDevice(device);
    device = nullptr;
  }
}

intptr_t Application::wndProc(platform::Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  InputManager& input = InputManager::get();
  switch (message) {
    case platform::WM_DESTROY:
      release();
      hWnd = nullptr;
      platform::MessageQueue::postQuitMessage(0);
      return 0;
    case platform::WM_SETFOCUS: input.onFocusGained(); break;
    case platform::WM_KILLFOCUS: input.onFocusLost(); break;
    case platform::WM_CHAR:
      if (hooks.onChar) hooks.onChar(static_cast<char>(wParam & 0xFF));
      break;
    case platform::WM_LBUTTONDOWN: input.setMouseButton(0, true); break;
    case platform::WM_LBUTTONUP: input.setMouseButton(0, false); break;
    case platform::WM_RBUTTONDOWN: input.setMouseButton(1, true); break;
    case platform::WM_RBUTTONUP: input.setMouseButton(1, false); break;
    case platform::WM_MBUTTONDOWN: input.setMouseButton(2, true); break;
    case platform::WM_MBUTTONUP: input.setMouseButton(2, false); break;
    case platform::WM_MOUSEWHEEL:
      input.setWheel(platform::highWordSigned(wParam));
      Log::dbg("current_mouse_wheel = %d\n", input.getWheel());
      break;
    default: break;
  }
  return window.defWindowProc(message, wParam, lParam);
}

void Application::runFrame() {
  GameTimer& t = timer ? *timer : GameTimer::get();
  // The graphics context follows the render mutex; the main thread holds it for
  // the frame (a threaded scene switch hands it to the loading thread meanwhile).
  lockRenderMutex();
  t.update();
  InputManager::get().update(t.delta);
  if (game) game->update();
  Profiler::get().endFrame();
  const bool last = maxFrames > 0 && framesRun + 1 >= maxFrames;
  if (game && (drawEvery <= 1 || last || framesRun % drawEvery == 0)) game->render();
  unlockRenderMutex();
  ++framesRun;
  if (maxFrames > 0 && framesRun >= maxFrames) quit = true;
}

void Application::endWithError(const std::string& text) {
  // Asked to end (a stop signal) while this failed: what failed was mostly stopped for that (a
  // script's call), so the program ends as "Quit" does, the text said but no box waiting.
  if (platform::stopRequested()) {
    Log::error("%s", text.c_str());
    quit = true;
    return;
  }
  platform::MessageBox::show(kCaption, text);
  exitStatus = 1;
  quit = true;
}

bool Application::isUnattended() { return platform::MessageBox::isUnattended(); }

int Application::run(Game& g) {
  game = &g;
  quit = false;
  exitStatus = 0;
  framesRun = 0;
  platform::Window::registerClass(kWindowClass, &Application::wndProc);
  // A display that goes away ends the run at once, reported as the game's other errors are.
  platform::setDisplayLossReport([](const char* text) { Log::error("%s", text); });
  readConfig();
  checkDisplayModes();

  platform::Window* window =
      platform::Window::create(platform::WindowDesc{kWindowClass, kCaption, width, height, fullscreen});
  if (!window) {
    platform::MessageBox::show(kCaption, "cannot create the window");
    g.end();
    platform::Window::unregisterClass(kWindowClass);
    return 1;
  }
  if (!createDevice(*window)) {
    window->destroy();
    platform::MessageQueue::clear();
    g.end();
    platform::Window::unregisterClass(kWindowClass);
    return 1;
  }
  window->show();
  if (hooks.showFirstImage) hooks.showFirstImage();
  if (hooks.loadEffects) hooks.loadEffects(true);

  platform::WindowMessage msg;
  long preparedFrame = -1;
  for (;;) {
    if (platform::stopRequested()) {
      platform::clearStopRequest();
      if (hooks.onStopSignal) hooks.onStopSignal();
      quit = true;
    }
    if (quit) break;
    // Held "3" recompiles the shared effect from its source on every pass.
    if (platform::Keyboard::isKeyDown(kReloadKey) && hooks.loadEffects) hooks.loadEffects(false);
    if (platform::MessageQueue::peekMessage(msg)) {
      if (msg.message == platform::WM_QUIT) break;
      platform::MessageQueue::dispatchMessage(msg);
    } else if (hooks.beforeFrame && preparedFrame != framesRun) {
      // Another pass first, so what the hook posted is handled before its frame.
      preparedFrame = framesRun;
      hooks.beforeFrame(framesRun);
    } else {
      runFrame();
    }
  }

  // The scenes' unload releases device objects: it needs the graphics context, which the
  // frame loop handed back after the last frame, so it takes the render mutex as a frame does.
  lockRenderMutex();
  g.end();
  unlockRenderMutex();
  // Ended by the quit flag: the window still stands; take it down so the device is released.
  if (hWnd) hWnd->destroy();
  platform::MessageQueue::clear();
  platform::Window::unregisterClass(kWindowClass);
  game = nullptr;
  return exitStatus;
}
