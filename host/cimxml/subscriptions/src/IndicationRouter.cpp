#include "zarn/cimxml/subscriptions/IndicationRouter.h"

#include <map>

#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

IndicationRouter::IndicationRouter(const ClassRepository& classes, const SubscriberRights& rights,
                                   IndicationDelivery& delivery)
    : m_classes(classes), m_rights(rights), m_delivery(delivery), m_routes(std::make_shared<IndicationRoutes>()) {}

void IndicationRouter::setRoutes(std::shared_ptr<const IndicationRoutes> routes) {
  if (!routes) routes = std::make_shared<IndicationRoutes>();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_routes = std::move(routes);
}

std::string jobOwnerOf(const Host::CimInstance& indication) {
  const Host::CimValue* source = indication.get("SourceInstance");
  if (source == nullptr || source->isNull() || source->type() != CMPI_instance) return std::string();
  const Host::CimValue* owner = source->asInstance().get("Owner");
  if (owner == nullptr || owner->isNull() || owner->type() != CMPI_string) return std::string();
  return owner->asString();
}

void IndicationRouter::route(const std::string& nameSpace, const Host::CimInstance& indication) const {
  std::shared_ptr<const IndicationRoutes> routes;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    routes = m_routes;
  }
  if (routes->empty()) return;
  const IndicationQuery::IsA isA = [this](const std::string& className, const std::string& base) {
    const CimClass* c = m_classes.find(className);
    return c ? c->isA(base) : sameName(className, base);
  };
  const std::string jobOwner = jobOwnerOf(indication);
  // Whether each subscriber may see the job: asked once per subscriber.
  std::map<std::string, bool> mayKnow;
  for (const IndicationRoute& r : *routes) {
    if (!r.query) continue;
    if (!isA(indication.className(), r.query->fromClass())) continue;
    if (!r.nameSpaces.empty()) {
      bool inSource = false;
      for (const std::string& ns : r.nameSpaces) inSource = inSource || sameName(ns, nameSpace);
      if (!inSource) continue;
    }
    auto known = mayKnow.find(r.owner);
    if (known == mayKnow.end()) known = mayKnow.emplace(r.owner, m_rights.maySee(r.owner, jobOwner)).first;
    if (!known->second) continue;
    if (!r.query->matches(indication, isA)) continue;
    m_delivery.deliver(r.destination, r.retry, indication);
  }
}

Host::IndicationSink IndicationRouter::sink() {
  return [this](const std::string& nameSpace, const Host::CimInstance& indication) { route(nameSpace, indication); };
}

}  // namespace CimXml
}  // namespace ZARN
