// The module's outer layer: what a CMPI broker finds when it loads
// libZARN_Internal_Module.so. cimple_module() and the seven factory functions
// are the only symbols the library exports.
#ifndef ZARN_CORE_MODULE_H
#define ZARN_CORE_MODULE_H

#include <cimple/cimple.h>

#include "zcmpi/types.h"

namespace cimple {

// The registration procedures of the three providers. Operation 10 (invoke
// method) is routed here by method name, letter case ignored; every other
// operation goes on to the framework's instance provider procedure.
int ZARN_ScheduledJob_Provider_proc(const Registration* registration, int operation, void* arg0,
                                    void* arg1, void* arg2, void* arg3, void* arg4, void* arg5,
                                    void* arg6, void* arg7);
int ZARN_SchedulerService_Provider_proc(const Registration* registration, int operation,
                                        void* arg0, void* arg1, void* arg2, void* arg3,
                                        void* arg4, void* arg5, void* arg6, void* arg7);
int ZARN_Authentication_Provider_proc(const Registration* registration, int operation,
                                      void* arg0, void* arg1, void* arg2, void* arg3, void* arg4,
                                      void* arg5, void* arg6, void* arg7);

}  // namespace cimple

// The head of the module's registration list, which reads Authentication,
// SchedulerService, ScheduledJob (the reverse of the order they are built in).
CMPI_EXTERN_C cimple::Registration* cimple_module();

// CMPI factory functions: each returns the CMPIInstanceMI* or CMPIMethodMI*
// that the framework's adapter built, or null. The status pointer is unused.
CMPI_EXTERN_C void* ZARN_ScheduledJob_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                const CMPIContext* context,
                                                                CMPIStatus* status);
CMPI_EXTERN_C void* ZARN_ScheduledJob_Provider_Create_MethodMI(const CMPIBroker* broker,
                                                              const CMPIContext* context,
                                                              CMPIStatus* status);
// The job provider's indication MI (CMPIIndicationMI*).
CMPI_EXTERN_C void* ZARN_ScheduledJob_Provider_Create_IndicationMI(const CMPIBroker* broker,
                                                                  const CMPIContext* context,
                                                                  CMPIStatus* status);
CMPI_EXTERN_C void* ZARN_SchedulerService_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                    const CMPIContext* context,
                                                                    CMPIStatus* status);
CMPI_EXTERN_C void* ZARN_SchedulerService_Provider_Create_MethodMI(const CMPIBroker* broker,
                                                                  const CMPIContext* context,
                                                                  CMPIStatus* status);
CMPI_EXTERN_C void* ZARN_Authentication_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                  const CMPIContext* context,
                                                                  CMPIStatus* status);
CMPI_EXTERN_C void* ZARN_Authentication_Provider_Create_MethodMI(const CMPIBroker* broker,
                                                                const CMPIContext* context,
                                                                CMPIStatus* status);

#endif
