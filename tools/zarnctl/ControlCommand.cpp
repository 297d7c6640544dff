// zarnctl run, suspend, resume, terminate and kill: the job-control methods
// (RequestStateChange, KillJob) and what their return values mean.
#include <cstdlib>
#include <utility>

#include "cimclient/FailureLine.h"
#include "zarnctl/Commands.h"
#include "zarnctl/HostCalls.h"
#include "zarnctl/Job.h"

namespace ZARN {
namespace Ctl {

namespace {

const char* verb(Control action) {
  switch (action) {
    case Control::Run: return "run";
    case Control::Suspend: return "suspend";
    case Control::Resume: return "resume";
    case Control::Terminate: return "terminate";
    case Control::Kill: return "kill";
  }
  return "";
}

// RequestedState of RequestStateChange.
int requestedState(Control action) {
  switch (action) {
    case Control::Run:
    case Control::Resume: return 2;  // Start
    case Control::Suspend: return 3;
    case Control::Terminate: return 4;
    case Control::Kill: return 5;
  }
  return 0;
}

std::string returnWords(long value) {
  switch (value) {
    case 0: return "done";
    case 4: return "failed: the change could not be stored; nothing changed";
    case 5: return "invalid parameter";
    case 4096: return "transition started";
    case 4097: return "invalid state transition";
    case 4098: return "timeout period not supported";
    default: return "return value " + std::to_string(value);
  }
}

std::string doneLine(Control action, const std::string& id, bool started, bool deleted) {
  const std::string job = "Job " + id;
  switch (action) {
    case Control::Run: return job + ": run started.";
    case Control::Resume: return job + " resumed.";
    case Control::Suspend:
      return started ? job + " will be suspended when its run ends." : job + " suspended.";
    case Control::Terminate:
      return started ? job + ": its run is being terminated." : job + " terminated.";
    case Control::Kill: return job + (deleted ? " killed and deleted." : " killed.");
  }
  return job;
}

// The job's state in words, to say why a transition was refused; empty
// when it cannot be read.
std::string currentState(const CommandContext& context, const std::string& instanceId) {
  const InstancesReply reply = getInstance(context.connection, kJobClass, jobKeys(instanceId));
  if (reply.code != kDone || reply.instances.empty()) return std::string();
  return stateWord(jobFromInstance(reply.instances.front()));
}

}  // namespace

ExitCode runControl(const CommandContext& context, Control action, const std::string& id, bool deleteOnKill) {
  const std::string instanceId = instanceIdOf(id);
  const std::string shortId = shortIdOf(instanceId);
  // Start both runs a waiting job and resumes a suspended one: run and
  // resume ask for the state first, so that neither does the other's work
  // by surprise.
  if (action == Control::Resume || action == Control::Run) {
    InstancesReply reply = getInstance(context.connection, kJobClass, jobKeys(instanceId));
    if (reply.code != kDone) return context.fail(reply.code, reply.failure);
    const Job job = jobFromInstance(std::move(reply.instances.front()));
    const bool suspended = job.hasState && job.state == kStateSuspended;
    if (action == Control::Resume && !suspended)
      return context.fail(kRefused, CimClient::formatFailure(
                                        "FAILED", "resume " + shortId + ": the job is not suspended (it is " +
                                                      stateWord(job) + "); nothing changed"));
    if (action == Control::Run && suspended)
      return context.fail(kRefused, CimClient::formatFailure(
                                        "FAILED", "run " + shortId + ": the job is suspended; resume it first"));
  }
  MethodReply reply;
  if (action == Control::Kill) {
    reply = invokeMethod(context.connection, kJobClass, jobKeys(instanceId), "KillJob",
                         {{"DeleteOnKill", "boolean", deleteOnKill ? "TRUE" : "FALSE"}});
  } else {
    reply = invokeMethod(context.connection, kJobClass, jobKeys(instanceId), "RequestStateChange",
                         {{"RequestedState", "uint16", std::to_string(requestedState(action))}});
  }
  if (reply.code != kDone) return context.fail(reply.code, reply.failure);
  const std::string& returned = reply.response.returnValue.text;
  long value = -1;
  if (!reply.response.returnValue.null && !returned.empty()) value = std::strtol(returned.c_str(), nullptr, 10);
  if (value == 0 || value == 4096) {
    context.out << doneLine(action, shortId, value == 4096, deleteOnKill) << "\n";
    return kDone;
  }
  std::string why = std::string(verb(action)) + " " + shortId + ": " +
                    (value < 0 ? std::string("no return value") : returnWords(value));
  if (value == 4097) {
    const std::string state = currentState(context, instanceId);
    if (!state.empty()) why += " (the job is " + state + ")";
  }
  return context.fail(kRefused, CimClient::formatFailure("FAILED", why));
}

}  // namespace Ctl
}  // namespace ZARN
