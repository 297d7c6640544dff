// The scheduler's timer on the wall clock: a deadline a little ahead fires,
// a wake-up ends a wait (one made before it too), and a wait without a
// deadline is ended by nothing else.
#include <gtest/gtest.h>

#include <time.h>

#include <thread>

#include "RealtimeTimer.h"

using cimple::Realtime_Timer;
using cimple::Scheduler_Timer;

namespace {

cimple::uint64 realNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<cimple::uint64>(now.tv_sec) * 1000000 + static_cast<cimple::uint64>(now.tv_nsec) / 1000;
}

TEST(RealtimeTimer, FiresAtAnAbsoluteDeadlineOfTheWallClock) {
  Realtime_Timer timer;
  ASSERT_TRUE(timer.usable());
  const cimple::uint64 deadline = realNow() + 20000;
  EXPECT_EQ(Scheduler_Timer::WAKE_DUE, timer.wait(deadline, 0));
  EXPECT_GE(realNow(), deadline);
  // A deadline already passed fires at once.
  EXPECT_EQ(Scheduler_Timer::WAKE_DUE, timer.wait(realNow() - 1000000, 0));
}

TEST(RealtimeTimer, TheLongestWaitEndsAWaitWithoutADeadline) {
  Realtime_Timer timer;
  const cimple::uint64 began = realNow();
  EXPECT_EQ(Scheduler_Timer::WAKE_DUE, timer.wait(0, 20000));
  EXPECT_GE(realNow(), began + 20000);
}

TEST(RealtimeTimer, AWakeUpEndsTheWaitEvenWhenItCameFirst) {
  Realtime_Timer timer;
  timer.wake();
  timer.wake();
  EXPECT_EQ(Scheduler_Timer::WAKE_CHANGED, timer.wait(0, 0));
  // Both wake-ups were one: the next wait sleeps until its deadline.
  EXPECT_EQ(Scheduler_Timer::WAKE_DUE, timer.wait(realNow() + 1000, 0));

  // From another thread, while the thread sleeps with nothing armed.
  std::thread waker([&timer] { timer.wake(); });
  EXPECT_EQ(Scheduler_Timer::WAKE_CHANGED, timer.wait(0, 0));
  waker.join();
}

}  // namespace
