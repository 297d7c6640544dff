#include "zarn/cimxml/subscriptions/InteropSubscriptions.h"

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/common/CimStatusCode.h"
#include "zarn/host/CimDateTime.h"

namespace ZARN {
namespace CimXml {

using Host::CallContext;
using Host::CimDateTime;
using Host::CimInstance;
using Host::CimObjectPath;
using Host::CimValue;

const char* const InteropSubscriptions::kFilterClass = "CIM_IndicationFilter";
const char* const InteropSubscriptions::kDestinationClass = "CIM_ListenerDestination";
const char* const InteropSubscriptions::kSubscriptionClass = "CIM_IndicationSubscription";

namespace {

const char kInterop[] = "root/interop";
const char kSystemClass[] = "CIM_ComputerSystem";
const char kIndicationClass[] = "CIM_Indication";
// A code the common table does not name.
const int kInvalidQuery = 15;

const char* const kNamedKeys[] = {"SystemCreationClassName", "SystemName", "CreationClassName", "Name"};

SubscriptionOutcome outcome(int code, const std::string& description) {
  SubscriptionOutcome o;
  o.code = code;
  o.description = description;
  return o;
}

const CimValue* present(const CimInstance& instance, const char* name) {
  const CimValue* v = instance.get(name);
  return v && !v->isNull() ? v : nullptr;
}

std::string stringOf(const CimInstance& instance, const char* name) {
  const CimValue* v = present(instance, name);
  return v && v->type() == CMPI_string ? v->asString() : std::string();
}

// Key values of the named instances: the class names compare as CIM names
// do, the others exactly.
bool sameKeyValue(const std::string& key, const CimValue& a, const CimValue& b) {
  if (a.type() == CMPI_string && b.type() == CMPI_string &&
      (sameName(key, "CreationClassName") || sameName(key, "SystemCreationClassName")))
    return sameName(a.asString(), b.asString());
  if (a.type() == CMPI_ref && b.type() == CMPI_ref) {
    const CimObjectPath& pa = a.asReference();
    const CimObjectPath& pb = b.asReference();
    if (pa.keys().size() != pb.keys().size()) return false;
    for (const CimObjectPath::Key& k : pa.keys()) {
      const CimValue* other = pb.key(k.first);
      if (other == nullptr || !sameKeyValue(k.first, k.second, *other)) return false;
    }
    return true;
  }
  return a == b;
}

bool sameKeys(const CimObjectPath& stored, const CimObjectPath& asked) {
  if (stored.keys().size() != asked.keys().size()) return false;
  for (const CimObjectPath::Key& k : stored.keys()) {
    const CimValue* given = asked.key(k.first);
    if (given == nullptr || !sameKeyValue(k.first, k.second, *given)) return false;
  }
  return true;
}

bool inInterop(const CimObjectPath& path) { return path.nameSpace().empty() || sameName(path.nameSpace(), kInterop); }

// A destination's URL: http or https, with a host.
bool listenerUrl(const std::string& url) {
  std::string::size_type at;
  if (url.compare(0, 7, "http://") == 0) {
    at = 7;
  } else if (url.compare(0, 8, "https://") == 0) {
    at = 8;
  } else {
    return false;
  }
  if (at >= url.size() || url[at] == '/' || url[at] == ':') return false;
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return true;
}

unsigned unsignedOr(const CimInstance& instance, const char* name, unsigned fallback) {
  const CimValue* v = present(instance, name);
  return v ? static_cast<unsigned>(v->asUnsigned()) : fallback;
}

void setDefault(CimInstance& instance, const char* name, const CimValue& value) {
  if (!present(instance, name)) instance.set(name, value);
}

}  // namespace

InteropSubscriptions::InteropSubscriptions(Parts parts) : m_parts(std::move(parts)) {}

bool InteropSubscriptions::keeps(const CimClass& cls) {
  return cls.isA(kFilterClass) || cls.isA(kDestinationClass) || cls.isA(kSubscriptionClass);
}

std::string InteropSubscriptions::userOf(const CallContext& caller) {
  const CallContext::Entry* e = caller.find("CMPIPrincipal");
  if (e == nullptr || e->nullChars || e->value.isNull() || e->value.type() != CMPI_string) return std::string();
  return e->value.asString();
}

void InteropSubscriptions::log(const std::string& text) const {
  if (m_parts.log) m_parts.log(text);
}

std::vector<InteropSubscriptions::Entry>* InteropSubscriptions::entriesOf(const CimClass& cls) {
  if (cls.isA(kFilterClass)) return &m_filters;
  if (cls.isA(kDestinationClass)) return &m_destinations;
  if (cls.isA(kSubscriptionClass)) return &m_subscriptions;
  return nullptr;
}

const std::vector<InteropSubscriptions::Entry>* InteropSubscriptions::entriesOf(const CimClass& cls) const {
  return const_cast<InteropSubscriptions*>(this)->entriesOf(cls);
}

// Filters and destinations are named by the four keys of a hosted element;
// what the client leaves out is filled in as a server would.
SubscriptionOutcome InteropSubscriptions::withKeys(CimInstance* instance) const {
  setDefault(*instance, "SystemCreationClassName", CimValue::string(kSystemClass));
  setDefault(*instance, "SystemName", CimValue::string(m_parts.systemName));
  const std::string ccn = stringOf(*instance, "CreationClassName");
  if (ccn.empty()) {
    instance->set("CreationClassName", CimValue::string(instance->className()));
  } else if (!sameName(ccn, instance->className())) {
    return outcome(CIM_INVALID_PARAMETER,
                   "CreationClassName " + ccn + " is not the instance's class " + instance->className());
  }
  if (stringOf(*instance, "Name").empty()) return outcome(CIM_INVALID_PARAMETER, "Name is required");
  CimObjectPath path(kInterop, instance->className());
  for (const char* key : kNamedKeys) path.addKey(key, *instance->get(key));
  instance->setPath(path);
  return SubscriptionOutcome();
}

SubscriptionOutcome InteropSubscriptions::prepareFilter(CimInstance* instance,
                                                        std::shared_ptr<const IndicationQuery>* query) const {
  SubscriptionOutcome o = withKeys(instance);
  if (o.failed()) return o;
  const std::string text = stringOf(*instance, "Query");
  const std::string language = stringOf(*instance, "QueryLanguage");
  if (text.empty()) return outcome(CIM_INVALID_PARAMETER, "Query is required");
  if (language.empty()) return outcome(CIM_INVALID_PARAMETER, "QueryLanguage is required");
  auto compiled = std::make_shared<IndicationQuery>();
  const Host::CimStatus parsed = IndicationQuery::parse(language, text, compiled.get());
  if (!parsed.ok()) return outcome(cimStatusFromCmpi(parsed.rc), parsed.message);
  const CimClass* from = m_parts.classes->find(compiled->fromClass());
  if (from == nullptr)
    return outcome(kInvalidQuery, "the query selects from class " + compiled->fromClass() + ", which does not exist");
  if (!from->isA(kIndicationClass))
    return outcome(kInvalidQuery, "the query selects from class " + from->name + ", which is no indication class");
  std::vector<std::string> sources;
  if (const CimValue* v = present(*instance, "SourceNamespaces")) {
    for (const CimValue& e : v->elements()) {
      if (!e.isNull()) sources.push_back(e.asString());
    }
  }
  const std::string single = stringOf(*instance, "SourceNamespace");
  if (!single.empty()) sources.push_back(single);
  for (const std::string& ns : sources) {
    bool served = false;
    for (const std::string& s : m_parts.sourceNameSpaces) served = served || sameName(s, ns);
    if (!served) return outcome(CIM_INVALID_NAMESPACE, "source namespace " + ns + " is not served");
  }
  instance->set("IndividualSubscriptionSupported", CimValue::boolean(true));
  *query = compiled;
  return SubscriptionOutcome();
}

SubscriptionOutcome InteropSubscriptions::prepareDestination(CimInstance* instance) const {
  SubscriptionOutcome o = withKeys(instance);
  if (o.failed()) return o;
  const std::string url = stringOf(*instance, "Destination");
  if (url.empty()) return outcome(CIM_INVALID_PARAMETER, "Destination is required");
  if (!listenerUrl(url))
    return outcome(CIM_INVALID_PARAMETER, "Destination " + url + " is not an http:// or https:// URL");
  const unsigned protocol = unsignedOr(*instance, "Protocol", 2);
  if (protocol != 2) return outcome(CIM_NOT_SUPPORTED, "only CIM-XML listeners (Protocol 2) are served");
  instance->set("Protocol", CimValue::uint16(2));
  const unsigned persistence = unsignedOr(*instance, "PersistenceType", 2);
  if (persistence < 1 || persistence > 3)
    return outcome(CIM_INVALID_PARAMETER, "PersistenceType " + std::to_string(persistence) + " is not 1, 2 or 3");
  instance->set("PersistenceType", CimValue::uint16(static_cast<CMPIUint16>(persistence)));
  return SubscriptionOutcome();
}

// Locked by the caller: reads the filters and destinations.
SubscriptionOutcome InteropSubscriptions::prepareSubscription(const std::string& user, CimInstance* instance) const {
  const CimValue* filter = present(*instance, "Filter");
  const CimValue* handler = present(*instance, "Handler");
  if (filter == nullptr || handler == nullptr || filter->type() != CMPI_ref || handler->type() != CMPI_ref)
    return outcome(CIM_INVALID_PARAMETER, "Filter and Handler are required references");
  // What the subscription refers to must be there, and be the caller's.
  const Entry* f = nullptr;
  const Entry* h = nullptr;
  if (inInterop(filter->asReference())) f = findLocked(m_filters, filter->asReference());
  if (inInterop(handler->asReference())) h = findLocked(m_destinations, handler->asReference());
  if (f && !m_parts.rights->maySee(user, f->stored.owner)) f = nullptr;
  if (h && !m_parts.rights->maySee(user, h->stored.owner)) h = nullptr;
  if (f == nullptr) return outcome(CIM_INVALID_PARAMETER, "Filter: no filter " + filter->asReference().toString());
  if (h == nullptr)
    return outcome(CIM_INVALID_PARAMETER, "Handler: no listener destination " + handler->asReference().toString());
  const unsigned state = unsignedOr(*instance, "SubscriptionState", 2);
  if (state != 2 && state != 4)
    return outcome(CIM_NOT_SUPPORTED, "SubscriptionState may only be 2 (Enabled) or 4 (Disabled)");
  if (unsignedOr(*instance, "SubscriptionDuration", 0) != 0)
    return outcome(CIM_NOT_SUPPORTED, "subscriptions do not expire here (SubscriptionDuration must be 0)");
  const unsigned attempts = unsignedOr(*instance, "DeliveryRetryAttempts", 3);
  const unsigned interval = unsignedOr(*instance, "DeliveryRetryInterval", 20);
  // Both are the store's, written back as read; a referenced path is kept
  // as the stored instance names it, local to the interop namespace.
  CimObjectPath filterPath = f->stored.instance.path();
  CimObjectPath handlerPath = h->stored.instance.path();
  filterPath.setNameSpace(kInterop);
  handlerPath.setNameSpace(kInterop);
  instance->set("Filter", CimValue::reference(filterPath));
  instance->set("Handler", CimValue::reference(handlerPath));
  instance->set("SubscriptionState", CimValue::uint16(static_cast<CMPIUint16>(state)));
  setDefault(*instance, "OnFatalErrorPolicy", CimValue::uint16(2));  // Ignore
  instance->set("DeliveryRetryAttempts", CimValue::uint16(static_cast<CMPIUint16>(attempts)));
  instance->set("DeliveryRetryInterval", CimValue::uint32(interval));
  const CimDateTime now = CimDateTime::now();
  instance->set("SubscriptionStartTime", CimValue::dateTime(now));
  instance->set("TimeOfLastStateChange", CimValue::dateTime(now));
  CimObjectPath path(kInterop, instance->className());
  path.addKey("Filter", CimValue::reference(filterPath));
  path.addKey("Handler", CimValue::reference(handlerPath));
  instance->setPath(path);
  return SubscriptionOutcome();
}

const InteropSubscriptions::Entry* InteropSubscriptions::findLocked(const std::vector<Entry>& entries,
                                                                    const CimObjectPath& path) const {
  const CimClass* asked = m_parts.classes->find(path.className());
  for (const Entry& e : entries) {
    const CimClass* cls = m_parts.classes->find(e.stored.instance.className());
    if (asked && cls && !cls->isA(asked->name)) continue;
    if (sameKeys(e.stored.instance.path(), path)) return &e;
  }
  return nullptr;
}

std::vector<InteropSubscriptions::Activation> InteropSubscriptions::activationsLocked(const Entry& subscription) const {
  std::vector<Activation> out;
  if (unsignedOr(subscription.stored.instance, "SubscriptionState", 2) == 4) return out;
  const CimValue* filterRef = present(subscription.stored.instance, "Filter");
  const Entry* filter = filterRef ? findLocked(m_filters, filterRef->asReference()) : nullptr;
  if (filter == nullptr || !filter->query) return out;
  std::vector<std::string> sources;
  if (const CimValue* v = present(filter->stored.instance, "SourceNamespaces")) {
    for (const CimValue& e : v->elements()) {
      if (!e.isNull()) sources.push_back(e.asString());
    }
  }
  const std::string single = stringOf(filter->stored.instance, "SourceNamespace");
  if (!single.empty()) sources.push_back(single);
  const bool named = !sources.empty();
  if (!named) sources = m_parts.sourceNameSpaces;
  for (const std::string& ns : sources) {
    out.push_back(Activation{subscription.stored.owner, ns, filter->query->fromClass(),
                             stringOf(filter->stored.instance, "Query"),
                             stringOf(filter->stored.instance, "QueryLanguage"), !named});
  }
  return out;
}

void InteropSubscriptions::publishLocked() {
  auto routes = std::make_shared<IndicationRoutes>();
  for (const Entry& s : m_subscriptions) {
    const CimInstance& sub = s.stored.instance;
    if (unsignedOr(sub, "SubscriptionState", 2) == 4) continue;
    const CimValue* filterRef = present(sub, "Filter");
    const CimValue* handlerRef = present(sub, "Handler");
    const Entry* filter = filterRef ? findLocked(m_filters, filterRef->asReference()) : nullptr;
    const Entry* handler = handlerRef ? findLocked(m_destinations, handlerRef->asReference()) : nullptr;
    if (filter == nullptr || handler == nullptr || !filter->query) continue;
    IndicationRoute r;
    r.owner = s.stored.owner;
    r.query = filter->query;
    if (const CimValue* v = present(filter->stored.instance, "SourceNamespaces")) {
      for (const CimValue& e : v->elements()) {
        if (!e.isNull()) r.nameSpaces.push_back(e.asString());
      }
    }
    const std::string single = stringOf(filter->stored.instance, "SourceNamespace");
    if (!single.empty()) r.nameSpaces.push_back(single);
    r.destination.key = handler->stored.instance.path().toString();
    r.destination.url = stringOf(handler->stored.instance, "Destination");
    r.retry.attempts = unsignedOr(sub, "DeliveryRetryAttempts", 3);
    r.retry.interval = std::chrono::seconds(unsignedOr(sub, "DeliveryRetryInterval", 20));
    routes->push_back(std::move(r));
  }
  if (m_parts.router) m_parts.router->setRoutes(routes);
}

SubscriptionOutcome InteropSubscriptions::activate(const std::vector<Activation>& activations,
                                                   std::vector<Activation>* done) {
  done->clear();
  SubscriptionOutcome refused;
  bool requiredFailed = false, anyOptional = false, optionalTook = false;
  for (const Activation& a : activations) {
    anyOptional = anyOptional || a.optional;
    const CallContext ctx = a.owner.empty() ? CallContext() : CallContext::forUser(a.owner);
    const Host::CimStatus st = m_parts.activation->activate(ctx, a.nameSpace, a.indicationClass, a.query, a.language);
    if (st.ok()) {
      optionalTook = optionalTook || a.optional;
      done->push_back(a);
      continue;
    }
    if (!refused.failed())
      refused = outcome(cimStatusFromCmpi(st.rc), "the indication providers of " + a.indicationClass + " in " +
                                                      a.nameSpace + " refused the filter" +
                                                      (st.message.empty() ? std::string() : ": " + st.message));
    if (!a.optional) {
      requiredFailed = true;
      break;
    }
  }
  if (requiredFailed || (anyOptional && !optionalTook)) {
    deactivate(*done);
    done->clear();
    return refused;
  }
  return SubscriptionOutcome();
}

void InteropSubscriptions::rememberActivations(const std::string& file, std::vector<Activation> done) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& e : m_subscriptions) {
      if (e.stored.file == file) {
        e.active = std::move(done);
        return;
      }
    }
  }
  // Deleted while it was being activated: what took is undone here.
  deactivate(done);
}

void InteropSubscriptions::deactivate(const std::vector<Activation>& activations) {
  for (const Activation& a : activations) {
    const CallContext ctx = a.owner.empty() ? CallContext() : CallContext::forUser(a.owner);
    const Host::CimStatus st =
        m_parts.activation->deactivate(ctx, a.nameSpace, a.indicationClass, a.query, a.language);
    if (!st.ok()) log("deactivating a filter on " + a.indicationClass + " in " + a.nameSpace + ": " + st.message);
  }
}

void InteropSubscriptions::load() {
  std::vector<StoredInstance> stored =
      m_parts.store->load([this](const std::string& problem) { log("subscription store: " + problem + " (skipped)"); });
  std::vector<std::pair<std::string, std::vector<Activation>>> activations;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Filters and destinations before the subscriptions that refer to them.
    for (int pass = 0; pass < 2; ++pass) {
      for (StoredInstance& s : stored) {
        const CimClass* cls = m_parts.classes->find(s.instance.className());
        if (cls == nullptr || !keeps(*cls) || cls->isA(kSubscriptionClass) != (pass == 1)) continue;
        Entry e;
        e.stored = s;
        if (cls->isA(kFilterClass)) {
          auto q = std::make_shared<IndicationQuery>();
          const Host::CimStatus parsed =
              IndicationQuery::parse(stringOf(s.instance, "QueryLanguage"), stringOf(s.instance, "Query"), q.get());
          if (!parsed.ok()) {
            log("subscription store: " + s.file + ": the filter's query is not served (" + parsed.message +
                "); it delivers nothing");
          } else {
            e.query = q;
          }
        }
        entriesOf(*cls)->push_back(std::move(e));
        if (pass == 1) activations.emplace_back(s.file, activationsLocked(entriesOf(*cls)->back()));
      }
    }
    publishLocked();
  }
  for (const auto& a : activations) {
    std::vector<Activation> done;
    const SubscriptionOutcome o = activate(a.second, &done);
    if (o.failed()) log("stored subscription " + a.first + ": " + o.description);
    rememberActivations(a.first, std::move(done));
  }
}

SubscriptionOutcome InteropSubscriptions::create(const CallContext& caller, const CimInstance& given,
                                                 CimObjectPath* created) {
  const CimClass* cls = m_parts.classes->find(given.className());
  if (cls == nullptr || !keeps(*cls)) return outcome(CIM_INVALID_CLASS, "class " + given.className() + " is not kept here");
  if (cls->isAbstract()) return outcome(CIM_INVALID_CLASS, "class " + cls->name + " is abstract");
  Entry entry;
  entry.stored.owner = userOf(caller);
  entry.stored.instance = given;
  CimInstance& instance = entry.stored.instance;
  CimObjectPath path(kInterop, cls->name);
  instance.setPath(path);
  SubscriptionOutcome o;
  if (cls->isA(kFilterClass)) o = prepareFilter(&instance, &entry.query);
  if (cls->isA(kDestinationClass)) o = prepareDestination(&instance);
  if (o.failed()) return o;

  std::vector<Activation> activations;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cls->isA(kSubscriptionClass)) {
      o = prepareSubscription(entry.stored.owner, &instance);
      if (o.failed()) return o;
    }
    std::vector<Entry>& entries = *entriesOf(*cls);
    if (findLocked(entries, instance.path()))
      return outcome(CIM_ALREADY_EXISTS, "instance " + instance.path().toString() + " exists already");
    std::string error;
    if (!m_parts.store->save(&entry.stored, &error)) return outcome(CIM_FAILED, "cannot store it: " + error);
    entries.push_back(entry);
    if (cls->isA(kSubscriptionClass)) {
      activations = activationsLocked(entries.back());
      publishLocked();
    }
  }
  std::vector<Activation> done;
  o = activate(activations, &done);
  if (!o.failed()) rememberActivations(entry.stored.file, std::move(done));
  if (o.failed()) {
    // Nothing would be delivered: the subscription does not stay.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it) {
      if (it->stored.file != entry.stored.file) continue;
      std::string error;
      if (!m_parts.store->remove(it->stored, &error)) log("subscription store: " + error);
      m_subscriptions.erase(it);
      break;
    }
    publishLocked();
    return o;
  }
  *created = instance.path();
  return SubscriptionOutcome();
}

SubscriptionOutcome InteropSubscriptions::remove(const CallContext& caller, const CimObjectPath& path) {
  const CimClass* cls = m_parts.classes->find(path.className());
  if (cls == nullptr || !keeps(*cls)) return outcome(CIM_INVALID_CLASS, "class " + path.className() + " is not kept here");
  if (!inInterop(path)) return outcome(CIM_NOT_FOUND, "no instance " + path.toString());
  const std::string user = userOf(caller);
  std::vector<Activation> activations;
  std::string forgotten;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Entry>& entries = *entriesOf(*cls);
    const Entry* found = findLocked(entries, path);
    if (found == nullptr || !m_parts.rights->maySee(user, found->stored.owner))
      return outcome(CIM_NOT_FOUND, "no instance " + path.toString());
    if (!cls->isA(kSubscriptionClass)) {
      const char* role = cls->isA(kFilterClass) ? "Filter" : "Handler";
      for (const Entry& s : m_subscriptions) {
        const CimValue* ref = present(s.stored.instance, role);
        if (ref && sameKeys(found->stored.instance.path(), ref->asReference()))
          return outcome(CIM_FAILED, std::string("the ") + (cls->isA(kFilterClass) ? "filter" : "listener destination") +
                                         " is used by a subscription; delete the subscription first");
      }
    }
    std::string error;
    if (!m_parts.store->remove(found->stored, &error)) return outcome(CIM_FAILED, "cannot remove it: " + error);
    if (cls->isA(kSubscriptionClass)) activations = found->active;
    if (cls->isA(kDestinationClass)) forgotten = found->stored.instance.path().toString();
    entries.erase(entries.begin() + (found - entries.data()));
    if (cls->isA(kSubscriptionClass)) publishLocked();
  }
  deactivate(activations);
  if (!forgotten.empty() && m_parts.delivery) m_parts.delivery->forget(forgotten);
  return SubscriptionOutcome();
}

SubscriptionOutcome InteropSubscriptions::get(const CallContext& caller, const CimObjectPath& path,
                                              CimInstance* found) const {
  const CimClass* cls = m_parts.classes->find(path.className());
  if (cls == nullptr || !keeps(*cls)) return outcome(CIM_INVALID_CLASS, "class " + path.className() + " is not kept here");
  const std::string user = userOf(caller);
  std::lock_guard<std::mutex> lock(m_mutex);
  const Entry* e = inInterop(path) ? findLocked(*entriesOf(*cls), path) : nullptr;
  if (e == nullptr || !m_parts.rights->maySee(user, e->stored.owner))
    return outcome(CIM_NOT_FOUND, "no instance " + path.toString());
  *found = e->stored.instance;
  return SubscriptionOutcome();
}

std::vector<CimInstance> InteropSubscriptions::enumerate(const CallContext& caller, const CimClass& cls) const {
  std::vector<CimInstance> out;
  const std::string user = userOf(caller);
  std::lock_guard<std::mutex> lock(m_mutex);
  // A base such as CIM_ManagedElement takes in more than one kind.
  for (const std::vector<Entry>* entries : {&m_filters, &m_destinations, &m_subscriptions}) {
    for (const Entry& e : *entries) {
      const CimClass* c = m_parts.classes->find(e.stored.instance.className());
      if (c && c->isA(cls.name) && m_parts.rights->maySee(user, e.stored.owner)) out.push_back(e.stored.instance);
    }
  }
  return out;
}

std::vector<CimInstance> InteropSubscriptions::referencing(const CallContext& caller, const CimObjectPath& target,
                                                           const std::string& role) const {
  std::vector<CimInstance> out;
  if (!inInterop(target)) return out;
  const CimClass* cls = m_parts.classes->find(target.className());
  if (cls == nullptr) return out;
  const char* roleOfTarget = cls->isA(kFilterClass) ? "Filter" : cls->isA(kDestinationClass) ? "Handler" : nullptr;
  if (roleOfTarget == nullptr || (!role.empty() && !sameName(role, roleOfTarget))) return out;
  const std::string user = userOf(caller);
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Entry& s : m_subscriptions) {
    const CimValue* ref = present(s.stored.instance, roleOfTarget);
    if (ref && sameKeys(ref->asReference(), target) && m_parts.rights->maySee(user, s.stored.owner))
      out.push_back(s.stored.instance);
  }
  return out;
}

}  // namespace CimXml
}  // namespace ZARN
