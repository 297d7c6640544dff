/*
 * Redirects the process-wide log into a temporary directory that is removed only after the
 * destructor body has pointed the log elsewhere; each query rereads the file.
 */
#include "support/LogCapture.h"

#include "zarn/Logging.h"

namespace zarn_test {

LogCapture::LogCapture() : m_path(m_dir.file("log")) {
  ZARN::zarn_log_set_filename(m_path);
  ZARN::zarn_log_set_level(ZARN::ZARN_LOG_DEBUG);
}

LogCapture::~LogCapture() {
  ZARN::zarn_log_set_filename("");
  ZARN::zarn_log_set_level(ZARN::ZARN_LOG_WARN);
}

std::string LogCapture::text() const { return readFile(m_path); }

bool LogCapture::has(const std::string& part) const {
  return text().find(part) != std::string::npos;
}

}  // namespace zarn_test
