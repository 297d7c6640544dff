// Reading the CIM-XML answer to an EnumerateInstanceNames: either the names
// (IMETHODRESPONSE with INSTANCENAME elements in IRETURNVALUE) or the
// broker's refusal (IMETHODRESPONSE with ERROR).
#ifndef ZARN_TOOLS_CIMCLIENT_ENUMERATENAMESRESPONSE_H
#define ZARN_TOOLS_CIMCLIENT_ENUMERATENAMESRESPONSE_H

#include <cstddef>
#include <string>

namespace ZARN {
namespace CimClient {

struct InstanceNamesResponse {
  bool refused = false;  // the broker answered with ERROR
  long errorCode = 0;
  std::string errorDescription;  // as sent; may be empty
  std::size_t nameCount = 0;     // INSTANCENAME elements returned
};

// Parses the answer `body`. False with `error` set when the body is not
// such an answer (empty, not XML, no IMETHODRESPONSE, an answer to another
// operation, an ERROR without a numeric CODE, something other than instance
// names in its IRETURNVALUE).
bool parseEnumerateInstanceNamesResponse(const std::string& body, InstanceNamesResponse& response,
                                         std::string& error);

}  // namespace CimClient
}  // namespace ZARN

#endif
