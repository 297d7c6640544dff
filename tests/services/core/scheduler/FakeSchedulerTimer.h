// A timer for the scheduling thread driven by the tests' clock: it fires when
// the clock is moved to or past the deadline it was armed at, and reports a
// step of the clock when the test makes one. It records what it was armed
// at, so a test can wait for the thread to go to sleep at a given deadline.
#ifndef ZARN_TESTS_SCHEDULER_FAKESCHEDULERTIMER_H
#define ZARN_TESTS_SCHEDULER_FAKESCHEDULERTIMER_H

#include <condition_variable>
#include <mutex>

#include "SchedulerTimer.h"
#include <cimple/Datetime.h>

namespace sched_test {

class FakeSchedulerTimer : public cimple::Scheduler_Timer {
 public:
  Wake wait(cimple::uint64 deadline, cimple::uint64 longest) override;
  void wake() override;

  // Moves the clock forward as time passes: a deadline it reaches fires.
  void advanceTo(const cimple::Datetime& at);
  // Sets the clock as settimeofday would: the wait ends as a clock change.
  void stepTo(const cimple::Datetime& at);
  // Waits until the thread waits with the timer armed at `deadline` (0: not
  // armed); false if it does not within a long safety bound.
  bool sleepingAt(cimple::uint64 deadline);

  // How often the thread returned from a wait, and the limit of the last one.
  unsigned returns();
  cimple::uint64 longest();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_waiting = false;
  bool m_woken = false;
  bool m_stepped = false;
  cimple::uint64 m_armed = 0;
  cimple::uint64 m_longest = 0;
  unsigned m_returns = 0;
};

}  // namespace sched_test

#endif
