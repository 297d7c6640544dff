/*
 * Parks the scheduling thread on a condition variable until the test clock reaches its deadline, a
 * test wakes it or a test steps the clock. The waiting side publishes its deadline under the
 * mutex. The test side changes the clock or a flag under the same mutex before it notifies, so no
 * such change slips in between the check and the sleep.
 */
#include "FakeSchedulerTimer.h"

#include <chrono>

#include "SchedulerTestSupport.h"

namespace sched_test {

cimple::Scheduler_Timer::Wake FakeSchedulerTimer::wait(cimple::uint64 deadline, cimple::uint64 longest) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_armed = deadline;
  m_longest = longest;
  m_waiting = true;
  m_changed.notify_all();
  m_changed.wait(lock, [this] { return m_woken || m_stepped || (m_armed != 0 && clockNow().usec() >= m_armed); });
  m_waiting = false;
  ++m_returns;
  // A step outranks a wake, and a wake outranks a due deadline. Both flags stay set until here, so
  // a wake sent before the wait began ends it at once.
  const Wake wake = m_stepped ? WAKE_CLOCK_SET : m_woken ? WAKE_CHANGED : WAKE_DUE;
  m_stepped = false;
  m_woken = false;
  return wake;
}

void FakeSchedulerTimer::wake() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_woken = true;
  m_changed.notify_all();
}

void FakeSchedulerTimer::advanceTo(const cimple::Datetime& at) {
  std::lock_guard<std::mutex> lock(m_mutex);
  setClock(at);
  m_changed.notify_all();
}

void FakeSchedulerTimer::stepTo(const cimple::Datetime& at) {
  std::lock_guard<std::mutex> lock(m_mutex);
  setClock(at);
  m_stepped = true;
  m_changed.notify_all();
}

bool FakeSchedulerTimer::sleepingAt(cimple::uint64 deadline) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(15), [this, deadline] {
    // A woken thread still has m_waiting set until it gets the mutex back, so the flags must be
    // clear too.
    return m_waiting && !m_woken && !m_stepped && m_armed == deadline;
  });
}

unsigned FakeSchedulerTimer::returns() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_returns;
}

cimple::uint64 FakeSchedulerTimer::longest() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_longest;
}

}  // namespace sched_test
