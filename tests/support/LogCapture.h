// Sends the log to a file of its own, every level included, while the object
// lives; afterwards the log goes to the standard streams again at WARN.
//
// The implementation calls the common library's logging: a binary that uses
// it links zarn-common.
#ifndef ZARN_TESTS_SUPPORT_LOGCAPTURE_H
#define ZARN_TESTS_SUPPORT_LOGCAPTURE_H

#include <string>

#include "support/TempDir.h"

namespace zarn_test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far.
  std::string text() const;
  bool has(const std::string& part) const;

 private:
  TempDir m_dir;
  std::string m_path;
};

}  // namespace zarn_test

#endif
