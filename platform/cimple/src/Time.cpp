/*
 * Reads the wall clock and sleeps, both in microseconds.
 */
#include "cimple/Time.h"

#include <cerrno>
#include <ctime>

namespace cimple {

uint64 Time::now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64>(ts.tv_sec) * SEC + static_cast<uint64>(ts.tv_nsec) / 1000;
}

void Time::sleep(uint64 usec) {
  struct timespec req;
  req.tv_sec = static_cast<time_t>(usec / SEC);
  // The remainder keeps tv_nsec below one second, as nanosleep demands: 1500000 gives 1 s and
  // 500000000 ns.
  req.tv_nsec = static_cast<long>((usec % SEC) * 1000);
  struct timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace cimple
