#include "platform/window/DisplayModes.h"

#include "platform/window/SdlSession.h"

#include <SDL.h>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

std::vector<DisplayMode> readModes() {
  std::vector<DisplayMode> modes;
  if (!SdlSession::acquireVideo()) return modes;
  const int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0) modes.push_back({m.w, m.h, m.refresh_rate});
  }
  // Some drivers (offscreen) list no usable mode but know the desktop's.
  SDL_DisplayMode d;
  if (modes.empty() && SDL_GetDesktopDisplayMode(0, &d) == 0 && d.w > 0 && d.h > 0)
    modes.push_back({d.w, d.h, d.refresh_rate});
  SdlSession::releaseVideo();
  std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
    if (a.width * a.height != b.width * b.height) return a.width * a.height < b.width * b.height;
    if (a.width != b.width) return a.width < b.width;
    return a.refreshRate < b.refreshRate;
  });
  return modes;
}

} // namespace

bool DisplayModes::enumerate(int index, DisplayMode& out) {
  // Read afresh at index 0, as a caller starts a new enumeration there.
  static std::vector<DisplayMode> modes;
  if (index == 0) modes = readModes();
  if (index < 0 || index >= static_cast<int>(modes.size())) return false;
  out = modes[static_cast<size_t>(index)];
  return true;
}

} // namespace platform
