// Clock and sleeping, in microseconds.
#ifndef CIMPLE_TIME_H
#define CIMPLE_TIME_H

#include "cimple/Types.h"

namespace cimple {

struct Time {
  static constexpr uint64 USEC = 1;
  static constexpr uint64 MSEC = 1000;
  static constexpr uint64 SEC = 1000000;

  // Microseconds since the epoch (wall clock).
  static uint64 now();
  // Sleeps at least usec microseconds; a signal does not cut it short.
  static void sleep(uint64 usec);
};

}  // namespace cimple

#endif  // CIMPLE_TIME_H
