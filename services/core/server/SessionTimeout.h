// How long a session lives.
//
// The time-out is given in minutes by ZARN_AUTHENTICATION_TIMEOUT and fixed
// by the first session cleanup of the process: later changes of the variable
// do not shorten or lengthen sessions under a running broker.
#ifndef ZARN_CORE_SERVER_SESSIONTIMEOUT_H
#define ZARN_CORE_SERVER_SESSIONTIMEOUT_H

#include <cstdint>

namespace cimple {

// One day, the time-out when none (or an unusable one) is configured.
constexpr int64_t kDefaultSessionTimeout = 86400;

// The time-out in seconds that the text `minutes` of ZARN_AUTHENTICATION_TIMEOUT
// gives (null: the variable is unset). The text is read as strtol reads a
// base-10 number: leading blanks and a sign are allowed, anything after the
// digits is ignored. A missing value, one that yields 0 and one outside the
// range of a long give the default. A count of seconds that would overflow is
// clamped to the largest (or, for a negative count, smallest) one. A negative
// time-out is kept: it makes every session stale.
int64_t sessionTimeoutFromText(const char* minutes);

// The process-wide time-out in seconds. The first call reads the environment;
// every later call returns that same value. Safe when threads arrive together.
int64_t sessionTimeout();

}  // namespace cimple

#endif
