// The provider of ZARN_SchedulerService: the job scheduler shown as one CIM
// service, whose scheduling thread clients start and stop.
#ifndef ZARN_SCHEDULERSERVICE_PROVIDER_H
#define ZARN_SCHEDULERSERVICE_PROVIDER_H

#include "CIM_ConcreteJob.h"
#include "ZARN_SchedulerService.h"

namespace cimple {

// Has no data members: the state lives in SchedulerImpl, which the provider of ZARN_ScheduledJob
// uses as well.
class ZARN_SchedulerService_Provider {
 public:
  typedef ZARN_SchedulerService Class;

  ZARN_SchedulerService_Provider() = default;
  ~ZARN_SchedulerService_Provider() = default;

  int load();
  // Ends the runs for both providers, since the scheduled job provider's unload calls the same
  // static SchedulerImpl::endRuns().
  int unload();
  int get_instance(const ZARN_SchedulerService* model, ZARN_SchedulerService*& instance);
  int enum_instances(const ZARN_SchedulerService* model,
                     Enum_Instances_Handler<ZARN_SchedulerService>* handler);
  int create_instance(ZARN_SchedulerService* instance);
  int delete_instance(const ZARN_SchedulerService* instance);
  int modify_instance(const ZARN_SchedulerService* model, const ZARN_SchedulerService* instance);

  int RequestStateChange(const ZARN_SchedulerService* self, const Property<uint16>& RequestedState,
                         Ref<CIM_ConcreteJob>& Job, const Property<Datetime>& TimeoutPeriod,
                         Property<uint32>& return_value);
  // The target is ignored here and in StopService: both act on the default scheduler, so a null
  // self does no harm.
  int StartService(const ZARN_SchedulerService* self, Property<uint32>& return_value);
  // A stop need not last: ZARN_ScheduledJob's Create also calls startScheduler() once its job is
  // stored.
  int StopService(const ZARN_SchedulerService* self, Property<uint32>& return_value);
};

}  // namespace cimple

#endif
