/*
 * Checks the platform base layer: the millisecond clock over a sleep, a Thread that runs one body
 * and tolerates repeated joins, RecursiveMutex ownership counting, and debug output routing with
 * its length cap.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/Clock.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/RecursiveMutex.h"
#include "platform/base/Thread.h"

TEST(Clock, SleepAdvancesTheMillisecondClock) {
  const uint32_t t0 = platform::timeGetTime();
  platform::sleepMs(20);
  // Unsigned subtraction is what keeps elapsed time right across the 2^32 wrap.
  const uint32_t elapsed = platform::timeGetTime() - t0;
  // 19 rather than 20 allows a millisecond of clock granularity, and the 2000 ceiling only catches
  // a clock that is badly off.
  EXPECT_GE(elapsed, 19u);
  EXPECT_LT(elapsed, 2000u);
}

TEST(Thread, RunsBodyAndJoinsOnce) {
  std::atomic<int> runs{0};
  platform::Thread t;
  ASSERT_TRUE(t.start([&] { runs++; }));
  EXPECT_FALSE(t.start([&] { runs += 10; }));  // one body per object
  t.join();
  t.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(t.isRunning());
}

TEST(RecursiveMutex, OwnerMayLockAgainOthersMayNot) {
  platform::RecursiveMutex m;
  m.lock();
  // The owner locks a second time, so two unlocks are needed before another thread can take the
  // mutex.
  EXPECT_TRUE(m.tryLock());
  bool otherGot = true;
  platform::Thread t;
  t.start([&] { otherGot = m.tryLock(); });
  t.join();
  EXPECT_FALSE(otherGot);
  m.unlock();
  m.unlock();
  // The same Thread object starts a new body after a join, and now the other thread's tryLock
  // succeeds because the lock count is back to zero.
  t.start([&] {
    otherGot = m.tryLock();
    if (otherGot) m.unlock();
  });
  t.join();
  EXPECT_TRUE(otherGot);
}

TEST(DebugOutput, SilentPrintWritesNothingDebuggerPrintGoesToStderr) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  platform::dbg("hidden %d\n", 1);
  platform::debugPrint("shown %d\n", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown 2\n");
}

TEST(DebugOutput, DebuggerPrintStopsAt1023Characters) {
  std::string longText(3000, 'x');
  testing::internal::CaptureStderr();
  platform::debugPrint("%s", longText.c_str());
  // Of the 3000 characters, only 1023 reach stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr().size(), 1023u);
}
