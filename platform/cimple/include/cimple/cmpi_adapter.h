// The CMPI adapter: builds the broker's view of a provider.
#ifndef CIMPLE_CMPI_ADAPTER_H
#define CIMPLE_CMPI_ADAPTER_H

#include "cimple/Registration.h"
#include "zcmpi/types.h"

namespace cimple {

// Size of the per-provider state area the module hands the adapter.
constexpr unsigned ADAPTER_STATE_SIZE = 2048;

}  // namespace cimple

// Builds the instance MI (kind 'I', 73), the method MI (kind 'M', 77) or the
// indication MI (kind 'N', 78) of the provider described by the registration,
// and stores the CMPIInstanceMI*, CMPIMethodMI* or CMPIIndicationMI* into
// *result (null on failure). The provider of an indication MI handles
// operations 11 and 12 (see Operations.h); indications it delivers go to the
// broker from a thread of the adapter, which stops at disableIndications and
// at the indication MI's cleanup. type is 'C' (67), a CMPI
// provider. state_area is ADAPTER_STATE_SIZE bytes, zero at load, one per
// provider: both factories of a provider pass the same one, and the adapter
// keeps all it needs for the provider inside it. The first call makes the
// provider object (operation 1) and loads it (3); cleanup of the provider's
// last MI unloads (4) and destroys it (2), unless unloading is forbidden
// (cimom::allow_unload(false)).
// Returns 0 on success, -1 on failure.
extern "C" int cimple_cmpi_adapter(int type, void* state_area,
                                   const cimple::Registration* registration,
                                   const CMPIBroker* broker, const CMPIContext* context,
                                   const char* provider_name, int kind, void** result);

#endif  // CIMPLE_CMPI_ADAPTER_H
