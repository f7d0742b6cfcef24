#include "platform/window/MessageBox.h"

#include "platform/base/StopSignals.h"
#include "platform/window/SdlSession.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

namespace {

bool g_unattended = false;

// SDL draws a box in a child process of its own (on X11, to keep its locale
// change apart) and waits for it, retrying the wait through every signal: a
// stop signal would change nothing until somebody clicked, and a second one,
// ending the program, would leave the box on the screen. So while a box shows,
// the fork handler below marks that child: it dies with the thread that shows
// the box, and sends its pid through a pipe to a watcher that kills it when a
// stop signal comes.
std::atomic<bool> g_showing{false};
pthread_t g_showingThread;
pid_t g_parent = 0;
int g_pidPipe[2] = {-1, -1};

void markBoxChild() {
  if (!g_showing.load() || !pthread_equal(pthread_self(), g_showingThread)) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != g_parent) _exit(1);  // the program ended before the line above
  const pid_t self = getpid();
  if (write(g_pidPipe[1], &self, sizeof self) != static_cast<ssize_t>(sizeof self)) _exit(1);
}

// Whether the process is still a child of this one (not ended and its number reused).
bool isOwnChild(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char line[512];
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = 0;
  // "pid (comm) state ppid ...": the command may hold spaces and parentheses, the last ')' ends it.
  const char* end = std::strrchr(line, ')');
  char state = 0;
  int parent = 0;
  return end != nullptr && std::sscanf(end + 1, " %c %d", &state, &parent) == 2 && parent == getpid() &&
         state != 'Z';
}

bool prepareWatch() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    ready = pipe2(g_pidPipe, O_CLOEXEC | O_NONBLOCK) == 0 && pthread_atfork(nullptr, nullptr, &markBoxChild) == 0;
  });
  return ready;
}

// Runs show() (SDL's blocking call) with the watcher beside it; true when a stop signal ended it.
template <class Show>
bool showStoppable(Show show) {
  if (!prepareWatch()) {
    show();
    return stopRequested();
  }
  pid_t stale;
  while (read(g_pidPipe[0], &stale, sizeof stale) == static_cast<ssize_t>(sizeof stale)) {
  }
  g_parent = getpid();
  g_showingThread = pthread_self();
  g_showing = true;
  std::atomic<bool> done{false};
  std::thread watcher([&done] {
    // Every process forked while the box shows (SDL may start more than one, a helper
    // before the box itself); once a stop is asked, each of them still ours is killed,
    // and any started after, until the box's call returns.
    pid_t children[8];
    int count = 0;
    while (!done.load()) {
      pollfd fd{g_pidPipe[0], POLLIN, 0};
      poll(&fd, 1, 20);
      pid_t got;
      while (read(g_pidPipe[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got))
        if (count < 8) children[count++] = got;
      if (!stopRequested()) continue;
      for (int i = 0; i < count; ++i)
        if (isOwnChild(children[i])) kill(children[i], SIGKILL);
    }
  });
  show();
  g_showing = false;
  done = true;
  watcher.join();
  return stopRequested();
}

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
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (!isHeadless()) {
    int shown = 0;
    showStoppable([&] { shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr); });
    if (shown != 0) std::fprintf(stderr, "the error box could not be shown: %s\n", SDL_GetError());
  }
  return 1;
}

MessageBox::Answer MessageBox::askRetryOrQuit(const std::string& caption, const std::string& text) {
  if (g_unattended) return Answer::NoBox;
  enum { kQuit = 0, kRetry = 1 };
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kRetry, "Retry"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kQuit, "Quit"},
  };
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, nullptr, caption.c_str(), text.c_str(), 2, buttons, nullptr};
  int pressed = -1;
  int shown = -1;
  if (showStoppable([&] { shown = SDL_ShowMessageBox(&box, &pressed); })) return Answer::Stopped;
  if (shown != 0) {
    std::fprintf(stderr, "the error box could not be shown: %s\n", SDL_GetError());
    return Answer::NoBox;
  }
  return pressed == kRetry ? Answer::Retry : Answer::Quit;
}

} // namespace platform
