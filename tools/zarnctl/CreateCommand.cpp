// zarnctl create: a new job from a rule in words.
#include "cimclient/FailureLine.h"
#include "invoke_method/ObjectPath.h"
#include "zarnctl/Commands.h"
#include "zarnctl/HostCalls.h"
#include "zarnctl/Job.h"
#include "zarnctl/RuleWords.h"
#include "zarnctl/RunCalendar.h"

namespace ZARN {
namespace Ctl {

namespace {

const char* const kCreateResults[] = {"scheduled", "refused: invalid or impossible arguments",
                                      "not stored: nothing of the job is kept"};

bool parseRuns(const std::string& text, unsigned long& runs) {
  if (text.empty() || text.size() > 10) return false;
  runs = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    runs = runs * 10 + static_cast<unsigned long>(c - '0');
  }
  return runs >= 1 && runs <= 4294967295UL;
}

}  // namespace

ExitCode runCreate(const CommandContext& context, const CreateArguments& arguments) {
  auto usage = [&](const std::string& message) {
    return context.fail(kUsage, CimClient::formatFailure("USAGE_ERROR", message));
  };
  Rule rule;
  std::string error;
  if (!ruleFromArguments(arguments.rule, rule, error)) return usage(error);
  unsigned long runs = 1;
  if (!arguments.runs.empty() && !parseRuns(arguments.runs, runs))
    return usage("--runs " + arguments.runs + ": the number of runs must be 1 to 4294967295 (or --unlimited)");
  Invoke::ObjectPath path;
  if (!Invoke::parseObjectPath(arguments.objectPath, path, error)) return usage("OBJECTPATH: " + error);
  if (!Invoke::isCimName(arguments.method)) return usage("METHOD " + arguments.method + ": not a method name");

  std::vector<CimClient::ParamValue> params = {{"ObjectPath", "string", arguments.objectPath},
                                               {"MethodName", "string", arguments.method}};
  if (arguments.unlimited) params.push_back({"JobRunTimes", "uint32", "0"});
  else if (!arguments.runs.empty()) params.push_back({"JobRunTimes", "uint32", std::to_string(runs)});
  if (rule.hasMonth) params.push_back({"RunMonth", "uint8", std::to_string(rule.month)});
  if (rule.hasDay) params.push_back({"RunDay", "sint8", std::to_string(rule.day)});
  if (rule.hasWeekday) params.push_back({"RunDayOfWeek", "sint8", std::to_string(rule.weekday)});
  params.push_back({"RunStartInterval", "datetime", cimInterval(rule.time)});

  const MethodReply reply = invokeMethod(context.connection, kJobClass, {}, "Create", params);
  if (reply.code != kDone) return context.fail(reply.code, reply.failure);
  const std::string& returned = reply.response.returnValue.text;
  if (reply.response.returnValue.null || returned != "0") {
    const int value = returned == "1" ? 1 : returned == "2" ? 2 : -1;
    return context.fail(kRefused, CimClient::formatFailure(
                                      "FAILED", "Create returned " + (returned.empty() ? "nothing" : returned) +
                                                    (value > 0 ? std::string(" (") + kCreateResults[value] + ")" : "")));
  }
  std::string instanceId;
  for (const Invoke::ReturnedValue& out : reply.response.outParameters)
    if (out.name == "InstanceID" && !out.null) instanceId = out.text;
  context.out << "Created job " << shortIdOf(instanceId) << " (" << instanceId << "): " << ruleInWords(rule) << ", "
              << (arguments.unlimited ? std::string("unlimited runs")
                                      : std::to_string(runs) + (runs == 1 ? " run" : " runs"))
              << ", " << arguments.objectPath << " " << arguments.method << "\n";
  const std::vector<time_t> next = nextRunTimes(rule, context.now, arguments.unlimited || runs >= 3 ? 3 : static_cast<int>(runs));
  if (next.empty()) context.out << "  Next: never\n";
  for (std::size_t i = 0; i < next.size(); ++i)
    context.out << (i == 0 ? "  Next: " : "        ") << localTimeText(next[i]) << "\n";
  return kDone;
}

}  // namespace Ctl
}  // namespace ZARN
