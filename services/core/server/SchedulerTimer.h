// What the scheduling thread sleeps on: a timer armed at the next deadline,
// woken early when the table changes or when the wall clock is set.
//
// The process has one; it is a Realtime_Timer (RealtimeTimer.h) unless a
// test installs its own, driven by the scheduler's clock (SchedulerClock.h).
#ifndef ZARN_CORE_SCHEDULERTIMER_H
#define ZARN_CORE_SCHEDULERTIMER_H

#include <cimple/Types.h>

namespace cimple {

class Scheduler_Timer {
 public:
  enum Wake {
    WAKE_DUE,        // the deadline (or the longest wait) has passed
    WAKE_CHANGED,    // wake() was called
    WAKE_CLOCK_SET   // the wall clock was set (a step, an NTP jump, a resume)
  };
  virtual ~Scheduler_Timer() {}
  // Waits until the scheduler's clock reaches `deadline` (microseconds since
  // the epoch; 0: no deadline), or `longest` microseconds have passed (0: no
  // limit), or wake() has been called since the last wait returned, or the
  // wall clock is set. With neither a deadline nor a limit only wake() or a
  // change of the clock ends the wait. One thread waits at a time.
  virtual Wake wait(uint64 deadline, uint64 longest) = 0;
  // Ends the current wait, or the next one at once; callable from any thread.
  virtual void wake() = 0;
};

// The process's timer.
Scheduler_Timer& scheduler_timer();
// Installs `timer` (null restores the real one) and returns the timer it
// replaces (null for the real one). The caller keeps ownership and keeps it
// alive while a scheduling thread may wait on it.
Scheduler_Timer* set_scheduler_timer(Scheduler_Timer* timer);

}  // namespace cimple

#endif
