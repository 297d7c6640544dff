// Which indication goes to which listener: set as the broker's indication
// sink, it hands every indication a provider delivers to the delivery once
// for each subscription that wants it. A subscription wants it when
//   - its filter's FROM class is the indication's class or a base of it,
//     and the indication passes the filter's conditions;
//   - the indication comes from one of the filter's source namespaces (any,
//     when the filter names none);
//   - its owner may see the job the indication is about (SourceInstance's
//     Owner; see SubscriberRights.h).
// The subscriptions change by whole tables (setRoutes), so routing only
// takes a short lock to pick up the current table, and never waits for a
// listener: the delivery queues.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_INDICATIONROUTER_H
#define ZARN_CIMXML_SUBSCRIPTIONS_INDICATIONROUTER_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zarn/cimxml/delivery/IndicationDelivery.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/subscriptions/IndicationQuery.h"
#include "zarn/cimxml/subscriptions/SubscriberRights.h"
#include "zarn/host/IndicationSink.h"

namespace ZARN {
namespace CimXml {

// One enabled subscription, as routing needs it.
struct IndicationRoute {
  std::string owner;
  std::shared_ptr<const IndicationQuery> query;
  // Empty: every namespace.
  std::vector<std::string> nameSpaces;
  ListenerDestination destination;
  DeliveryRetry retry;
};

using IndicationRoutes = std::vector<IndicationRoute>;

class IndicationRouter {
 public:
  IndicationRouter(const ClassRepository& classes, const SubscriberRights& rights, IndicationDelivery& delivery);

  void setRoutes(std::shared_ptr<const IndicationRoutes> routes);

  // Hands the indication to the delivery for each subscription that wants
  // it, in the order of the table.
  void route(const std::string& nameSpace, const Host::CimInstance& indication) const;

  // route(), as the broker calls it. The router must outlive the broker's
  // use of it.
  Host::IndicationSink sink();

 private:
  const ClassRepository& m_classes;
  const SubscriberRights& m_rights;
  IndicationDelivery& m_delivery;
  mutable std::mutex m_mutex;
  std::shared_ptr<const IndicationRoutes> m_routes;
};

// The Owner of the indication's SourceInstance; empty without one.
std::string jobOwnerOf(const Host::CimInstance& indication);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_INDICATIONROUTER_H
