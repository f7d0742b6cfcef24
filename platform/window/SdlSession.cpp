#include "platform/window/SdlSession.h"

#include "platform/window/DisplayLoss.h"
#include "platform/window/GamePad.h"
#include "platform/window/Keyboard.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// How long a start waits for an X server that drops its connections (one resetting).
constexpr auto kDisplayWait = std::chrono::seconds(5);

// A connection of this program's own to each X server it shows on, kept for the program's
// life once made. An X server resets itself when its last client leaves, and drops the
// connections that come while it does: the mode query's start and stop, then the window's start
// right after it, was such a leave and come back (and a busy machine makes the reset long). With
// this one open the server is never left by this program until it ends.
std::vector<std::pair<std::string, Display*>> g_heldDisplays;
// The displays found not to answer (said once): a later start there fails at once.
std::vector<std::string> g_unreachable;

const char* displayName() {
  const char* display = std::getenv("DISPLAY");
  return display && *display ? display : nullptr;
}

// Whether this run is to show itself on the X display named by DISPLAY: no other driver asked for.
bool wantsX11() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return displayName() && (!asked || !*asked || SDL_strcasecmp(asked, "x11") == 0);
}

// Why nothing can answer at the display named, or empty when a server may be there (one that
// drops connections while it resets is, and is waited for). Xlib's errno after a failed open
// does not tell: a connection the server closed leaves whatever an earlier call set (the look-up
// of the authority file leaves ENOENT). So the display's own socket is tried: a server listens
// there or not. A display on another host is taken as there unless its connection was refused.
std::string whyNoServer(const std::string& display, int openError) {
  const size_t colon = display.rfind(':');
  const size_t digits = colon == std::string::npos ? 0 : display.find_first_not_of("0123456789", colon + 1);
  if (colon == std::string::npos || digits == colon + 1 ||
      (digits != std::string::npos && display[digits] != '.'))
    return "DISPLAY=" + display + " names no X display";
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") {
    if (openError == ECONNREFUSED || openError == EHOSTUNREACH || openError == ENETUNREACH)
      return "the X server at DISPLAY=" + display + " cannot be reached (" + std::strerror(openError) + ")";
    return {};
  }
  const std::string path = "/tmp/.X11-unix/X" + display.substr(colon + 1, digits - colon - 1);
  int error = 0;
  for (bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() + 2 > sizeof address.sun_path) return "DISPLAY=" + display + " names no X display";
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    error = errno;
    close(fd);
    if (connected) return {};
  }
  return "no X server listens at DISPLAY=" + display + " (" + path + ": " + std::strerror(error) + ")";
}

bool failDisplay(const std::string& display, const std::string& cause) {
  g_unreachable.push_back(display);
  std::fprintf(stderr, "window: no display: %s; set SDL_VIDEODRIVER=offscreen to run without one\n", cause.c_str());
  return false;
}

// Starts SDL's video on the X display, waiting out a server that drops connections while it
// resets (up to kDisplayWait); a display nothing answers on fails at once, named with its cause.
bool startX11Video() {
  // A server that drops a connection before its setup is written makes xcb's write raise
  // SIGPIPE, whose default ends the program: ignored, the open fails (EPIPE) and is tried again,
  // and a display lost later reaches the game's own handler. A handler of the host's is kept.
  struct sigaction onPipe {};
  if (sigaction(SIGPIPE, nullptr, &onPipe) == 0 && onPipe.sa_handler == SIG_DFL) {
    onPipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &onPipe, nullptr);
  }
  const std::string display = displayName();
  if (std::find(g_unreachable.begin(), g_unreachable.end(), display) != g_unreachable.end()) return false;
  bool held = false;
  for (const auto& h : g_heldDisplays) held = held || h.first == display;
  const auto deadline = std::chrono::steady_clock::now() + kDisplayWait;
  auto pause = std::chrono::milliseconds(10);
  for (;;) {
    std::string cause;
    if (!held) {
      errno = 0;
      if (Display* connection = XOpenDisplay(display.c_str())) {
        g_heldDisplays.emplace_back(display, connection);
        held = true;
      } else {
        const std::string why = whyNoServer(display, errno);
        if (!why.empty()) return failDisplay(display, why);
        cause = "the X server at DISPLAY=" + display + " took no connection";
      }
    }
    if (held) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (!SdlSession::isHeadless()) return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        cause = "SDL's video did not start on the X server at DISPLAY=" + display + " (it answers)";
      } else {
        cause = std::string("SDL's video did not start on the X server at DISPLAY=") + display + " (it answers): " +
                SDL_GetError();
      }
    }
    if (std::chrono::steady_clock::now() + pause > deadline)
      return failDisplay(display, cause + " within " + std::to_string(std::chrono::seconds(kDisplayWait).count()) + " s");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(250));
  }
}

} // namespace

bool SdlSession::acquireVideo() {
  if (!startInput()) return false;
  bool started = true;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && wantsX11()) {
    started = startX11Video();
  } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video start failed: %s\n", SDL_GetError());
    started = false;
  }
  if (!started) {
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
