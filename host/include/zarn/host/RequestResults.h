// What one request to a provider produced. Every result carries the status
// the provider's MI function returned, and everything the provider passed to
// the CMPIResult of the request.
#ifndef ZARN_HOST_REQUESTRESULTS_H
#define ZARN_HOST_REQUESTRESULTS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zarn/host/CimError.h"
#include "zarn/host/CimInstance.h"
#include "zarn/host/CimObjectPath.h"
#include "zarn/host/CimStatus.h"
#include "zarn/host/CimValue.h"

namespace ZARN {
namespace Host {

struct RequestResult {
  CimStatus status;
  std::vector<CimInstance> instances;   // returnInstance
  std::vector<CimObjectPath> paths;     // returnObjectPath
  std::vector<CimValue> data;           // returnData
  std::vector<CimError> errors;         // returnError
  unsigned doneCount = 0;               // returnDone calls
  // The first item the provider returned that the broker could not read
  // (for example an object that is not this broker's): the item is dropped.
  CimStatus rejected;

  bool ok() const { return status.ok(); }
};

// Takes each instance a provider returns, in place of the result's list, so
// that a long enumeration need not be held whole. false: no more are
// wanted (the receiver went away); the provider's further returns fail.
using InstanceSink = std::function<bool(CimInstance&& instance)>;
// The same for the paths of an enumeration of instance names.
using PathSink = std::function<bool(CimObjectPath&& path)>;

struct MethodResult : RequestResult {
  using Arg = std::pair<std::string, CimValue>;

  // The first value returned with returnData, or an untyped null.
  CimValue returnValue;
  std::vector<Arg> outArgs;

  // The out-argument of that name (without regard to case), or null.
  const CimValue* outArg(const std::string& name) const;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_REQUESTRESULTS_H
