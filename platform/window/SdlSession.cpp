#include "platform/window/SdlSession.h"

#include "platform/window/DisplayLoss.h"
#include "platform/window/GamePad.h"
#include "platform/window/Keyboard.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {
bool startInput() {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "SDL input start failed: %s\n", SDL_GetError());
    return false;
  }
  Keyboard::installWatch();
  return true;
}
} // namespace

bool SdlSession::acquireVideo() {
  if (!startInput()) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video start failed: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return false;
  }
  watchDisplayLoss();
  return true;
}

bool SdlSession::acquireInput() { return startInput(); }

void SdlSession::releaseVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  releaseInput();
}

void SdlSession::releaseInput() {
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
  // The last release closes every controller inside SDL; keep no handle to them.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) GamePad::forgetAll();
}

bool SdlSession::isHeadless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return true;
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

} // namespace platform
