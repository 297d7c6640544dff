// Tells the indication providers that a subscription's filter came or went,
// so that they build indications only while somebody listens.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_FILTERACTIVATION_H
#define ZARN_CIMXML_SUBSCRIPTIONS_FILTERACTIVATION_H

#include <string>

#include "zarn/host/Broker.h"
#include "zarn/host/CallContext.h"
#include "zarn/host/CimStatus.h"

namespace ZARN {
namespace CimXml {

class FilterActivation {
 public:
  virtual ~FilterActivation() = default;
  virtual Host::CimStatus activate(const Host::CallContext& subscriber, const std::string& nameSpace,
                                   const std::string& indicationClass, const std::string& query,
                                   const std::string& language) = 0;
  virtual Host::CimStatus deactivate(const Host::CallContext& subscriber, const std::string& nameSpace,
                                     const std::string& indicationClass, const std::string& query,
                                     const std::string& language) = 0;
};

// The broker's providers.
class BrokerFilterActivation : public FilterActivation {
 public:
  explicit BrokerFilterActivation(Host::Broker& broker) : m_broker(broker) {}
  Host::CimStatus activate(const Host::CallContext& subscriber, const std::string& nameSpace,
                           const std::string& indicationClass, const std::string& query,
                           const std::string& language) override {
    return m_broker.activateFilter(subscriber, nameSpace, indicationClass, query, language);
  }
  Host::CimStatus deactivate(const Host::CallContext& subscriber, const std::string& nameSpace,
                             const std::string& indicationClass, const std::string& query,
                             const std::string& language) override {
    return m_broker.deactivateFilter(subscriber, nameSpace, indicationClass, query, language);
  }

 private:
  Host::Broker& m_broker;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_FILTERACTIVATION_H
