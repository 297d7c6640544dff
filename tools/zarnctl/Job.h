// A scheduled job as zarnctl shows it, read from a ZARN_ScheduledJob
// instance: its IDs, target, rule, next and last run, and how that run went.
#ifndef ZARN_TOOLS_ZARNCTL_JOB_H
#define ZARN_TOOLS_ZARNCTL_JOB_H

#include <ctime>
#include <string>
#include <vector>

#include "cimclient/CimInstance.h"
#include "zarnctl/Rule.h"

namespace ZARN {
namespace Ctl {

extern const char kJobClass[];     // "ZARN_ScheduledJob"
extern const char kJobIdPrefix[];  // "ZARN_ScheduledJob:"

// JobState values.
enum JobStateValue {
  kStateWaiting = 2,
  kStateRunning = 4,
  kStateSuspended = 5,
  kStateCompleted = 7,
  kStateTerminated = 8,
  kStateKilled = 9,
  kStateException = 10,
};

struct Job {
  std::string instanceId;
  std::string shortId;  // the number of "ZARN_ScheduledJob:N", else the InstanceID
  std::string objectPath;
  std::string methodName;
  bool hasState = false;
  int state = 0;
  bool hasRunTimes = false;
  long long runTimes = 0;  // JobRunTimes: runs left, 0 without a limit
  Rule rule;
  bool hasNext = false;
  time_t next = 0;  // ScheduledStartTime
  bool hasLastStart = false;
  time_t lastStart = 0;  // StartTime of the last run
  bool hasErrorCode = false;
  long long errorCode = 0;
  std::string errorDescription;
  std::string status;  // JobStatus: what the last run printed

  CimClient::CimInstance instance;  // every property as sent
};

// The job of a ZARN_ScheduledJob instance, which it keeps.
Job jobFromInstance(CimClient::CimInstance instance);

// "waiting", "running", "suspended", "completed", "terminated", "killed",
// "exception", or "state N".
std::string stateWord(const Job& job);

// How the last run went, from ErrorCode: "ok", "exit N", "timed out",
// "terminated", "killed", "could not start", "error N"; empty before the
// first run.
std::string resultWord(const Job& job);

// Whether the job will run again: waiting with a next time, or running.
bool runsAgain(const Job& job);

// The InstanceID an ID on the command line names: the short form "7" is
// "ZARN_ScheduledJob:7"; anything else is taken as it stands.
std::string instanceIdOf(const std::string& id);

// The short form of an InstanceID.
std::string shortIdOf(const std::string& instanceId);

// The key of the job with `instanceId`, for GetInstance and its methods.
std::vector<CimClient::CimKey> jobKeys(const std::string& instanceId);

// The jobs sorted by their next run (those without one last, by ID).
void sortByNextRun(std::vector<Job>& jobs);

}  // namespace Ctl
}  // namespace ZARN

#endif
