/*
 * Reads the run limit from the settings file and checks its text strictly, falling back to the
 * default for a missing or unusable setting. The caller gets a usable number of seconds or 0.
 */
#include "JobRunTimeout.h"

#include <zarn/Config.h>
#include <zarn/InstallRoot.h>
#include <zarn/Logging.h>

namespace cimple {

unsigned long jobRunTimeoutFromText(const std::string& text, bool& usable) {
  usable = false;
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return kDefaultJobRunTimeout;
  const size_t end = text.find_last_not_of(" \t\r\n") + 1;
  // About a hundred years: more is a typing error, not a wish.
  const unsigned long most = 100ul * 366 * 86400;
  unsigned long value = 0;
  for (size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return kDefaultJobRunTimeout;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // The check after each digit ends a long row of digits early: value is at most 3162240000
    // before it is multiplied by 10, so a 64-bit product cannot wrap round.
    if (value > most) return kDefaultJobRunTimeout;
  }
  usable = true;
  return value;
}

unsigned long jobRunTimeout() {
  ZARN::Config config;
  std::string text;
  if (!config.addFile(ZARN::installPath("etc/zarn/zarn.xml"), true) || !config.get("job_run_timeout", text))
    return kDefaultJobRunTimeout;
  bool usable = false;
  const unsigned long limit = jobRunTimeoutFromText(text, usable);
  if (!usable)
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "The setting job_run_timeout \"" << text << "\" is no number of seconds; runs end after "
                                      << limit << " seconds");
  return limit;
}

}  // namespace cimple
