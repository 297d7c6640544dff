// Where the indications providers deliver (CMPIBrokerFT.deliverIndication)
// go: the broker hands each one, converted, to the sink its owner set.
#ifndef ZARN_HOST_INDICATIONSINK_H
#define ZARN_HOST_INDICATIONSINK_H

#include <functional>
#include <string>

#include "zarn/host/CimInstance.h"

namespace ZARN {
namespace Host {

// Called on the provider's thread, once per indication, in the order the
// provider delivered them. `nameSpace` is deliverIndication's namespace
// argument; embedded instances (SourceInstance, PreviousInstance) are
// CimValue instances. A sink must return quickly and must not call back
// into the broker: the provider may be holding its own locks.
using IndicationSink = std::function<void(const std::string& nameSpace, const CimInstance& indication)>;

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_INDICATIONSINK_H
