// The CIM operations zarnctl sends, each answered with what the host
// returned or with the one line that says why not (and the exit code that
// goes with it): a CIM error reads "CIM_ERR_NOT_FOUND: description".
#ifndef ZARN_TOOLS_ZARNCTL_HOSTCALLS_H
#define ZARN_TOOLS_ZARNCTL_HOSTCALLS_H

#include <string>
#include <vector>

#include "cimclient/CimInstance.h"
#include "cimclient/MethodCallRequest.h"
#include "invoke_method/InvokeResponse.h"
#include "zarnctl/Connection.h"

namespace ZARN {
namespace Ctl {

struct InstancesReply {
  ExitCode code = kDone;
  std::string failure;
  std::vector<CimClient::CimInstance> instances;
};

struct MethodReply {
  ExitCode code = kDone;
  std::string failure;
  Invoke::MethodResponse response;  // the return value and out-parameters
};

// EnumerateInstances of `className`; `properties` empty for every property.
InstancesReply enumerateInstances(const Connection& connection, const std::string& className,
                                  const std::vector<std::string>& properties = {});

// GetInstance of the instance of `className` with `keys`.
InstancesReply getInstance(const Connection& connection, const std::string& className,
                           const std::vector<CimClient::CimKey>& keys);

// The method `method` on the class (no keys) or on its instance.
MethodReply invokeMethod(const Connection& connection, const std::string& className,
                         const std::vector<CimClient::CimKey>& keys, const std::string& method,
                         const std::vector<CimClient::ParamValue>& params = {});

}  // namespace Ctl
}  // namespace ZARN

#endif
