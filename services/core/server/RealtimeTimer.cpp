#include "RealtimeTimer.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include <zarn/Logging.h>

#include "SchedulerClock.h"

namespace cimple {

namespace {

const uint64 kUsecPerSec = 1000000;
// Without a timerfd the wait looks again at least this often.
const int kFallbackPollMs = 1000;

uint64 realtime_usec() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64>(now.tv_sec) * kUsecPerSec + static_cast<uint64>(now.tv_nsec) / 1000;
}

void drain(int fd) {
  uint64_t value;
  while (read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
  }
}

}  // namespace

Realtime_Timer::Realtime_Timer()
    : m_timer(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK)),
      m_event(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_interrupted(0) {
  if (!usable())
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The scheduler's timer could not be made (" << (m_timer < 0 ? "timerfd" : "eventfd")
                                       << "); the scheduler looks for due jobs every second instead");
}

Realtime_Timer::~Realtime_Timer() {
  if (m_timer >= 0) close(m_timer);
  if (m_event >= 0) close(m_event);
}

void Realtime_Timer::wake() {
  if (m_event < 0) return;
  const uint64_t one = 1;
  // A full counter means a wake-up is pending anyway.
  if (write(m_event, &one, sizeof one) < 0) {
  }
}

Scheduler_Timer::Wake Realtime_Timer::wait(uint64 deadline, uint64 longest) {
  const uint64 now = realtime_usec();
  // The deadline on the real clock: the same instant for the system clock,
  // else as far ahead as it is of the scheduler's clock.
  uint64 target = 0;
  if (deadline != 0 && scheduler_clock_is_system()) target = deadline;
  if (longest != 0 && (target == 0 || now + longest < target)) target = now + longest;
  // A wait that a change cut short does not start the longest pause over:
  // under a steady stream of changes the pause would never end, and with
  // another clock than the system's nothing else ends it.
  if (m_interrupted != 0 && !scheduler_clock_is_system() && m_interrupted < target) target = m_interrupted;
  m_interrupted = 0;

  if (!usable()) {
    int timeout = kFallbackPollMs;
    if (target != 0 && target <= now)
      timeout = 0;
    else if (target != 0 && (target - now) / 1000 < static_cast<uint64>(kFallbackPollMs))
      timeout = static_cast<int>((target - now) / 1000);
    struct pollfd event = {m_event, POLLIN, 0};
    if (poll(&event, m_event >= 0 ? 1 : 0, timeout) > 0 && (event.revents & POLLIN) != 0) {
      drain(m_event);
      m_interrupted = target;
      return WAKE_CHANGED;
    }
    return WAKE_DUE;
  }

  struct itimerspec spec {};
  int flags = 0;
  if (target != 0) {
    spec.it_value.tv_sec = static_cast<time_t>(target / kUsecPerSec);
    spec.it_value.tv_nsec = static_cast<long>(target % kUsecPerSec) * 1000;
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;  // zero disarms
    flags = TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET;
  }
  if (timerfd_settime(m_timer, flags, &spec, nullptr) != 0) {
    // A clock change between the reading above and the arming cancels it.
    if (errno == ECANCELED) return WAKE_CLOCK_SET;
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The scheduler's timer could not be armed (errno " << errno << ")");
    struct pollfd event = {m_event, POLLIN, 0};
    if (poll(&event, 1, kFallbackPollMs) > 0) drain(m_event);
    return WAKE_DUE;
  }
  for (;;) {
    struct pollfd fds[2] = {{m_event, POLLIN, 0}, {m_timer, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The scheduler's wait failed (errno " << errno << ")");
      struct timespec pause = {1, 0};
      nanosleep(&pause, nullptr);
      return WAKE_DUE;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      drain(m_event);
      m_interrupted = target;
      return WAKE_CHANGED;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      uint64_t expirations;
      const ssize_t got = read(m_timer, &expirations, sizeof expirations);
      if (got < 0 && errno == ECANCELED) return WAKE_CLOCK_SET;
      if (got == static_cast<ssize_t>(sizeof expirations)) return WAKE_DUE;
    }
  }
}

}  // namespace cimple
