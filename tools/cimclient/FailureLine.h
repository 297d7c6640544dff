// How the stack's CIM clients word a failure: one line, a kind the caller
// can match ("CONNECTION_ERROR", "SETTINGS_ERROR", a CIM status name, ...)
// and what happened.
#ifndef ZARN_TOOLS_CIMCLIENT_FAILURELINE_H
#define ZARN_TOOLS_CIMCLIENT_FAILURELINE_H

#include <string>

namespace ZARN {
namespace CimClient {

// "KIND: message\n", with line breaks in the message escaped; a message that
// begins with "KIND:" itself gives the kind only once.
std::string formatFailure(const std::string& kind, const std::string& message);

// `text` with CR and LF written as "\r" and "\n".
std::string oneLine(const std::string& text);

}  // namespace CimClient
}  // namespace ZARN

#endif
