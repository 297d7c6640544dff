// What the subscriptions talk to, made observable for tests: a class
// repository with the shipped classes and the standard indication classes,
// filter activation that records (and can refuse), and a delivery that
// records what it is given.
#ifndef ZARN_TESTS_HOST_CIMXML_SUBSCRIPTIONFAKES_H
#define ZARN_TESTS_HOST_CIMXML_SUBSCRIPTIONFAKES_H

#include <mutex>
#include <string>
#include <vector>

#include "zarn/cimxml/delivery/IndicationDelivery.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/subscriptions/FilterActivation.h"
#include "zarn/host/CimInstance.h"

namespace cimd_test {

// The shipped MOF files and, when the module's schema lacks them, the
// standard instance indication classes, read into `classes`; false with
// `error`. `scratch` is a directory for the extra MOF file.
bool loadClassesWithIndications(const std::string& scratch, ZARN::CimXml::ClassRepository* classes,
                                std::string* error);

// The class_files setting for zarn-cimd with the same classes.
std::string classFilesWithIndications(const std::string& scratch);

class RecordingActivation : public ZARN::CimXml::FilterActivation {
 public:
  struct Call {
    bool activate;
    std::string user;
    std::string nameSpace;
    std::string indicationClass;
    std::string query;
  };
  ZARN::Host::CimStatus activate(const ZARN::Host::CallContext& subscriber, const std::string& nameSpace,
                                 const std::string& indicationClass, const std::string& query,
                                 const std::string& language) override;
  ZARN::Host::CimStatus deactivate(const ZARN::Host::CallContext& subscriber, const std::string& nameSpace,
                                   const std::string& indicationClass, const std::string& query,
                                   const std::string& language) override;
  std::vector<Call> calls() const;
  // Activations in these namespaces are refused with NOT_SUPPORTED.
  void refuseIn(const std::string& nameSpace);

 private:
  mutable std::mutex m_mutex;
  std::vector<Call> m_calls;
  std::vector<std::string> m_refused;
};

class RecordingDelivery : public ZARN::CimXml::IndicationDelivery {
 public:
  struct Delivered {
    ZARN::CimXml::ListenerDestination destination;
    ZARN::CimXml::DeliveryRetry retry;
    ZARN::Host::CimInstance indication;
  };
  void deliver(const ZARN::CimXml::ListenerDestination& destination, const ZARN::CimXml::DeliveryRetry& retry,
               const ZARN::Host::CimInstance& indication) override;
  void forget(const std::string& destinationKey) override;
  std::vector<Delivered> delivered() const;
  std::vector<std::string> forgotten() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<Delivered> m_delivered;
  std::vector<std::string> m_forgotten;
};

// An indication of class `cls` about a ZARN_ScheduledJob owned by `owner`.
ZARN::Host::CimInstance jobIndication(const std::string& cls, const std::string& owner, const std::string& id,
                                      const std::string& jobState = "Running");

}  // namespace cimd_test

#endif
