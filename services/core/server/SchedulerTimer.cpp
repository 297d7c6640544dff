#include "SchedulerTimer.h"

#include <atomic>

#include "RealtimeTimer.h"

namespace cimple {

namespace {

std::atomic<Scheduler_Timer*> g_installed{nullptr};

// Never destroyed: a detached scheduling thread may still wait on it while
// the process exits.
Scheduler_Timer& real_timer() {
  static Realtime_Timer* instance = new Realtime_Timer;
  return *instance;
}

}  // namespace

Scheduler_Timer& scheduler_timer() {
  Scheduler_Timer* installed = g_installed.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : real_timer();
}

Scheduler_Timer* set_scheduler_timer(Scheduler_Timer* timer) {
  return g_installed.exchange(timer, std::memory_order_acq_rel);
}

}  // namespace cimple
