#include "platform/window/DisplayLoss.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::atomic<void (*)(const char*)> g_report{nullptr};

// Xlib ends the process itself when this returns, so it never returns. SDL opens
// its display through the same libX11.so.6 this program links, and the handler is
// one for the whole library: it governs SDL's connection too. Static destructors
// and atexit handlers are skipped (_exit): they could reach the dead connection
// again, and what they would save belongs to a game that can no longer be seen.
int onDisplayLost(Display*) {
  const char* text = "window: the display connection was lost; the game ends";
  if (void (*report)(const char*) = g_report.load()) {
    report(text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

void watchDisplayLoss() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(&onDisplayLost);
}

void setDisplayLossReport(void (*report)(const char* text)) { g_report.store(report); }

}  // namespace platform
