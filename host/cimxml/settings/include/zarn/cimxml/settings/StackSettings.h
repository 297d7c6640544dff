// One property of the stack's settings file (etc/zarn/zarn.xml below the
// root, the provider module's own), read again whenever the file changes,
// so that what an operator sets there counts for the host as it does for
// the module.
#ifndef ZARN_CIMXML_STACKSETTINGS_H
#define ZARN_CIMXML_STACKSETTINGS_H

#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <string>

namespace ZARN {
namespace CimXml {

class StackSetting {
 public:
  // The property `name` of `file`; `fallback` when the file or the property
  // is not there or the file is not a settings file.
  StackSetting(std::string file, std::string name, std::string fallback);

  // Safe for concurrent use.
  std::string value() const;

 private:
  std::string m_file;
  std::string m_name;
  std::string m_fallback;
  mutable std::mutex m_mutex;
  mutable bool m_read = false;
  mutable struct timespec m_mtime {};
  mutable off_t m_size = -1;
  mutable ino_t m_inode = 0;
  mutable std::string m_value;
};

// The stack's settings file below `root`.
std::string stackSettingsFile(const std::string& root);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_STACKSETTINGS_H
