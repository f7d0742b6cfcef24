#include "platform/base/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdint>

#include <signal.h>
#include <time.h>

namespace platform {

namespace {

volatile std::sig_atomic_t g_stop = 0;
// When the first stop signal came (monotonic nanoseconds; 0: none yet). Never forgotten: the
// program is ending from then on, whether or not its loop has taken the request yet.
std::atomic<int64_t> g_firstAt{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "read in a signal handler");

// Signals this close after the first are the same request (a group's signal and one to the
// process, or two in a row), not an insistence.
constexpr int64_t kSameRequestNs = 1000000000;

int64_t monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void onStopSignal(int signal) {
  const int64_t now = monotonicNs();
  const int64_t first = g_firstAt.load();
  if (first == 0) {
    g_firstAt.store(now > 0 ? now : 1);
    g_stop = 1;
    return;
  }
  if (now - first < kSameRequestNs) return;
  // Asked again while the first has not ended the program: end it at once, as the signal does.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);  // delivered as this handler returns
}

}  // namespace

void installStopSignals() {
  struct sigaction action {};
  action.sa_handler = &onStopSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: the second of two signals at once sees the first's time.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() { return g_stop != 0; }

void clearStopRequest() { g_stop = 0; }

}  // namespace platform
