// The subscription instances of the interop namespace: indication filters
// (CIM_IndicationFilter), listener destinations
// (CIM_ListenerDestinationCIMXML) and the subscriptions joining one of each
// (CIM_IndicationSubscription). Clients create, fetch, enumerate and delete
// them; every change is stored (SubscriptionStore.h) before it is answered,
// and the subscriptions that result go to the router as a new table.
//
// Rights (SubscriberRights.h): every caller that reached the host may
// create; the instance is owned by the caller's user. A caller sees, uses
// and deletes only what it owns, an administrator everything; what a caller
// may not see answers as if it did not exist.
//
// A filter's query is read when it is created (a query that cannot be
// evaluated is refused then). A subscription's filter is activated with the
// indication providers, as its owner, when the subscription is created or
// loaded, and deactivated when it goes. A filter or destination that a
// subscription uses cannot be deleted before the subscription.
//
// Safe for concurrent use. Its lock is never held while the broker is
// called (activation), so a provider delivering an indication meanwhile
// never waits for it.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_INTEROPSUBSCRIPTIONS_H
#define ZARN_CIMXML_SUBSCRIPTIONS_INTEROPSUBSCRIPTIONS_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zarn/cimxml/delivery/IndicationDelivery.h"
#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/cimxml/subscriptions/FilterActivation.h"
#include "zarn/cimxml/subscriptions/IndicationQuery.h"
#include "zarn/cimxml/subscriptions/IndicationRouter.h"
#include "zarn/cimxml/subscriptions/SubscriberRights.h"
#include "zarn/cimxml/subscriptions/SubscriptionStore.h"
#include "zarn/host/CallContext.h"
#include "zarn/host/CimInstance.h"
#include "zarn/host/CimObjectPath.h"

namespace ZARN {
namespace CimXml {

struct SubscriptionOutcome {
  int code = 0;  // CIM_OK
  std::string description;
  bool failed() const { return code != 0; }
};

class InteropSubscriptions {
 public:
  static const char* const kFilterClass;        // CIM_IndicationFilter
  static const char* const kDestinationClass;   // CIM_ListenerDestination
  static const char* const kSubscriptionClass;  // CIM_IndicationSubscription

  struct Parts {
    const ClassRepository* classes = nullptr;
    SubscriptionStore* store = nullptr;
    FilterActivation* activation = nullptr;
    const SubscriberRights* rights = nullptr;
    IndicationDelivery* delivery = nullptr;
    IndicationRouter* router = nullptr;
    // The host's name, the SystemName a client may leave out.
    std::string systemName;
    // The namespaces indications come from (filters may name only these);
    // a filter naming none listens in all of them.
    std::vector<std::string> sourceNameSpaces;
    // Problems that are nobody's request (a stored file that does not load,
    // an activation that fails at start).
    std::function<void(const std::string&)> log;
  };

  explicit InteropSubscriptions(Parts parts);

  // Whether instances of the class are kept here (the three classes, their
  // bases among them such as CIM_ListenerDestination, and subclasses).
  static bool keeps(const CimClass& cls);

  // Reads the store and activates the subscriptions' filters.
  void load();

  SubscriptionOutcome create(const Host::CallContext& caller, const Host::CimInstance& instance,
                             Host::CimObjectPath* created);
  SubscriptionOutcome remove(const Host::CallContext& caller, const Host::CimObjectPath& path);
  SubscriptionOutcome get(const Host::CallContext& caller, const Host::CimObjectPath& path,
                          Host::CimInstance* found) const;
  // The instances of `cls` and its subclasses the caller may see.
  std::vector<Host::CimInstance> enumerate(const Host::CallContext& caller, const CimClass& cls) const;
  // The subscriptions the caller may see that refer to `target` (a filter
  // or a destination) in the role given ("Filter", "Handler"; empty: any).
  std::vector<Host::CimInstance> referencing(const Host::CallContext& caller, const Host::CimObjectPath& target,
                                             const std::string& role) const;

  // The user a request comes from; empty when the host authenticates nobody.
  static std::string userOf(const Host::CallContext& caller);

 private:
  // One filter activation: what a subscription asks the providers for.
  struct Activation {
    std::string owner;
    std::string nameSpace;
    std::string indicationClass;
    std::string query;
    std::string language;
    // A namespace the filter did not name (it names none, so every one is
    // asked): one without providers for the class is passed over.
    bool optional = false;
  };
  struct Entry {
    StoredInstance stored;
    // Filters: the query, read once.
    std::shared_ptr<const IndicationQuery> query;
    // Subscriptions: the activations the providers took.
    std::vector<Activation> active;
  };

  SubscriptionOutcome prepareFilter(Host::CimInstance* instance, std::shared_ptr<const IndicationQuery>* query) const;
  SubscriptionOutcome prepareDestination(Host::CimInstance* instance) const;
  SubscriptionOutcome prepareSubscription(const std::string& user, Host::CimInstance* instance) const;
  SubscriptionOutcome withKeys(Host::CimInstance* instance) const;

  const Entry* findLocked(const std::vector<Entry>& entries, const Host::CimObjectPath& path) const;
  std::vector<Activation> activationsLocked(const Entry& subscription) const;
  void publishLocked();
  // Activates every one the filter named and at least one of the others;
  // on a failure the ones done are undone. `done` gets those that took.
  SubscriptionOutcome activate(const std::vector<Activation>& activations, std::vector<Activation>* done);
  // Keeps `done` with the subscription stored in `file`; deactivates them
  // when it is gone meanwhile.
  void rememberActivations(const std::string& file, std::vector<Activation> done);
  void deactivate(const std::vector<Activation>& activations);
  std::vector<Entry>* entriesOf(const CimClass& cls);
  const std::vector<Entry>* entriesOf(const CimClass& cls) const;
  void log(const std::string& text) const;

  Parts m_parts;
  mutable std::mutex m_mutex;
  std::vector<Entry> m_filters;
  std::vector<Entry> m_destinations;
  std::vector<Entry> m_subscriptions;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_INTEROPSUBSCRIPTIONS_H
