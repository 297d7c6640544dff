// The four function tables of the broker handle (up-calls, factories,
// operating-system services, memory). mb->hdl points to the BrokerServices
// of the broker that owns the handle.
#ifndef ZARN_HOST_BROKERTABLES_H
#define ZARN_HOST_BROKERTABLES_H

#include <string>

#include "zcmpi/broker.h"

namespace ZARN {
namespace Host {

class BrokerServices {
 public:
  virtual ~BrokerServices() = default;
  virtual void log(int severity, const std::string& id, const std::string& text) = 0;
  virtual void trace(int level, const std::string& component, const std::string& text) = 0;
  // An indication a provider delivered (CBDeliverIndication) in `nameSpace`.
  virtual CMPIStatus deliverIndication(const char* nameSpace, const CMPIInstance* indication) = 0;
};

extern const CMPIBrokerFT g_brokerFT;
extern const CMPIBrokerEncFT g_brokerEncFT;
extern const CMPIBrokerExtFT g_brokerExtFT;
extern const CMPIBrokerMemFT g_brokerMemFT;

// The broker's name in brokerName, and its version word.
extern const char* const kBrokerName;

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_BROKERTABLES_H
