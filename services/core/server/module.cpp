// Registration of the module's three providers, the CMPI factory functions
// and the registration procedures that route each request to a provider.
#include "module.h"

#include <cstddef>

#include "CIM_ConcreteJob.h"
#include "CIM_EnabledLogicalElement.h"
#include "CIM_InstCreation.h"
#include "CIM_InstDeletion.h"
#include "CIM_InstModification.h"
#include "CIM_Job.h"
#include "CIM_Service.h"
#include "ZARN_Authentication.h"
#include "ZARN_Authentication_Provider.h"
#include "ZARN_ScheduledJob.h"
#include "ZARN_ScheduledJob_Provider.h"
#include "ZARN_SchedulerService.h"
#include "ZARN_SchedulerService_Provider.h"

namespace cimple {

namespace {

const char g_module_name[] = "ZARN_Internal_Module";
// CMPI brokers look up a factory by the provider's name followed by _Create_InstanceMI or
// _Create_MethodMI, so these three names must agree with the factory functions at the end of the
// file.
const char g_scheduled_job_name[] = "ZARN_ScheduledJob_Provider";
const char g_scheduler_service_name[] = "ZARN_SchedulerService_Provider";
const char g_authentication_name[] = "ZARN_Authentication_Provider";

// The adapter keeps each provider's CMPI state here; the module never looks
// inside. Zero at load; both factories of a provider share one area.
alignas(std::max_align_t) char g_scheduled_job_state[ADAPTER_STATE_SIZE];
alignas(std::max_align_t) char g_scheduler_service_state[ADAPTER_STATE_SIZE];
alignas(std::max_align_t) char g_authentication_state[ADAPTER_STATE_SIZE];

// What the job provider tells of its jobs' lives (JobIndications.h).
const Meta_Class* const g_job_indication_classes[] = {
    &CIM_InstCreation::static_meta_class, &CIM_InstModification::static_meta_class,
    &CIM_InstDeletion::static_meta_class, nullptr};

// Built in this order, so the module's list reads Authentication,
// SchedulerService, ScheduledJob.
Registration g_scheduled_job_registration(g_module_name, g_scheduled_job_name,
                                          ZARN_ScheduledJob_Provider_proc,
                                          &ZARN_ScheduledJob::static_meta_class,
                                          g_job_indication_classes);
Registration g_scheduler_service_registration(g_module_name, g_scheduler_service_name,
                                              ZARN_SchedulerService_Provider_proc,
                                              &ZARN_SchedulerService::static_meta_class);
Registration g_authentication_registration(g_module_name, g_authentication_name,
                                           ZARN_Authentication_Provider_proc,
                                           &ZARN_Authentication::static_meta_class);

// The method name a record stands for; null when there is no record.
const char* methodName(const void* record) {
  // The pointer is taken to be that of the record's Instance base, through which the meta class is
  // reached. A record without a meta class also gives null, which the procedures below answer with
  // STATUS_NOT_HANDLED.
  const Instance* instance = static_cast<const Instance*>(record);
  return instance && instance->meta_class ? instance->meta_class->name : nullptr;
}

// Goes back through Instance because that is what the untyped pointer stands for; a direct cast to
// RECORD would be right only with the base at offset zero. Nothing is verified at run time, so
// callers must match the method name first.
template <class RECORD>
RECORD* as(void* record) {
  return static_cast<RECORD*>(static_cast<Instance*>(record));
}

}  // namespace

int ZARN_ScheduledJob_Provider_proc(const Registration* registration, int operation, void* arg0,
                                    void* arg1, void* arg2, void* arg3, void* arg4, void* arg5,
                                    void* arg6, void* arg7) {
  typedef ZARN_ScheduledJob_Provider Provider;
  if (operation == OPERATION_ENABLE_INDICATIONS) {
    return static_cast<Provider*>(arg0)->enable_indications(static_cast<Indication_Handler*>(arg1));
  }
  if (operation == OPERATION_DISABLE_INDICATIONS) {
    return static_cast<Provider*>(arg0)->disable_indications();
  }
  if (operation != OPERATION_INVOKE_METHOD) {
    return Instance_Provider_Proc_T<Provider>::proc(registration, operation, arg0, arg1, arg2,
                                                    arg3, arg4, arg5, arg6, arg7);
  }
  Provider* provider = static_cast<Provider*>(arg0);
  const ZARN_ScheduledJob* self = static_cast<const ZARN_ScheduledJob*>(arg1);
  const char* name = methodName(arg2);
  if (!name) return STATUS_NOT_HANDLED;

  if (eqi(name, "KillJob")) {
    CIM_Job_KillJob_method* m = as<CIM_Job_KillJob_method>(arg2);
    return provider->KillJob(self, m->DeleteOnKill, m->return_value);
  }
  if (eqi(name, "RequestStateChange")) {
    CIM_ConcreteJob_RequestStateChange_method* m =
        as<CIM_ConcreteJob_RequestStateChange_method>(arg2);
    return provider->RequestStateChange(self, m->RequestedState, m->TimeoutPeriod,
                                        m->return_value);
  }
  if (eqi(name, "Create")) {
    ZARN_ScheduledJob_Create_method* m = as<ZARN_ScheduledJob_Create_method>(arg2);
    return provider->Create(m->ObjectPath, m->MethodName, m->JobRunTimes, m->RunDay,
                            m->RunDayOfWeek, m->RunMonth, m->RunStartInterval, m->TimeBeforeRemoval, m->InstanceID,
                            m->return_value);
  }
  if (eqi(name, "Delete")) {
    ZARN_ScheduledJob_Delete_method* m = as<ZARN_ScheduledJob_Delete_method>(arg2);
    return provider->Delete(self, m->return_value);
  }
  return STATUS_NOT_HANDLED;
}

// Routes like the procedure above, with the same meaning of arg0 to arg2, for the service's three
// methods.
int ZARN_SchedulerService_Provider_proc(const Registration* registration, int operation,
                                        void* arg0, void* arg1, void* arg2, void* arg3,
                                        void* arg4, void* arg5, void* arg6, void* arg7) {
  typedef ZARN_SchedulerService_Provider Provider;
  if (operation != OPERATION_INVOKE_METHOD) {
    return Instance_Provider_Proc_T<Provider>::proc(registration, operation, arg0, arg1, arg2,
                                                    arg3, arg4, arg5, arg6, arg7);
  }
  Provider* provider = static_cast<Provider*>(arg0);
  const ZARN_SchedulerService* self = static_cast<const ZARN_SchedulerService*>(arg1);
  const char* name = methodName(arg2);
  if (!name) return STATUS_NOT_HANDLED;

  if (eqi(name, "RequestStateChange")) {
    CIM_EnabledLogicalElement_RequestStateChange_method* m =
        as<CIM_EnabledLogicalElement_RequestStateChange_method>(arg2);
    return provider->RequestStateChange(self, m->RequestedState, m->Job, m->TimeoutPeriod,
                                        m->return_value);
  }
  if (eqi(name, "StartService")) {
    // The record type named in StartService's description in ZARN_SchedulerService.cpp; the two
    // have to change together.
    CIM_Service_StartService_method* m = as<CIM_Service_StartService_method>(arg2);
    return provider->StartService(self, m->return_value);
  }
  if (eqi(name, "StopService")) {
    CIM_Service_StopService_method* m = as<CIM_Service_StopService_method>(arg2);
    return provider->StopService(self, m->return_value);
  }
  return STATUS_NOT_HANDLED;
}

// Routes the session token methods. Unlike the other two procedures it never reads arg1.
int ZARN_Authentication_Provider_proc(const Registration* registration, int operation,
                                      void* arg0, void* arg1, void* arg2, void* arg3, void* arg4,
                                      void* arg5, void* arg6, void* arg7) {
  typedef ZARN_Authentication_Provider Provider;
  if (operation != OPERATION_INVOKE_METHOD) {
    return Instance_Provider_Proc_T<Provider>::proc(registration, operation, arg0, arg1, arg2,
                                                    arg3, arg4, arg5, arg6, arg7);
  }
  Provider* provider = static_cast<Provider*>(arg0);
  const char* name = methodName(arg2);
  if (!name) return STATUS_NOT_HANDLED;

  // Both methods are static: there is no target instance.
  if (eqi(name, "CreateSessionToken")) {
    ZARN_Authentication_CreateSessionToken_method* m =
        as<ZARN_Authentication_CreateSessionToken_method>(arg2);
    return provider->CreateSessionToken(m->Token, m->return_value);
  }
  if (eqi(name, "DeleteSessionToken")) {
    ZARN_Authentication_DeleteSessionToken_method* m =
        as<ZARN_Authentication_DeleteSessionToken_method>(arg2);
    return provider->DeleteSessionToken(m->Token, m->return_value);
  }
  return STATUS_NOT_HANDLED;
}

}  // namespace cimple

using cimple::Registration;

// C linkage keeps the symbol unmangled, so that it can be found by name in the loaded library. The
// caller gets the first registration and reaches the others from it.
CMPI_EXTERN_C Registration* cimple_module() { return Registration::head(); }

namespace {

// What every factory function does: the adapter builds the MI of the given
// kind into the provider's state area; its own result is not needed, the
// MI pointer (or null) says it all.
void* createMI(char* state, const Registration& registration, const CMPIBroker* broker,
               const CMPIContext* context, int kind) {
  // Starts as null so that a factory returns null, not an indeterminate pointer, if the adapter
  // builds nothing.
  void* result = nullptr;
  // State and registration must belong to the same provider, since the adapter gets its name from
  // the registration and its working area from the caller. Both are static objects and stay valid
  // after this call.
  cimple_cmpi_adapter('C', state, &registration, broker, context, registration.provider_name,
                      kind, &result);
  return result;
}

const int INSTANCE_MI = 'I';  // 73
const int METHOD_MI = 'M';    // 77
const int INDICATION_MI = 'N';  // 78

}  // namespace

// Leaves the status argument unwritten, as the other factories do, so a failure shows only in a
// null result.
CMPI_EXTERN_C void* ZARN_ScheduledJob_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                const CMPIContext* context,
                                                                CMPIStatus*) {
  return createMI(cimple::g_scheduled_job_state, cimple::g_scheduled_job_registration, broker,
                  context, INSTANCE_MI);
}

// Must pass the same state area as the instance factory above, because the two MIs share one
// provider's adapter state.
CMPI_EXTERN_C void* ZARN_ScheduledJob_Provider_Create_MethodMI(const CMPIBroker* broker,
                                                              const CMPIContext* context,
                                                              CMPIStatus*) {
  return createMI(cimple::g_scheduled_job_state, cimple::g_scheduled_job_registration, broker,
                  context, METHOD_MI);
}

CMPI_EXTERN_C void* ZARN_ScheduledJob_Provider_Create_IndicationMI(const CMPIBroker* broker,
                                                                  const CMPIContext* context,
                                                                  CMPIStatus*) {
  return createMI(cimple::g_scheduled_job_state, cimple::g_scheduled_job_registration, broker,
                  context, INDICATION_MI);
}

CMPI_EXTERN_C void* ZARN_SchedulerService_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                    const CMPIContext* context,
                                                                    CMPIStatus*) {
  return createMI(cimple::g_scheduler_service_state, cimple::g_scheduler_service_registration,
                  broker, context, INSTANCE_MI);
}

CMPI_EXTERN_C void* ZARN_SchedulerService_Provider_Create_MethodMI(const CMPIBroker* broker,
                                                                  const CMPIContext* context,
                                                                  CMPIStatus*) {
  return createMI(cimple::g_scheduler_service_state, cimple::g_scheduler_service_registration,
                  broker, context, METHOD_MI);
}

CMPI_EXTERN_C void* ZARN_Authentication_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                  const CMPIContext* context,
                                                                  CMPIStatus*) {
  return createMI(cimple::g_authentication_state, cimple::g_authentication_registration, broker,
                  context, INSTANCE_MI);
}

// Calls of CreateSessionToken and DeleteSessionToken come in through the MI built here and end up
// in ZARN_Authentication_Provider_proc.
CMPI_EXTERN_C void* ZARN_Authentication_Provider_Create_MethodMI(const CMPIBroker* broker,
                                                                const CMPIContext* context,
                                                                CMPIStatus*) {
  return createMI(cimple::g_authentication_state, cimple::g_authentication_registration, broker,
                  context, METHOD_MI);
}
