#include "zarnctl/Job.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "zarnctl/JobResult.h"

namespace ZARN {
namespace Ctl {

const char kJobClass[] = "ZARN_ScheduledJob";
const char kJobIdPrefix[] = "ZARN_ScheduledJob:";

namespace {

bool integer(const CimClient::CimInstance& instance, const char* name, long long& value) {
  const CimClient::CimProperty* property = instance.find(name);
  if (property == nullptr || property->null || property->array || property->value.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(property->value.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool integer(const CimClient::CimInstance& instance, const char* name, int& value) {
  long long wide = 0;
  if (!integer(instance, name, wide)) return false;
  value = static_cast<int>(wide);
  return true;
}

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Job jobFromInstance(CimClient::CimInstance from) {
  Job job;
  job.instance = std::move(from);
  const CimClient::CimInstance& instance = job.instance;
  job.instanceId = instance.text("InstanceID");
  job.shortId = shortIdOf(job.instanceId);
  job.objectPath = instance.text("ObjectPath");
  job.methodName = instance.text("MethodName");
  job.hasState = integer(instance, "JobState", job.state);
  job.hasRunTimes = integer(instance, "JobRunTimes", job.runTimes);
  job.rule.hasMonth = integer(instance, "RunMonth", job.rule.month);
  job.rule.hasDay = integer(instance, "RunDay", job.rule.day);
  job.rule.hasWeekday = integer(instance, "RunDayOfWeek", job.rule.weekday);
  job.rule.hasTime = parseCimInterval(instance.text("RunStartInterval"), job.rule.time);
  job.hasNext = parseCimTimestamp(instance.text("ScheduledStartTime"), job.next);
  job.hasLastStart = parseCimTimestamp(instance.text("StartTime"), job.lastStart);
  job.hasErrorCode = integer(instance, "ErrorCode", job.errorCode);
  job.errorDescription = instance.text("ErrorDescription");
  job.status = instance.text("JobStatus");
  return job;
}

std::string stateWord(const Job& job) {
  if (!job.hasState) return "unknown";
  switch (job.state) {
    case kStateWaiting: return "waiting";
    case kStateRunning: return "running";
    case kStateSuspended: return "suspended";
    case kStateCompleted: return "completed";
    case kStateTerminated: return "terminated";
    case kStateKilled: return "killed";
    case kStateException: return "exception";
    default: return "state " + std::to_string(job.state);
  }
}

std::string resultWord(const Job& job) {
  if (!job.hasErrorCode) return std::string();
  return runResultWord(job.errorCode);
}

bool runsAgain(const Job& job) {
  const int state = job.hasState ? job.state : kStateWaiting;
  return state == kStateRunning || (state == kStateWaiting && job.hasNext);
}

std::string instanceIdOf(const std::string& id) { return allDigits(id) ? kJobIdPrefix + id : id; }

std::string shortIdOf(const std::string& instanceId) {
  const std::string prefix = kJobIdPrefix;
  if (instanceId.compare(0, prefix.size(), prefix) == 0 && allDigits(instanceId.substr(prefix.size())))
    return instanceId.substr(prefix.size());
  return instanceId;
}

std::vector<CimClient::CimKey> jobKeys(const std::string& instanceId) {
  return {CimClient::CimKey{"InstanceID", instanceId, "string"}};
}

void sortByNextRun(std::vector<Job>& jobs) {
  auto number = [](const Job& job) {
    return allDigits(job.shortId) && job.shortId.size() < 19 ? std::stoll(job.shortId) : -1;
  };
  std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) {
    if (a.hasNext != b.hasNext) return a.hasNext;
    if (a.hasNext && a.next != b.next) return a.next < b.next;
    const long long na = number(a), nb = number(b);
    if (na != nb) return na < nb;
    return a.instanceId < b.instanceId;
  });
}

}  // namespace Ctl
}  // namespace ZARN
