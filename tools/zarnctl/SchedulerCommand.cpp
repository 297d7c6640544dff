// zarnctl scheduler status|start|stop: the scheduler service instance and
// its StartService and StopService.
#include <json-c/json.h>
#include <strings.h>

#include <cstdlib>

#include "cimclient/FailureLine.h"
#include "zarnctl/Commands.h"
#include "zarnctl/HostCalls.h"
#include "zarnctl/JobJson.h"

namespace ZARN {
namespace Ctl {

namespace {

const char kServiceClass[] = "ZARN_SchedulerService";

ExitCode status(const CommandContext& context, const CimClient::CimInstance& service) {
  const bool started = strcasecmp(service.text("Started").c_str(), "true") == 0;
  if (context.json) {
    json_object* object = json_object_new_object();
    json_object_object_add(object, "name", json_object_new_string(service.text("Name").c_str()));
    json_object_object_add(object, "started", json_object_new_boolean(started));
    const std::string enabled = service.text("EnabledState");
    json_object_object_add(object, "enabled_state",
                           enabled.empty() ? nullptr : json_object_new_int64(std::atoll(enabled.c_str())));
    context.out << jsonText(object);
    return kDone;
  }
  context.out << service.text("Name") << ": " << (started ? "running" : "stopped") << "\n";
  return kDone;
}

}  // namespace

ExitCode runScheduler(const CommandContext& context, const std::string& action) {
  InstancesReply reply = enumerateInstances(context.connection, kServiceClass);
  if (reply.code != kDone) return context.fail(reply.code, reply.failure);
  if (reply.instances.empty())
    return context.fail(kRefused, CimClient::formatFailure("FAILED", "the host has no scheduler service"));
  if (action == "status") return status(context, reply.instances.front());

  const CimClient::CimInstance service = reply.instances.front();
  const std::string method = action == "start" ? "StartService" : "StopService";
  const MethodReply call = invokeMethod(context.connection, kServiceClass, service.keys, method);
  if (call.code != kDone) return context.fail(call.code, call.failure);
  if (call.response.returnValue.text != "0")
    return context.fail(kRefused, CimClient::formatFailure("FAILED", method + " returned " +
                                                                         call.response.returnValue.text));
  reply = enumerateInstances(context.connection, kServiceClass);
  if (reply.code != kDone) return context.fail(reply.code, reply.failure);
  if (reply.instances.empty())
    return context.fail(kRefused, CimClient::formatFailure("FAILED", "the host has no scheduler service"));
  return status(context, reply.instances.front());
}

}  // namespace Ctl
}  // namespace ZARN
