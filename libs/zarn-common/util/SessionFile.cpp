#include "zarn/SessionFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace ZARN {

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool isSessionToken(const char* text) {
  if (text == nullptr) return false;
  for (std::size_t i = 0; i < kSessionTokenLength; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isHexDigit(text[i])) return false;  // also stops at the end
  }
  return text[kSessionTokenLength] == '\0';
}

bool isSessionUser(const std::string& user) {
  return !user.empty() && user != "." && user != ".." && user.find('/') == std::string::npos &&
         user.find('\0') == std::string::npos;
}

std::string sessionDirectoryBelow(const std::string& root) { return root + "/var/lib/zarn/core/session/"; }

std::string sessionFileName(const std::string& user, const std::string& token) { return user + "-" + token; }

bool isStaleSession(int64_t now, int64_t modified, int64_t timeout) {
  int64_t age = 0;
  if (__builtin_sub_overflow(now, modified, &age)) return true;
  return age < 0 || age > timeout;
}

int64_t sessionTimeoutFromText(const char* minutes) {
  if (minutes == nullptr) return kDefaultSessionTimeout;
  errno = 0;
  const long count = std::strtol(minutes, nullptr, 10);
  if (errno != 0) return kDefaultSessionTimeout;
  long seconds = 0;
  if (__builtin_mul_overflow(count, 60L, &seconds)) seconds = count < 0 ? LONG_MIN : LONG_MAX;
  if (seconds == 0) return kDefaultSessionTimeout;
  return seconds;
}

int64_t sessionTimeout() {
  // A function-local static is initialised exactly once, even when several
  // threads ask at the same moment.
  static const int64_t timeout = sessionTimeoutFromText(std::getenv("ZARN_AUTHENTICATION_TIMEOUT"));
  return timeout;
}

int64_t sessionClockSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

SessionState checkSession(const std::string& directory, const std::string& user, const std::string& token,
                          int64_t timeout, int64_t now) {
  if (!isSessionUser(user) || !isSessionToken(token)) return SessionState::Refused;
  const std::string path = directory + sessionFileName(user, token);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return SessionState::Missing;
  if (!S_ISREG(st.st_mode)) return SessionState::NotAFile;
  if (isStaleSession(now, st.st_mtime, timeout)) return SessionState::Stale;
  return SessionState::Live;
}

}  // namespace ZARN
