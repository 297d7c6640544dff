#include "SchedulerClock.h"

#include <atomic>

namespace cimple {

namespace {

Datetime system_now() { return Datetime::now(); }

std::atomic<Scheduler_Clock> g_clock{&system_now};

}  // namespace

Datetime scheduler_now() { return g_clock.load(std::memory_order_acquire)(); }

Scheduler_Clock set_scheduler_clock(Scheduler_Clock clock) {
  Scheduler_Clock previous = g_clock.exchange(clock ? clock : &system_now, std::memory_order_acq_rel);
  // The system clock is reported as null, which restores it when passed back.
  return previous == &system_now ? nullptr : previous;
}

bool scheduler_clock_is_system() { return g_clock.load(std::memory_order_acquire) == &system_now; }

}  // namespace cimple
