#include "platform/effect/CompileErrorPolicy.h"

#include <SDL.h>

#include "platform/window/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::mutex g_mutex;
CompileErrorPolicy::Handler g_handler;
}  // namespace

CompileErrorPolicy::Action CompileErrorPolicy::report(const std::string& path, const std::string& text) {
  Handler h;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    h = g_handler;
  }
  return h ? h(path, text) : defaultHandler(path, text);
}

void CompileErrorPolicy::setHandler(Handler h) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handler = std::move(h);
}

bool CompileErrorPolicy::hasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

CompileErrorPolicy::Action CompileErrorPolicy::defaultHandler(const std::string& path, const std::string& text) {
  const std::string message = text.empty() ? path + ": the effect could not be created" : text;
  // An unattended run has nobody to fix the file and press OK: a retry would loop.
  if (!platform::MessageBox::isUnattended() && hasDisplay() &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error compiling FX", message.c_str(), nullptr) == 0)
    return Retry;
  std::fprintf(stderr, "Error compiling FX %s:\n%s\n", path.c_str(), message.c_str());
  std::fflush(stderr);
  std::exit(1);
}
