// zarnctl delete ID...: the Delete method of each job, one line each.
#include "cimclient/FailureLine.h"
#include "zarnctl/Commands.h"
#include "zarnctl/HostCalls.h"
#include "zarnctl/Job.h"

namespace ZARN {
namespace Ctl {

ExitCode runDelete(const CommandContext& context, const std::vector<std::string>& ids) {
  ExitCode worst = kDone;
  for (const std::string& id : ids) {
    const std::string instanceId = instanceIdOf(id);
    const MethodReply reply = invokeMethod(context.connection, kJobClass, jobKeys(instanceId), "Delete");
    ExitCode code = kDone;
    if (reply.code != kDone) {
      code = context.fail(reply.code, reply.failure);
    } else if (reply.response.returnValue.text == "0") {
      context.out << "Deleted job " << shortIdOf(instanceId) << ".\n";
    } else {
      const std::string& value = reply.response.returnValue.text;
      const std::string why = value == "1"   ? "no job has that InstanceID; nothing changed"
                              : value == "2" ? "the deletion could not be stored; the job stays"
                                             : "Delete returned " + (value.empty() ? std::string("nothing") : value);
      code = context.fail(kRefused, CimClient::formatFailure("FAILED", "delete " + id + ": " + why));
    }
    // The worst outcome decides: the host out of reach over a refusal.
    if (code > worst) worst = code;
    if (code == kUnreachable) break;
  }
  return worst;
}

}  // namespace Ctl
}  // namespace ZARN
