// The scheduler's timer on the wall clock: a timerfd on CLOCK_REALTIME armed
// at an absolute time with TFD_TIMER_CANCEL_ON_SET, so that a change of the
// clock ends the wait at once, and an eventfd for wake(), polled together.
//
// A deadline is an instant of the system clock: while another clock is
// installed (a test's, which drives its own timer or the checks itself) only
// the longest wait and wake() end a wait.
#ifndef ZARN_CORE_REALTIMETIMER_H
#define ZARN_CORE_REALTIMETIMER_H

#include "SchedulerTimer.h"

namespace cimple {

class Realtime_Timer : public Scheduler_Timer {
 public:
  Realtime_Timer();
  ~Realtime_Timer() override;
  Realtime_Timer(const Realtime_Timer&) = delete;
  Realtime_Timer& operator=(const Realtime_Timer&) = delete;

  Wake wait(uint64 deadline, uint64 longest) override;
  void wake() override;

  // Whether the timerfd and the eventfd could be made. Without them the
  // wait falls back to polling at most once a second.
  bool usable() const { return m_timer >= 0 && m_event >= 0; }

 private:
  int m_timer;
  int m_event;
  // The end of the wait a change cut short, 0 when the last wait was not;
  // only the scheduling thread waits.
  uint64 m_interrupted;
};

}  // namespace cimple

#endif
