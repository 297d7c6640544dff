#include "ZARN_ScheduledJob_Provider.h"

namespace cimple {

int ZARN_ScheduledJob_Provider::load() {
  // The scheduler and its thread live as long as the broker: never unload.
  cimom::allow_unload(false);
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::unload() { return STATUS_OK; }

int ZARN_ScheduledJob_Provider::get_instance(const ZARN_ScheduledJob*, ZARN_ScheduledJob*&) {
  return GET_INSTANCE_UNSUPPORTED;
}

int ZARN_ScheduledJob_Provider::enum_instances(const ZARN_ScheduledJob*,
                                               Enum_Instances_Handler<ZARN_ScheduledJob>*) {
  // Not yet: the jobs will come from the scheduler's table.
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::create_instance(ZARN_ScheduledJob*) {
  return CREATE_INSTANCE_UNSUPPORTED;
}

int ZARN_ScheduledJob_Provider::delete_instance(const ZARN_ScheduledJob*) {
  return DELETE_INSTANCE_UNSUPPORTED;
}

int ZARN_ScheduledJob_Provider::modify_instance(const ZARN_ScheduledJob*,
                                                const ZARN_ScheduledJob*) {
  return MODIFY_INSTANCE_UNSUPPORTED;
}

int ZARN_ScheduledJob_Provider::KillJob(const ZARN_ScheduledJob*, const Property<boolean>&,
                                        Property<uint32>&) {
  return INVOKE_METHOD_UNSUPPORTED;
}

int ZARN_ScheduledJob_Provider::RequestStateChange(const ZARN_ScheduledJob*,
                                                   const Property<uint16>&,
                                                   const Property<Datetime>&, Property<uint32>&) {
  return INVOKE_METHOD_UNSUPPORTED;
}

int ZARN_ScheduledJob_Provider::Create(const Property<String>&, const Property<String>&,
                                       const Property<uint32>&, const Property<sint8>&,
                                       const Property<sint8>&, const Property<uint8>&,
                                       const Property<Datetime>&, Property<String>&,
                                       Property<uint32>& return_value) {
  // Not yet: scheduling needs the scheduler. Refused, nothing else written.
  return_value.set(1);
  return STATUS_OK;
}

int ZARN_ScheduledJob_Provider::Delete(const ZARN_ScheduledJob*, Property<uint32>& return_value) {
  // Not yet: removing needs the scheduler.
  return_value.set(1);
  return STATUS_OK;
}

}  // namespace cimple
