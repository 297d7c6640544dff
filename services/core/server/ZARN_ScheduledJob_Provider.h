// The provider of ZARN_ScheduledJob: scheduled jobs are created with the
// static method Create, listed by enumeration, steered with
// RequestStateChange (2 Start, 3 Suspend, 4 Terminate, 5 Kill) and KillJob,
// and removed with Delete (a run in progress is ended as by Terminate). The
// provider holds no state; every job lives in the scheduler's job table.
// Only a job's owner and the administrators may steer or delete it.
#ifndef ZARN_SCHEDULEDJOB_PROVIDER_H
#define ZARN_SCHEDULEDJOB_PROVIDER_H

#include "ZARN_ScheduledJob.h"

namespace cimple {

class ZARN_ScheduledJob_Provider {
 public:
  typedef ZARN_ScheduledJob Class;

  ZARN_ScheduledJob_Provider() = default;
  ~ZARN_ScheduledJob_Provider() = default;

  int load();
  int unload();
  int get_instance(const ZARN_ScheduledJob* model, ZARN_ScheduledJob*& instance);
  int enum_instances(const ZARN_ScheduledJob* model, Enum_Instances_Handler<ZARN_ScheduledJob>* handler);
  int create_instance(ZARN_ScheduledJob* instance);
  int delete_instance(const ZARN_ScheduledJob* instance);
  int modify_instance(const ZARN_ScheduledJob* model, const ZARN_ScheduledJob* instance);

  // Indications of the jobs' lives (JobIndications.h) go to `handler`
  // until disable_indications.
  int enable_indications(Indication_Handler* handler);
  int disable_indications();

  int KillJob(const ZARN_ScheduledJob* self, const Property<boolean>& DeleteOnKill,
              Property<uint32>& return_value);
  int RequestStateChange(const ZARN_ScheduledJob* self, const Property<uint16>& RequestedState,
                         const Property<Datetime>& TimeoutPeriod, Property<uint32>& return_value);
  int Create(const Property<String>& ObjectPath, const Property<String>& MethodName,
             const Property<uint32>& JobRunTimes, const Property<sint8>& RunDay,
             const Property<sint8>& RunDayOfWeek, const Property<uint8>& RunMonth,
             const Property<Datetime>& RunStartInterval, const Property<Datetime>& TimeBeforeRemoval,
             Property<String>& InstanceID,
             Property<uint32>& return_value);
  int Delete(const ZARN_ScheduledJob* self, Property<uint32>& return_value);
};

}  // namespace cimple

#endif
