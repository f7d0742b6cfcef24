// The program's entry: the game object exists before main, as the managers it
// starts expect; main plugs the libraries above core into the application and
// hands over to its loop.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/GameSceneHooks.h"
#include "game/core/Application.h"
#include "game/core/ControlSettings.h"
#include "game/core/DemoGame.h"
#include "game/logic/LogicController.h"
#include "game/logic/TextInputBuffer.h"
#include "game/menu/MenuController.h"
#include "platform/base/StopSignals.h"
#include "platform/window/MessageBox.h"
#include "platform/base/Clock.h"
#include "platform/slb/Script.h"
#include "platform/window/InputScript.h"

namespace {

DemoGame g_demoGame;
GameSceneHooks g_sceneHooks;

// NERITH_MAX_FRAMES=N ends the run after N frames, as the menu's quit command
// would: lets tests and scripts run the real program headless for a moment.
long frameCountFromEnvironment(const char* name, long fallback, const char* without) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || n < 0) {
    std::fprintf(stderr, "%s=\"%s\" is not a frame count; running %s\n", name, text, without);
    return fallback;
  }
  return n;
}
long maxFramesFromEnvironment() { return frameCountFromEnvironment("NERITH_MAX_FRAMES", 0, "without a limit"); }

// NERITH_DRAW_EVERY=N draws one frame in N (and the last): a long scripted run
// through the level steps every frame's game but spends the software renderer's
// time on a few of them only.
long drawEveryFromEnvironment() {
  const long n = frameCountFromEnvironment("NERITH_DRAW_EVERY", 1, "drawing every frame");
  return n > 0 ? n : 1;
}

// NERITH_SCRIPT_SECONDS=S bounds every script call by S seconds of wall time instead of
// the default: tests of a script that runs away inside the engine wait for a short one.
void scriptTimeLimitFromEnvironment() {
  const char* text = std::getenv("NERITH_SCRIPT_SECONDS");
  if (!text || !*text) return;
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !(seconds > 0) || seconds > 1e6) {
    std::fprintf(stderr, "NERITH_SCRIPT_SECONDS=\"%s\" is not a number of seconds; running with %g\n", text,
                 SLB::Script::kDefaultTimeLimit);
    return;
  }
  SLB::Script::setDefaultTimeLimit(seconds);
}

// NERITH_INPUT_SCRIPT=<file> plays recorded presses and releases at their
// frames, so tests can drive the real program through menus and the level.
platform::InputScript g_inputScript;
std::atomic<long> g_scriptFrame{0};

void playInputScript(long frame) {
  g_scriptFrame.store(frame, std::memory_order_relaxed);
  g_inputScript.injectUpTo(frame);
}

// A script names frames, so while it plays the clock steps with them (1/60 s a
// frame): the menu's waits and key gates, the fades and the level's motion then
// happen at the same frames on a fast machine and under the sanitizers alike.
uint32_t scriptClock() {
  return static_cast<uint32_t>(1000 + g_scriptFrame.load(std::memory_order_relaxed) * 1000 / 60);
}

void loadInputScriptFromEnvironment() {
  const char* path = std::getenv("NERITH_INPUT_SCRIPT");
  if (!path || !*path) return;
  std::string error;
  if (!g_inputScript.load(path, &error)) {
    std::fprintf(stderr, "NERITH_INPUT_SCRIPT: %s; running without it\n", error.c_str());
    return;
  }
  Application::hooks.beforeFrame = &playInputScript;
  platform::setClockSource(&scriptClock);
}

void typed(char c) { TextInputBuffer::get().setLastChar(static_cast<unsigned char>(c)); }

// The control switches live as long as the program, so they survive the logic
// controller's clear at every level unload.
void registerControlSwitch(const std::string& name, bool* value) {
  LogicController::get().registerPersistentParam(name, value);
}

// Ctrl+C or a kill ends the game as the menu's "Quit" does, writing what it writes.
void onStopSignal() {
  MenuController& menu = MenuController::get();
  if (menu.initialized) menu.closeGame();
}

}  // namespace

int main() {
  platform::installStopSignals();
  Application::hooks.onStopSignal = &onStopSignal;
  Application::maxFrames = maxFramesFromEnvironment();
  Application::drawEvery = drawEveryFromEnvironment();
  scriptTimeLimitFromEnvironment();
  GameSceneHooks::installApplicationHooks(Application::hooks);
  Application::hooks.onChar = &typed;
  loadInputScriptFromEnvironment();
  // Nobody is there to close a message box in a scripted or frame-limited run.
  if (Application::maxFrames > 0 || std::getenv("NERITH_INPUT_SCRIPT") != nullptr)
    platform::MessageBox::setUnattended(true);
  ControlSettings::get().registerSwitches(&registerControlSwitch);
  SceneHooks::set(&g_sceneHooks);
  return Application::run(g_demoGame);
}
