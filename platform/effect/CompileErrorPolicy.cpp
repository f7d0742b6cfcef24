#include "platform/effect/CompileErrorPolicy.h"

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
  std::fprintf(stderr, "Error compiling FX %s:\n%s\n", path.c_str(), message.c_str());
  std::fflush(stderr);
  // An unattended run has nobody to fix the file and press Retry: a retry would loop.
  // Whoever is there may not be able to fix it either, so the box offers Quit too, and
  // a stop signal closes it as Quit does.
  if (!platform::MessageBox::isUnattended() && hasDisplay() &&
      platform::MessageBox::askRetryOrQuit("Error compiling FX", message) == platform::MessageBox::Answer::Retry)
    return Retry;
  std::exit(1);
}
