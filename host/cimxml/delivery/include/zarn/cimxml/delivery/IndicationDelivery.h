// Carries indications to CIM-XML listeners. The subscriptions decide which
// indication goes to which destination; a delivery only carries it there,
// behind everything queued before for the same destination.
#ifndef ZARN_CIMXML_DELIVERY_INDICATIONDELIVERY_H
#define ZARN_CIMXML_DELIVERY_INDICATIONDELIVERY_H

#include <chrono>
#include <string>

#include "zarn/host/CimInstance.h"

namespace ZARN {
namespace CimXml {

// One listener, as a CIM_ListenerDestinationCIMXML names it.
struct ListenerDestination {
  // What tells destinations apart: one queue per key.
  std::string key;
  // "http://host[:port][/path]" or "https://...".
  std::string url;
};

// A subscription's DeliveryRetryAttempts and DeliveryRetryInterval.
struct DeliveryRetry {
  unsigned attempts = 3;
  std::chrono::milliseconds interval{std::chrono::seconds(20)};
};

class IndicationDelivery {
 public:
  virtual ~IndicationDelivery() = default;

  // Queues `indication` for the destination. Never waits for the network:
  // a listener that is down, slow or hanging holds up only its own queue.
  virtual void deliver(const ListenerDestination& destination, const DeliveryRetry& retry,
                       const Host::CimInstance& indication) = 0;

  // The destination is gone: what is queued for it is dropped.
  virtual void forget(const std::string& destinationKey) = 0;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_DELIVERY_INDICATIONDELIVERY_H
