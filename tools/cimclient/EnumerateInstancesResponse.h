// Reading the CIM-XML answers that return instances: an EnumerateInstances
// (VALUE.NAMEDINSTANCE elements in IRETURNVALUE) or a GetInstance (one
// INSTANCE), or the broker's refusal (ERROR).
#ifndef ZARN_TOOLS_CIMCLIENT_ENUMERATEINSTANCESRESPONSE_H
#define ZARN_TOOLS_CIMCLIENT_ENUMERATEINSTANCESRESPONSE_H

#include <string>
#include <vector>

#include "cimclient/CimInstance.h"

namespace ZARN {
namespace CimClient {

struct InstancesResponse {
  bool refused = false;  // the broker answered with ERROR
  long errorCode = 0;
  std::string errorDescription;  // as sent; may be empty
  std::vector<CimInstance> instances;
};

// Parses the answer `body` to an EnumerateInstances. False with `error` when
// it is not such an answer (not XML, no IMETHODRESPONSE, an answer to another
// operation, an ERROR without a numeric CODE, something other than named
// instances in its IRETURNVALUE).
bool parseEnumerateInstancesResponse(const std::string& body, InstancesResponse& response,
                                     std::string& error);

// The same for a GetInstance: one instance on success.
bool parseGetInstanceResponse(const std::string& body, InstancesResponse& response, std::string& error);

}  // namespace CimClient
}  // namespace ZARN

#endif
