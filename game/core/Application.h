#pragma once
// The program's entry and outermost loop: configuration, display-mode check,
// window and device, then a loop that handles one waiting message per pass or,
// when none waits, runs one frame (timer, input, game update, profiler, game render).
#include <cstdint>
#include <string>

#include "platform/window/DisplayModes.h"

namespace platform {
class Window;
}
class Game;
class GameTimer;
class IRenderDevice;

/// What the program plugs in from libraries built above core; any hook may be left null.
struct ApplicationHooks {
  /// Creates the graphics device on the window (null with a reason on failure); null hook: draw nothing.
  IRenderDevice* (*createDevice)(platform::Window& window, int width, int height, bool fullscreen,
                                 std::string* error) = nullptr;
  /// Releases what createDevice made (debug font, overlays and effects go first through releaseEffects).
  void (*releaseDevice)(IRenderDevice* device) = nullptr;
  /// Puts a first picture on the window as soon as it shows, before the shared effect compiles
  /// (seconds with an empty shader cache) and the first scene loads.
  void (*showFirstImage)() = nullptr;
  /// Compiles the shared effect "ingame/techniques"; `allowCompiled` permits the cached .compfx.
  void (*loadEffects)(bool allowCompiled) = nullptr;
  /// Releases the debug font, the overlay list and the effects.
  void (*releaseEffects)() = nullptr;
  /// A typed character for the text-input buffer.
  void (*onChar)(char c) = nullptr;
  /// Runs once before frame `frame` (counted from 0); the messages it posts are handled before that frame.
  void (*beforeFrame)(long frame) = nullptr;
  /// Asked once when a stop signal (SIGINT, SIGTERM) arrives: ends the game as its quit does; null: just quit.
  void (*onStopSignal)() = nullptr;
};

/// The application record and the entry sequence.
class Application {
 public:
  /// Window class name.
  static constexpr const char* kWindowClass = "NerithWindow";
  /// Window caption.
  static constexpr const char* kCaption = "Nerith";
  /// Virtual key that recompiles the shared effect from source while held ("3").
  static constexpr int kReloadKey = 0x33;
  /// Size used when neither the configuration nor the display gives one.
  static constexpr int kFallbackWidth = 1280;
  /// Size used when neither the configuration nor the display gives one.
  static constexpr int kFallbackHeight = 768;

  static platform::Window* hWnd;  ///< the main window
  static int width;  ///< back-buffer and client width in pixels
  static int height;  ///< back-buffer and client height in pixels
  static bool fullscreen;  ///< full-screen flag from the configuration
  static bool quit;  ///< set by the menu's close command; ends the loop
  static int exitStatus;  ///< what run() returns: 0, or 1 after endWithError
  static IRenderDevice* device;  ///< the graphics device, null until created
  static ApplicationHooks hooks;  ///< plugged-in pieces of other libraries
  static Game* game;  ///< the game object run by run()
  static GameTimer* timer;  ///< the frame timer (the global one unless a test sets another)
  static long maxFrames;  ///< frames to run before setting quit; 0 = no limit (headless runs)
  static long framesRun;  ///< frames run since run() started
  static long drawEvery;  ///< draw one frame in this many (the last always); 1 = every frame (long scripted runs)

  /// Reads data/config.xml into width, height and fullscreen.
  static void readConfig();
  /// Keeps width x height when a display mode has that size (or, in a window, when it fits the
  /// largest mode), else takes the last (largest) mode.
  static void checkDisplayModes();
  /// The size rule over a list of modes; with no modes keeps the size (or the fallback when it is 0).
  static void pickDisplaySize(const platform::DisplayMode* modes, int count, bool fullscreen, int& w, int& h);
  /// Creates the device on the window, sets the game's screen size and boots it; false on failure.
  static bool createDevice(platform::Window& window);
  /// Releases the graphics resources (at window destruction).
  static void release();
  /// The window procedure.
  static intptr_t wndProc(platform::Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  /// The whole program: 0 after a normal end, 1 (with a message) when the window or device cannot be made.
  static int run(Game& game);
  /// Ends the run with status 1 after showing text (on standard error when nobody can click a box);
  /// once a stop signal asked the program to end, only says the text and ends it as "Quit" does.
  static void endWithError(const std::string& text);
  /// Whether nobody is there to answer (a scripted or frame-limited run): errors end the run instead of waiting.
  static bool isUnattended();
  /// One frame: timer, input, game update, profiler end of frame, game render.
  static void runFrame();
};
