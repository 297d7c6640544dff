// Names and standard descriptions of the CIM status codes that a broker
// returns in the CODE of a CIM-XML ERROR element.
#ifndef ZARN_TOOLS_CIMCLIENT_CIMSTATUS_H
#define ZARN_TOOLS_CIMCLIENT_CIMSTATUS_H

#include <string>

namespace ZARN {
namespace CimClient {

// "CIM_ERR_NOT_FOUND" for 6 and so on; a code without a name gives
// "CIM_ERR_" followed by the number.
std::string cimStatusName(long code);

// The standard description of the code, empty for a code without a name.
std::string cimStatusDescription(long code);

}  // namespace CimClient
}  // namespace ZARN

#endif
