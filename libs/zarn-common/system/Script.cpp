#include "zarn/Script.h"

namespace ZARN {

// Constant-initialised: usable by services built during other libraries'
// static initialisation.
const char* const g_scriptTypes[g_scriptTypeCount] = {"INSTALL", "UPDATE", "UNINSTALL",
                                                      "START",   "STOP",   "CONFIG"};

Script::Script(const std::string& name, int type, const std::string& command)
    : m_name(name), m_command(command), m_type(type) {}

}  // namespace ZARN
