// zarnctl show ID: one job, every property, times in local time beside
// their CIM form.
#include "zarnctl/Commands.h"
#include "zarnctl/HostCalls.h"
#include "zarnctl/Job.h"
#include "zarnctl/JobJson.h"
#include "zarnctl/RuleWords.h"

namespace ZARN {
namespace Ctl {

namespace {

std::string withLocal(const std::string& cimText) {
  time_t instant;
  if (parseCimTimestamp(cimText, instant)) return localTimeText(instant) + " (" + cimText + ")";
  return cimText;
}

void field(std::ostream& out, const char* name, const std::string& value) {
  out << std::string(10 - std::string(name).size(), ' ') << name << ": " << value << "\n";
}

}  // namespace

ExitCode runShow(const CommandContext& context, const std::string& id) {
  const std::string instanceId = instanceIdOf(id);
  const InstancesReply reply = getInstance(context.connection, kJobClass, jobKeys(instanceId));
  if (reply.code != kDone) return context.fail(reply.code, reply.failure);
  const Job job = jobFromInstance(reply.instances.front());
  if (context.json) {
    context.out << jsonText(jobJson(job, context.now, true));
    return kDone;
  }
  std::ostream& out = context.out;
  out << "Job " << job.shortId << " (" << job.instanceId << ")\n";
  field(out, "Rule", ruleInWords(job.rule));
  field(out, "Target", job.objectPath + " " + job.methodName);
  field(out, "State", stateWord(job));
  if (job.hasNext)
    field(out, "Next", withLocal(job.instance.text("ScheduledStartTime")) + ", " +
                           (job.next > context.now ? "in " + spanText(job.next - context.now) : "due"));
  else
    field(out, "Next", "-");
  field(out, "Last run", job.hasLastStart ? withLocal(job.instance.text("StartTime")) : "-");
  if (job.hasErrorCode) {
    std::string result = resultWord(job) + " (ErrorCode " + std::to_string(job.errorCode) + ")";
    if (!job.errorDescription.empty()) result += ": " + job.errorDescription;
    field(out, "Result", result);
  }
  field(out, "Runs", !job.hasRunTimes ? "-" : job.runTimes == 0 ? "unlimited" : std::to_string(job.runTimes) + " left");
  if (!job.status.empty()) {
    out << "    Output:\n";
    std::size_t start = 0;
    while (start < job.status.size()) {
      std::size_t end = job.status.find('\n', start);
      if (end == std::string::npos) end = job.status.size();
      out << "      " << job.status.substr(start, end - start) << "\n";
      start = end + 1;
    }
  }
  out << "Properties:\n";
  for (const CimClient::CimProperty& property : job.instance.properties) {
    std::string value;
    if (property.null) {
      value = "(null)";
    } else if (property.array) {
      for (std::size_t i = 0; i < property.values.size(); ++i) value += (i ? ", " : "") + property.values[i];
      value = "{" + value + "}";
    } else if (property.type == "datetime") {
      value = withLocal(property.value);
    } else {
      value = property.value;
    }
    out << "  " << property.name << " = " << value << "\n";
  }
  return kDone;
}

}  // namespace Ctl
}  // namespace ZARN
