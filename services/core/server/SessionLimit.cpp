/*
 * Derives a per-user session limit in three steps: a cached process-wide lookup calls the file
 * reader, which passes the setting's raw text to the parser. Failures fall back to the default
 * instead of reaching the caller as errors.
 */
#include "SessionLimit.h"

#include <zarn/Config.h>
#include <zarn/InstallRoot.h>
#include <zarn/Logging.h>

namespace cimple {

size_t sessionsPerUserFromText(const std::string& text, bool& usable) {
  usable = false;
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return kDefaultSessionsPerUser;
  const size_t end = text.find_last_not_of(" \t\r\n") + 1;
  // Far beyond any sensible number of logins of one user: a typing error.
  const size_t most = 1000000;
  size_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return kDefaultSessionsPerUser;
    value = value * 10 + static_cast<size_t>(c - '0');
    // Testing after each digit keeps the next multiplication from overflowing: "99999999999" is
    // refused at its seventh digit.
    if (value > most) return kDefaultSessionsPerUser;
  }
  // Catches "0" and "000"; leading zeros are otherwise accepted, so "007" gives 7.
  if (value == 0) return kDefaultSessionsPerUser;
  usable = true;
  return value;
}

size_t sessionsPerUserIn(const std::string& path) {
  ZARN::Config config;
  std::string text;
  if (!config.addFile(path, true) || !config.get("sessions_per_user", text)) return kDefaultSessionsPerUser;
  bool usable = false;
  const size_t limit = sessionsPerUserFromText(text, usable);
  if (!usable) {
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "The setting sessions_per_user \"" << ZARN::logValue(text)
                                      << "\" is no number from 1 up; a user keeps at most " << limit
                                      << " sessions");
  }
  return limit;
}

size_t sessionsPerUser() {
  // The static initialiser runs once while concurrent first callers wait, so an unusable value is
  // warned about only once here.
  static const size_t limit = sessionsPerUserIn(ZARN::installPath("etc/zarn/zarn.xml"));
  return limit;
}

}  // namespace cimple
