#include "platform/window/MessageBox.h"

#include "platform/window/SdlSession.h"

#include <SDL.h>
#include <cstdio>

namespace platform {

namespace {
bool g_unattended = false;
}  // namespace

void MessageBox::setUnattended(bool on) { g_unattended = on; }

bool MessageBox::isUnattended() { return g_unattended; }

bool MessageBox::isHeadless() {
  if (g_unattended) return true;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (!SdlSession::acquireVideo()) return true;
    const bool headless = SdlSession::isHeadless();
    SdlSession::releaseVideo();
    return headless;
  }
  return SdlSession::isHeadless();
}

int MessageBox::show(const std::string& caption, const std::string& text) {
  if (!isHeadless() &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0)
    return 1;
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return 1;
}

} // namespace platform
