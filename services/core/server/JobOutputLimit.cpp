/*
 * Fetches the job_output_limit setting and turns its text into a number of bytes. A settings file
 * or setting that cannot be read gives the default silently, while a text of the wrong form or
 * range gives it with a warning.
 */
#include "JobOutputLimit.h"

#include <zarn/Config.h>
#include <zarn/InstallRoot.h>
#include <zarn/Logging.h>

namespace cimple {

size_t jobOutputLimitFromText(const std::string& text, bool& usable) {
  usable = false;
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return kDefaultJobOutputLimit;
  const size_t end = text.find_last_not_of(" \t\r\n") + 1;
  size_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return kDefaultJobOutputLimit;
    value = value * 10 + static_cast<size_t>(c - '0');
    // Checked after each digit, so value is at most 67108864 before the next multiplication by 10
    // and cannot overflow, however many digits follow.
    if (value > kMostJobOutputLimit) return kDefaultJobOutputLimit;
  }
  if (value < kLeastJobOutputLimit) return kDefaultJobOutputLimit;
  usable = true;
  return value;
}

size_t jobOutputLimit() {
  ZARN::Config config;
  std::string text;
  if (!config.addFile(ZARN::installPath("etc/zarn/zarn.xml"), true) || !config.get("job_output_limit", text))
    return kDefaultJobOutputLimit;
  bool usable = false;
  const size_t limit = jobOutputLimitFromText(text, usable);
  if (!usable)
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "The setting job_output_limit \"" << text << "\" is no number of bytes from "
                                      << kLeastJobOutputLimit << " to " << kMostJobOutputLimit << "; runs keep "
                                      << limit << " bytes of output");
  return limit;
}

}  // namespace cimple
