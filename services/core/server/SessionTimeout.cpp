#include "SessionTimeout.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace cimple {

int64_t sessionTimeoutFromText(const char* minutes) {
  if (minutes == nullptr) return kDefaultSessionTimeout;
  errno = 0;
  long count = std::strtol(minutes, nullptr, 10);
  if (errno != 0) return kDefaultSessionTimeout;
  long seconds = 0;
  if (__builtin_mul_overflow(count, 60L, &seconds)) seconds = count < 0 ? LONG_MIN : LONG_MAX;
  if (seconds == 0) return kDefaultSessionTimeout;
  return seconds;
}

int64_t sessionTimeout() {
  // A function-local static is initialised exactly once, even when several
  // broker threads make their first session at the same moment.
  static const int64_t timeout = sessionTimeoutFromText(std::getenv("ZARN_AUTHENTICATION_TIMEOUT"));
  return timeout;
}

}  // namespace cimple
