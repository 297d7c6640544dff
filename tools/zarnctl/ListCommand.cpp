// zarnctl list: the jobs as systemctl list-timers shows timers.
#include <json-c/json.h>

#include <utility>

#include "zarnctl/Commands.h"
#include "zarnctl/HostCalls.h"
#include "zarnctl/Job.h"
#include "zarnctl/JobJson.h"
#include "zarnctl/RuleWords.h"
#include "zarnctl/Table.h"

namespace ZARN {
namespace Ctl {

namespace {

// What a line of the list needs, so a long list does not carry every property.
const std::vector<std::string> kListProperties = {
    "InstanceID", "JobState",     "ScheduledStartTime", "StartTime",        "ErrorCode",  "JobRunTimes",
    "RunMonth",   "RunDay",       "RunDayOfWeek",       "RunStartInterval", "ObjectPath", "MethodName"};

std::string runsText(const Job& job) {
  if (!job.hasRunTimes) return "-";
  return job.runTimes == 0 ? "unlimited" : std::to_string(job.runTimes);
}

}  // namespace

ExitCode runList(const CommandContext& context, bool all) {
  InstancesReply reply = enumerateInstances(context.connection, kJobClass, kListProperties);
  if (reply.code != kDone) return context.fail(reply.code, reply.failure);
  std::vector<Job> jobs;
  jobs.reserve(reply.instances.size());
  for (CimClient::CimInstance& instance : reply.instances) {
    Job job = jobFromInstance(std::move(instance));
    if (all || runsAgain(job)) jobs.push_back(std::move(job));
  }
  reply.instances.clear();
  sortByNextRun(jobs);

  if (context.json) {
    json_object* list = json_object_new_array_ext(static_cast<int>(jobs.size()));
    for (const Job& job : jobs) json_object_array_add(list, jobJson(job, context.now, false));
    json_object* object = json_object_new_object();
    json_object_object_add(object, "jobs", list);
    json_object_object_add(object, "count", json_object_new_int64(static_cast<long long>(jobs.size())));
    context.out << jsonText(object);
    return kDone;
  }

  Table table({"ID", "NEXT", "LEFT", "LAST", "RESULT", "RUNS", "STATE", "RULE", "TARGET"});
  for (const Job& job : jobs) {
    table.addRow({job.shortId, job.hasNext ? localTimeText(job.next) : "-",
                  job.hasNext ? (job.next > context.now ? spanText(job.next - context.now) : "due") : "-",
                  job.hasLastStart ? localTimeText(job.lastStart) : "-",
                  resultWord(job).empty() ? "-" : resultWord(job), runsText(job), stateWord(job),
                  ruleInWords(job.rule), job.objectPath + " " + job.methodName});
  }
  if (!jobs.empty()) context.out << table.render(context.terminal.width, context.terminal.colour) << "\n";
  context.out << jobs.size() << (jobs.size() == 1 ? " job listed." : " jobs listed.");
  if (!all) context.out << " Pass --all to see suspended and finished jobs too.";
  context.out << "\n";
  return kDone;
}

}  // namespace Ctl
}  // namespace ZARN
