// The program's entry: the game object exists before main, as the managers it
// starts expect; main only reads the run-time switches and hands over to the
// application loop.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "game/core/Application.h"
#include "game/core/DemoGame.h"

namespace {

DemoGame g_demoGame;

// NERITH_MAX_FRAMES=N ends the run after N frames, as the menu's quit command
// would: lets tests and scripts run the real program headless for a moment.
long maxFramesFromEnvironment() {
  const char* text = std::getenv("NERITH_MAX_FRAMES");
  if (!text || !*text) return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || n < 0) {
    std::fprintf(stderr, "NERITH_MAX_FRAMES=\"%s\" is not a frame count; running without a limit\n", text);
    return 0;
  }
  return n;
}

}  // namespace

int main() {
  Application::maxFrames = maxFramesFromEnvironment();
  return Application::run(g_demoGame);
}
