// A lifecycle script of a service: a name, a type and a shell command.
#ifndef ZARN_SCRIPT_H
#define ZARN_SCRIPT_H

#include <cstddef>
#include <string>

namespace ZARN {

// The script type names; a type's number is its position here plus 1
// (1 "INSTALL" ... 6 "CONFIG"). The type attribute of a script element is
// upper-cased and then compared with these names.
constexpr std::size_t g_scriptTypeCount = 6;
extern const char* const g_scriptTypes[g_scriptTypeCount];

class Script {
 public:
  Script(const std::string& name, int type, const std::string& command);

  const std::string& getName() const { return m_name; }
  int getType() const { return m_type; }
  const std::string& getCommand() const { return m_command; }

 private:
  std::string m_name;
  std::string m_command;  // run by the shell in the service directory
  int m_type;             // 1 to 6
};

}  // namespace ZARN

#endif
