#include "ZARN_SchedulerService_Provider.h"

#include "SchedulerImpl.h"

namespace cimple {

int ZARN_SchedulerService_Provider::load() {
  // The scheduler's thread must outlive every request: never unload.
  cimom::allow_unload(false);
  // Brokers load providers only on demand; whenever that is, jobs run from then on.
  SchedulerImpl::getDefaultScheduler();
  return STATUS_OK;
}

int ZARN_SchedulerService_Provider::unload() {
  SchedulerImpl::endRuns();
  return STATUS_OK;
}

int ZARN_SchedulerService_Provider::get_instance(const ZARN_SchedulerService*,
                                                 ZARN_SchedulerService*&) {
  return GET_INSTANCE_UNSUPPORTED;
}

int ZARN_SchedulerService_Provider::enum_instances(
    const ZARN_SchedulerService*, Enum_Instances_Handler<ZARN_SchedulerService>* handler) {
  ZARN_SchedulerService* service = ZARN_SchedulerService::create(true);
  if (!service || !handler) {  // out of memory, or nobody to hand it to
    ZARN_SchedulerService::destroy(service);
    return STATUS_OK;
  }
  service->SystemCreationClassName.set("ZARN_SchedulerService");
  service->SystemName.set("ZARN");
  service->CreationClassName.set("ZARN_SchedulerService");
  service->Name.set("Scheduler Service");
  service->Started.set(SchedulerImpl::isRunning());
  handler->handle(service);
  return STATUS_OK;
}

int ZARN_SchedulerService_Provider::create_instance(ZARN_SchedulerService*) {
  return CREATE_INSTANCE_UNSUPPORTED;
}

int ZARN_SchedulerService_Provider::delete_instance(const ZARN_SchedulerService*) {
  return DELETE_INSTANCE_UNSUPPORTED;
}

int ZARN_SchedulerService_Provider::modify_instance(const ZARN_SchedulerService*,
                                                    const ZARN_SchedulerService*) {
  return MODIFY_INSTANCE_UNSUPPORTED;
}

int ZARN_SchedulerService_Provider::RequestStateChange(const ZARN_SchedulerService*,
                                                       const Property<uint16>&,
                                                       Ref<CIM_ConcreteJob>&,
                                                       const Property<Datetime>&,
                                                       Property<uint32>&) {
  return INVOKE_METHOD_UNSUPPORTED;
}

// Start and stop report success whatever the scheduler answers: a thread
// that cannot start is logged by the scheduler and tried again at the next
// start, and stopping a stopped scheduler leaves it stopped.
int ZARN_SchedulerService_Provider::StartService(const ZARN_SchedulerService*,
                                                 Property<uint32>& return_value) {
  SchedulerImpl::getDefaultScheduler()->startScheduler();
  return_value.set(0);
  return STATUS_OK;
}

int ZARN_SchedulerService_Provider::StopService(const ZARN_SchedulerService*,
                                                Property<uint32>& return_value) {
  SchedulerImpl::getDefaultScheduler()->stopScheduler();
  return_value.set(0);
  return STATUS_OK;
}

}  // namespace cimple
