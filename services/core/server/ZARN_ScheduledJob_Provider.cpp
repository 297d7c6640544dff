#include "ZARN_ScheduledJob_Provider.h"

#include <zarn/LogText.h>
#include <zarn/Logging.h>

#include "CallingUser.h"
#include "JobIndications.h"
#include "JobRights.h"
#include "RunDate.h"
#include "SchedulerImpl.h"

namespace cimple {

namespace {

// What Create refuses, besides an empty path or method. Days, months and
// weekdays outside their ranges, or a month and day that never occur together
// (30 February), would give a job that never runs or runs on a date nobody
// asked for; a client gets a clear refusal instead.
bool refused(const Property<String>& ObjectPath, const Property<String>& MethodName,
             const Property<sint8>& RunDay, const Property<sint8>& RunDayOfWeek, const Property<uint8>& RunMonth,
             const Property<Datetime>& RunStartInterval) {
  if (ObjectPath.null || ObjectPath.value.empty() || MethodName.null || MethodName.value.empty()) return true;
  if (!RunMonth.null && RunDay.null) return true;
  if (!RunStartInterval.null) {
    if (!RunStartInterval.value.is_interval()) return true;
    uint32 days, hours, minutes, seconds, microseconds;
    RunStartInterval.value.get_interval(days, hours, minutes, seconds, microseconds);
    if (days != 0 || hours > 23) return true;
  }
  if (!RunDay.null && (RunDay.value < 1 || RunDay.value > 31)) return true;
  if (!RunMonth.null && RunMonth.value > 11) return true;
  if (!RunDayOfWeek.null && (RunDayOfWeek.value < 0 || RunDayOfWeek.value > 7)) return true;
  if (!RunMonth.null && !run_date_occurs(RunMonth.value, RunDay.value)) return true;
  return false;
}

// How long an ended job stays when Create is not told: the schema's five minutes.
Datetime defaultTimeBeforeRemoval() {
  Datetime value;
  value.set_interval(0, 0, 5, 0, 0);
  return value;
}

// The calling user; empty (and the warning logged once) where the broker
// names nobody, which leaves rights unchecked.
std::string caller() {
  const std::string user = callingUser();
  if (user.empty()) warnNoCallingUser();
  return user;
}

// Whether the caller may control the job `self` names: its owner and the
// administrators may (and everyone where nobody can be told apart). Sets
// `status` to NOT_FOUND for no job, ACCESS_DENIED for another user's.
bool mayControl(const ZARN_ScheduledJob* self, const char* what, int& status) {
  if (self == nullptr || self->InstanceID.null) {  // invoked on the class: no job is named
    status = NOT_FOUND;
    return false;
  }
  const std::string user = caller();
  std::string owner;
  if (!SchedulerImpl::getDefaultScheduler()->ownerOf(self->InstanceID.value, owner)) {
    status = NOT_FOUND;
    return false;
  }
  if (!user.empty() && !Job_Rights::current().mayTouch(user, owner)) {
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "User " << ZARN::logValue(user) << " may not " << what << " job "
                                          << ZARN::logValue(self->InstanceID.value.str()) << " of another user");
    status = ACCESS_DENIED;
    return false;
  }
  return true;
}

}  // namespace

int ZARN_ScheduledJob_Provider::load() {
  // The scheduler and its thread live as long as the broker: never unload.
  cimom::allow_unload(false);
  // Brokers load providers only on demand; whenever that is, jobs run from then on.
  SchedulerImpl::getDefaultScheduler();
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::enable_indications(Indication_Handler* handler) {
  set_job_indication_handler(handler);
  ZARN_LOG(ZARN::ZARN_LOG_INFO, "Indications of the jobs are enabled: the broker has a subscription for them");
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::disable_indications() {
  set_job_indication_handler(nullptr);
  ZARN_LOG(ZARN::ZARN_LOG_INFO, "Indications of the jobs are disabled");
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::unload() {
  SchedulerImpl::endRuns();
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::get_instance(const ZARN_ScheduledJob* model, ZARN_ScheduledJob*& instance) {
  instance = nullptr;
  if (model == nullptr || model->InstanceID.null) return NOT_FOUND;
  // What the enumeration shows the caller: another user's job is not there.
  const std::string user = caller();
  SchedulerImpl* scheduler = SchedulerImpl::getDefaultScheduler();
  const String owner(user);
  const bool seesAll = user.empty() || Job_Rights::current().isAdmin(user);
  instance = scheduler->cloneJob(model->InstanceID.value, seesAll ? nullptr : &owner);
  return instance != nullptr ? STATUS_OK : NOT_FOUND;
}

int ZARN_ScheduledJob_Provider::enum_instances(const ZARN_ScheduledJob*,
                                               Enum_Instances_Handler<ZARN_ScheduledJob>* handler) {
  // A user sees the jobs they own; administrators, and everyone where nobody
  // can be told apart, see all. GetInstance shows the same.
  const std::string user = caller();
  SchedulerImpl* scheduler = SchedulerImpl::getDefaultScheduler();
  if (user.empty() || Job_Rights::current().isAdmin(user))
    scheduler->populateInstances(handler);
  else
    scheduler->populateInstances(handler, String(user));
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::create_instance(ZARN_ScheduledJob*) { return CREATE_INSTANCE_UNSUPPORTED; }

int ZARN_ScheduledJob_Provider::delete_instance(const ZARN_ScheduledJob*) { return DELETE_INSTANCE_UNSUPPORTED; }

int ZARN_ScheduledJob_Provider::modify_instance(const ZARN_ScheduledJob*, const ZARN_ScheduledJob*) {
  return MODIFY_INSTANCE_UNSUPPORTED;
}

int ZARN_ScheduledJob_Provider::KillJob(const ZARN_ScheduledJob* self, const Property<boolean>& DeleteOnKill,
                                        Property<uint32>& return_value) {
  int status = STATUS_OK;
  if (!mayControl(self, "kill", status)) return status;
  const int result = SchedulerImpl::getDefaultScheduler()->endJob(
      self->InstanceID.value, true, !DeleteOnKill.null && DeleteOnKill.value);
  if (result == SchedulerImpl::CONTROL_NO_SUCH_JOB) return NOT_FOUND;
  // KillJob has no "transition started": the kill is done once it is
  // stored and the run's process group has had SIGKILL.
  return_value.set(result == SchedulerImpl::CONTROL_STARTED ? 0u : static_cast<uint32>(result));
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::RequestStateChange(const ZARN_ScheduledJob* self,
                                                   const Property<uint16>& RequestedState,
                                                   const Property<Datetime>& TimeoutPeriod,
                                                   Property<uint32>& return_value) {
  int status = STATUS_OK;
  if (!mayControl(self, "change the state of", status)) return status;
  // The change is made (or started) before the answer: there is no time to wait for.
  if (!TimeoutPeriod.null && !(TimeoutPeriod.value.is_interval() && TimeoutPeriod.value.usec() == 0)) {
    return_value.set(4098);
    return STATUS_OK;
  }
  SchedulerImpl* scheduler = SchedulerImpl::getDefaultScheduler();
  const String& id = self->InstanceID.value;
  int result;
  switch (RequestedState.null ? 0 : RequestedState.value) {
    case 2:  // Start
      result = scheduler->startJob(id);
      break;
    case 3:  // Suspend
      result = scheduler->suspendJob(id);
      break;
    case 4:  // Terminate
      result = scheduler->endJob(id, false, false);
      break;
    case 5:  // Kill
      result = scheduler->endJob(id, true, false);
      break;
    default:  // 6 Service and anything else
      return_value.set(5);
      return STATUS_OK;
  }
  if (result == SchedulerImpl::CONTROL_NO_SUCH_JOB) return NOT_FOUND;
  return_value.set(static_cast<uint32>(result));
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::Create(const Property<String>& ObjectPath, const Property<String>& MethodName,
                                       const Property<uint32>& JobRunTimes, const Property<sint8>& RunDay,
                                       const Property<sint8>& RunDayOfWeek, const Property<uint8>& RunMonth,
                                       const Property<Datetime>& RunStartInterval,
                                       const Property<Datetime>& TimeBeforeRemoval, Property<String>& InstanceID,
                                       Property<uint32>& return_value) {
  // A job runs with the rights of the tool's user, whoever created it.
  const std::string user = caller();
  if (!user.empty() && !Job_Rights::current().mayCreate(user)) {
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "User " << ZARN::logValue(user)
                                          << " may not schedule jobs (not in job_users or job_admins)");
    return ACCESS_DENIED;
  }
  if (refused(ObjectPath, MethodName, RunDay, RunDayOfWeek, RunMonth, RunStartInterval) ||
      (!TimeBeforeRemoval.null && !TimeBeforeRemoval.value.is_interval())) {
    return_value.set(1);
    return STATUS_OK;
  }
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
  if (job == nullptr) {  // out of memory: nothing was scheduled
    return_value.set(1);
    return STATUS_OK;
  }
  job->JobState.set(2);
  job->ObjectPath.set(ObjectPath.value);
  job->MethodName.set(MethodName.value);
  job->JobRunTimes.set(JobRunTimes.null ? 1 : JobRunTimes.value);
  job->RunStartInterval.set(RunStartInterval.null ? Datetime(uint64(0)) : RunStartInterval.value);
  if (!RunDay.null) job->RunDay.set(RunDay.value);
  if (!RunDayOfWeek.null) job->RunDayOfWeek.set(RunDayOfWeek.value);
  if (!RunMonth.null) job->RunMonth.set(RunMonth.value);
  job->TimeBeforeRemoval.set(TimeBeforeRemoval.null ? defaultTimeBeforeRemoval() : TimeBeforeRemoval.value);
  job->TimeSubmitted.set(Datetime::now());
  if (!user.empty()) job->Owner.set(String(user));

  SchedulerImpl* scheduler = SchedulerImpl::getDefaultScheduler();
  const String id = scheduler->getUniqueInstanceID();
  job->InstanceID.set(id);
  if (scheduler->addJobToSchedule(job) != 0) {  // not stored: the job is gone again
    return_value.set(2);
    return STATUS_OK;
  }
  InstanceID.set(id);
  scheduler->startScheduler();
  return_value.set(0);
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::Delete(const ZARN_ScheduledJob* self, Property<uint32>& return_value) {
  if (self == nullptr) {  // invoked on the class: no job is named
    return_value.set(1);
    return STATUS_OK;
  }
  SchedulerImpl* scheduler = SchedulerImpl::getDefaultScheduler();
  const std::string user = caller();
  std::string owner;
  if (!user.empty() && scheduler->ownerOf(self->InstanceID.value, owner) &&
      !Job_Rights::current().mayTouch(user, owner)) {
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "User " << ZARN::logValue(user) << " may not delete job "
                                          << ZARN::logValue(self->InstanceID.value.str()) << " of another user");
    return ACCESS_DENIED;
  }
  // 0 deleted, 1 no such job, 2 the deletion could not be stored.
  return_value.set(static_cast<uint32>(scheduler->removeJobFromSchedule(self)));
  return STATUS_OK;
}

}  // namespace cimple
