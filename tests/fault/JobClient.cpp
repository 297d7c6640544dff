/*
 * Turns requests on an in-process broker into plain strings, numbers and lists. The constructor
 * has to register the three classes before a request can reach them, and ready() tells whether
 * that worked. Job and service requests go out unauthenticated, while the token calls carry a user
 * in their call context. createDueSoon is built on create, jobs and remove, so it too changes the
 * value lastReturn() gives.
 */
#include "JobClient.h"

#include <ctime>

namespace fault_test {

namespace {

using ZARN::Host::CallContext;
using ZARN::Host::CimDateTime;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;
using ZARN::Host::MethodResult;

const char kNamespace[] = "root/cimv2";

CimObjectPath jobsPath() { return CimObjectPath(kNamespace, "ZARN_ScheduledJob"); }

CimObjectPath servicePath() {
  CimObjectPath path(kNamespace, "ZARN_SchedulerService");
  path.addKey("SystemCreationClassName", CimValue::string("ZARN_SchedulerService"));
  path.addKey("SystemName", CimValue::string("ZARN"));
  path.addKey("CreationClassName", CimValue::string("ZARN_SchedulerService"));
  path.addKey("Name", CimValue::string("Scheduler Service"));
  return path;
}

// A call that got through but carries a null return value counts as failed, not as zero.
bool returnedZero(const MethodResult& result) {
  return result.ok() && !result.returnValue.isNull() && result.returnValue.asUnsigned() == 0;
}

// The result is signed so that -1 can mean "no value", apart from 0 for success.
int64_t returnValueOf(const MethodResult& result) {
  if (!result.ok() || result.returnValue.isNull()) return -1;
  return static_cast<int64_t>(result.returnValue.asUnsigned());
}

}  // namespace

JobClient::JobClient() : m_broker({ZARN_MODULE_DIR}) {
  for (const char* name : {"ZARN_ScheduledJob", "ZARN_SchedulerService", "ZARN_Authentication"}) {
    ZARN::Host::ProviderRegistration registration;
    registration.className = name;
    registration.providerName = std::string(name) + "_Provider";
    registration.location = "ZARN_Internal_Module";
    registration.nameSpaces = {kNamespace};
    // registerProvider stands left of && so that it runs for each class even after an earlier one
    // failed; a single failure keeps m_ready false.
    m_ready = m_broker.registerProvider(registration).ok() && m_ready;
  }
}

std::string JobClient::create(const std::string& objectPath, uint32_t runs, uint32_t secondsOfDay,
                              const std::string& method) {
  // The interval counts microseconds, so the seconds are widened to 64 bits before the
  // multiplication: 43200 (noon) becomes 43200000000, too large for 32 bits.
  const ZARN::Host::MethodArgs args = {
      {"ObjectPath", CimValue::string(objectPath)},
      {"MethodName", CimValue::string(method)},
      {"JobRunTimes", CimValue::uint32(runs)},
      {"RunStartInterval", CimValue::dateTime(CimDateTime::interval(uint64_t(secondsOfDay) * 1000000))}};
  MethodResult result = m_broker.invokeMethod(CallContext::unauthenticated(), jobsPath(), "Create", args);
  // Stored before the checks below, so that a refused Create leaves its code for lastReturn().
  m_lastReturn = returnValueOf(result);
  const CimValue* id = result.outArg("InstanceID");
  if (!returnedZero(result) || id == nullptr || id->isNull()) return std::string();
  return id->asString();
}

std::string JobClient::createDueSoon(const std::string& objectPath, uint32_t runs,
                                    const std::function<void(const std::string&)>& beforeDelete) {
  // Eight tries at most, with leads of 2, 4, 8 and so on up to 256 seconds.
  for (long lead = 2; lead <= 256; lead *= 2) {
    const std::string id = create(objectPath, runs, secondsOfDayAhead(lead));
    if (id.empty()) return id;
    // Read after Create has returned. With a lead of 2 and a Create that took 3 seconds, the start
    // lies about 86399 seconds ahead, past the 12-hour limit of 43200, and the job is replaced. A
    // start that has just passed still counts as soon.
    const int64_t answered = static_cast<int64_t>(time(nullptr)) * 1000000;
    for (const Job& job : jobs()) {
      // Tomorrow's time lies most of a day ahead; today's at most the lead.
      if (job.id == id && job.hasStart && job.start < answered + int64_t(12) * 3600 * 1000000) return id;
    }
    // Called before the Delete is sent, so a caller's record of the job exists even if the process
    // dies during it.
    if (beforeDelete) beforeDelete(id);
    // Going on after a refused Delete could leave two jobs for one object path.
    if (!remove(id)) return std::string();
  }
  return std::string();
}

bool JobClient::remove(const std::string& instanceId) {
  CimObjectPath target = jobsPath();
  target.addKey("InstanceID", CimValue::string(instanceId));
  MethodResult result = m_broker.invokeMethod(CallContext::unauthenticated(), target, "Delete");
  m_lastReturn = returnValueOf(result);
  return returnedZero(result);
}

std::vector<std::string> JobClient::ids(bool* answered) {
  std::vector<std::string> found;
  ZARN::Host::RequestResult result = m_broker.enumerateInstances(CallContext::unauthenticated(), jobsPath());
  // Lets a caller tell an empty store from a failed enumeration, since both can give an empty
  // list.
  if (answered != nullptr) *answered = result.ok();
  for (const ZARN::Host::CimInstance& job : result.instances) {
    const CimValue* id = job.get("InstanceID");
    // An instance without an InstanceID still adds an empty entry, keeping one entry per instance.
    found.push_back(id != nullptr ? id->asString() : std::string());
  }
  return found;
}

std::vector<JobClient::Job> JobClient::jobs() {
  std::vector<Job> found;
  ZARN::Host::RequestResult result = m_broker.enumerateInstances(CallContext::unauthenticated(), jobsPath());
  for (const ZARN::Host::CimInstance& instance : result.instances) {
    Job job;
    if (const CimValue* id = instance.get("InstanceID")) job.id = id->asString();
    const CimValue* start = instance.get("ScheduledStartTime");
    // With no start time, start stays 0, so hasStart must be checked first.
    job.hasStart = start != nullptr && !start->isNull();
    if (job.hasStart) job.start = start->asDateTime().microseconds();
    if (const CimValue* state = instance.get("JobState")) job.state = static_cast<int>(state->asUnsigned());
    found.push_back(job);
  }
  return found;
}

bool JobClient::startService() {
  return returnedZero(m_broker.invokeMethod(CallContext::unauthenticated(), servicePath(), "StartService"));
}

bool JobClient::stopService() {
  return returnedZero(m_broker.invokeMethod(CallContext::unauthenticated(), servicePath(), "StopService"));
}

std::string JobClient::createToken(const std::string& user) {
  MethodResult result = m_broker.invokeMethod(CallContext::forUser(user), CimObjectPath(kNamespace, "ZARN_Authentication"),
                                              "CreateSessionToken");
  const CimValue* token = result.outArg("Token");
  if (!returnedZero(result) || token == nullptr || token->isNull()) return std::string();
  return token->asString();
}

bool JobClient::deleteToken(const std::string& user, const std::string& token) {
  return returnedZero(m_broker.invokeMethod(CallContext::forUser(user), CimObjectPath(kNamespace, "ZARN_Authentication"),
                                            "DeleteSessionToken", {{"Token", CimValue::string(token)}}));
}

uint32_t secondsOfDayAhead(long ahead) {
  // The lead is added before the conversion to local time, so the date carries over: 23:59:58 plus
  // 4 seconds gives 00:00:02, hence 2.
  const time_t at = time(nullptr) + ahead;
  struct tm local {};
  localtime_r(&at, &local);
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

}  // namespace fault_test
