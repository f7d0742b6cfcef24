// The stop signals in a child process of their own (the handlers are the process's): two at
// once are one request, and one that comes a second later, while the first has not ended the
// program, ends it by the signal's default action.
#include "platform/base/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Runs body in a child and returns its wait status; the body's value is the exit status.
int inChild(int (*body)()) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Sleeps the given seconds of the monotonic clock (a signal may cut a sleep short).
void waitSeconds(double seconds) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  do {
    timespec step{0, 50000000};
    nanosleep(&step, nullptr);
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) * 1e-9 < seconds);
}

TEST(StopSignals, SignalsAtOnceAreOneRequest) {
  const int status = inChild([] {
    installStopSignals();
    if (stopRequested()) return 2;
    raise(SIGTERM);  // the process's and its group's signal of a `timeout`
    raise(SIGTERM);
    raise(SIGINT);
    if (!stopRequested()) return 3;
    // Taken by the loop; one more right after changes nothing.
    clearStopRequest();
    raise(SIGTERM);
    return stopRequested() ? 4 : 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StopSignals, ALaterSignalWhileTheProgramHasNotEndedEndsIt) {
  for (int signal : {SIGTERM, SIGINT}) {
    static int asked;
    asked = signal;
    const int status = inChild([] {
      installStopSignals();
      raise(asked);
      waitSeconds(1.2);
      raise(asked);
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

}  // namespace
