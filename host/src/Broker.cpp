#include "zarn/host/Broker.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "Arena.h"
#include "ArgsObject.h"
#include "BrokerTables.h"
#include "ContextObject.h"
#include "InstanceObject.h"
#include "Names.h"
#include "ObjectPathObject.h"
#include "ProviderModule.h"
#include "ResultObject.h"
#include "SelectExpObject.h"
#include "StringObject.h"
#include "zcmpi/mi.h"

namespace ZARN {
namespace Host {

namespace {

enum class MIKind { Instance, Method };

// Both codes are a provider's way of declining cleanup. Other results, failures included, let the
// unload go ahead.
bool refusesUnload(CMPIrc rc) { return rc == CMPI_RC_DO_NOT_UNLOAD || rc == CMPI_RC_NEVER_UNLOAD; }

// A NULL-terminated array of C strings over a property list, as CMPI takes it.
class CPropertyList {
 public:
  // Stores pointers into the list's own strings, so the list must outlive this object and stay
  // unchanged. An absent list gives a null pointer, whereas an empty one gives an array holding
  // only the terminator; {"Name"} gives {"Name", nullptr}.
  explicit CPropertyList(const PropertyList& list) {
    if (!list) return;
    for (const std::string& p : *list) m_pointers.push_back(p.c_str());
    m_pointers.push_back(nullptr);
  }
  const char** get() { return m_pointers.empty() ? nullptr : m_pointers.data(); }

 private:
  std::vector<const char*> m_pointers;
};

// DMTF's indication classes below each base that has subclasses, for a
// filter whose caller names no served classes: without a class repository
// the broker knows the hierarchy of the standard indications only.
std::vector<std::string> standardSubclasses(const std::string& indicationClass) {
  static const char* const kInstIndications[] = {"CIM_InstCreation", "CIM_InstModification",
                                                 "CIM_InstDeletion", "CIM_InstMethodCall",
                                                 "CIM_InstRead"};
  static const char* const kProcessIndications[] = {"CIM_AlertIndication",
                                                    "CIM_AlertInstIndication",
                                                    "CIM_ThresholdIndication", "CIM_SNMPTrapIndication"};
  std::vector<std::string> below;
  const bool all = sameName(indicationClass, "CIM_Indication");
  if (all || sameName(indicationClass, "CIM_InstIndication")) {
    if (all) below.push_back("CIM_InstIndication");
    below.insert(below.end(), std::begin(kInstIndications), std::end(kInstIndications));
  }
  if (all || sameName(indicationClass, "CIM_ProcessIndication")) {
    if (all) below.push_back("CIM_ProcessIndication");
    below.insert(below.end(), std::begin(kProcessIndications), std::end(kProcessIndications));
  }
  if (all) below.push_back("CIM_ClassIndication");
  return below;
}

std::string principalOf(const CallContext& ctx) {
  const CallContext::Entry* e = ctx.find(CMPIPrincipal);
  if (e == nullptr || e->nullChars || e->value.isNull() || e->value.type() != CMPI_string) return "";
  return e->value.asString();
}

}  // namespace

class Broker::Impl : public BrokerServices {
 public:
  struct Provider {
    std::string name;
    ProviderModule* module = nullptr;
    CMPIInstanceMI* instanceMI = nullptr;
    CMPIMethodMI* methodMI = nullptr;
    CMPIIndicationMI* indicationMI = nullptr;
    bool hadInstanceMI = false;
    bool hadMethodMI = false;
    bool hadIndicationMI = false;
    // Active filters this provider was asked to serve (m_mutex): its
    // indications are enabled while there is one.
    unsigned activeFilters = 0;
    // Set once an MI answers CMPI_RC_NEVER_UNLOAD and not reset; later unload attempts then end
    // without asking the MIs again.
    bool neverUnload = false;
  };

  // The provider pointer stays valid when m_providers grows, because the vector moves only the
  // unique_ptrs and not the providers.
  struct Route {
    ProviderRegistration registration;
    Provider* provider;
  };

  // A filter made active, and the providers (with the served class each
  // was told of) that accepted it.
  struct ActiveFilter {
    std::string nameSpace;
    std::string indicationClass;
    std::string query;
    std::string language;
    std::vector<std::pair<Provider*, std::string>> served;
  };

  explicit Impl(std::vector<std::string> dirs) : m_dirs(std::move(dirs)) {
    // Stored as BrokerServices*, so code that reads hdl back must cast to that type and not to
    // Impl.
    m_cmpi.hdl = static_cast<BrokerServices*>(this);
    m_cmpi.bft = &g_brokerFT;
    m_cmpi.eft = &g_brokerEncFT;
    m_cmpi.xft = &g_brokerExtFT;
    m_cmpi.mft = &g_brokerMemFT;
  }

  void log(int severity, const std::string& id, const std::string& text) override {
    // The handler runs with this lock held, so its calls do not overlap. It must not log through
    // the broker or replace itself, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (m_logHandler) {
      m_logHandler(severity, id, text);
    } else {
      std::fprintf(stderr, "%s: [%d] %s: %s\n", kBrokerName, severity, id.c_str(), text.c_str());
    }
  }

  void trace(int level, const std::string& component, const std::string& text) override {
    std::lock_guard<std::mutex> lock(m_logMutex);
    // Without a handler, trace text is dropped, unlike log text, which goes to stderr.
    if (m_logHandler) m_logHandler(level, component, text);
  }

  CMPIStatus deliverIndication(const char* nameSpace, const CMPIInstance* indication) override {
    const InstanceObject* object = InstanceObject::from(indication);
    if (object == nullptr) return CMPIStatus{CMPI_RC_ERR_INVALID_HANDLE, nullptr};
    const CimInstance model = object->model();
    // Held across the call, so that once setIndicationSink returns the old
    // sink is never called again.
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    if (m_sink) {
      try {
        m_sink(nameSpace != nullptr ? nameSpace : "", model);
      } catch (...) {
        return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
      }
    }
    return CMPIStatus{CMPI_RC_OK, nullptr};
  }

  // A context for a call the broker makes on its own (factories, cleanup).
  CMPIContext* brokerContext() {
    // The context is placed in the current arena, so callers open a Scope first; otherwise it
    // would stay in the process-wide arena.
    NamedSlots entries;
    entries.set(CMPIInvocationFlags, ValueSlot(CimValue::uint32(0)));
    return ContextObject::make(entries, Ownership::Pinned);
  }

  CMPIContext* requestContext(const CallContext& caller, const std::string& nameSpace) {
    NamedSlots entries;
    // Flags and namespace are defaults, added only when the caller has no entry of that name. A
    // caller's own CMPIInitNameSpace therefore wins over the path's namespace.
    if (caller.find(CMPIInvocationFlags) == nullptr) {
      entries.set(CMPIInvocationFlags, ValueSlot(CimValue::uint32(0)));
    }
    if (caller.find(CMPIInitNameSpace) == nullptr) {
      entries.set(CMPIInitNameSpace, ValueSlot(CimValue::string(nameSpace)));
    }
    for (const CallContext::Entry& e : caller.entries()) {
      // An entry marked nullChars is passed on as a special string slot, and its value is ignored.
      entries.set(e.name, e.nullChars ? ValueSlot::nullCharsString() : ValueSlot(e.value));
    }
    return ContextObject::make(entries, Ownership::Pinned);
  }

  static bool shareNameSpace(const ProviderRegistration& a, const ProviderRegistration& b) {
    // An empty list serves every namespace, so it overlaps with anything: {} and {"root/a"} share
    // one, while {"root/a"} and {"root/b"} do not.
    if (a.nameSpaces.empty() || b.nameSpaces.empty()) return true;
    for (const std::string& x : a.nameSpaces) {
      for (const std::string& y : b.nameSpaces) {
        if (sameName(x, y)) return true;
      }
    }
    return false;
  }

  Provider* findProvider(const std::string& location, const std::string& name) {
    for (const std::unique_ptr<Provider>& p : m_providers) {
      // Both parts must match exactly, with case, unlike class and namespace names, which go
      // through sameName().
      if (p->module->location() == location && p->name == name) return p.get();
    }
    return nullptr;
  }

  template <class MI, class Generic, class Specific>
  CimStatus createMI(Provider* provider, const char* kind, MI** out) {
    // Takes what the factory creates through the broker while it runs, and frees it on return.
    // Texts must be copied out before then, as the failure branch below does.
    Arena arena;
    Arena::Scope scope(arena);
    CMPIContext* ctx = brokerContext();
    CMPIStatus st{CMPI_RC_OK, nullptr};
    MI* mi = nullptr;
    // For provider "Foo" and kind "Instance", the names tried are _Generic_Create_InstanceMI and
    // then Foo_Create_InstanceMI.
    const std::string genericName = std::string("_Generic_Create_") + kind + "MI";
    const std::string specificName = provider->name + "_Create_" + kind + "MI";
    try {
      // The generic factory goes first and gets the provider's name as an argument, since one such
      // function can serve several providers of a module.
      if (void* generic = provider->module->symbol(genericName)) {
        mi = reinterpret_cast<Generic>(generic)(&m_cmpi, ctx, provider->name.c_str(), &st);
      } else if (void* specific = provider->module->symbol(specificName)) {
        mi = reinterpret_cast<Specific>(specific)(&m_cmpi, ctx, &st);
      } else {
        return CimStatus(CMPI_RC_ERR_NOT_FOUND,
                         provider->module->file() + " exports no " + specificName);
      }
    } catch (...) {
      return CimStatus(CMPI_RC_ERR_FAILED, specificName + " raised an exception");
    }
    // The returned MI decides success, not st: an MI with a function table is accepted whatever
    // the status says. Without one, st supplies code and text, but an OK code is replaced by
    // CMPI_RC_ERR_FAILED so that the caller sees a failure.
    if (mi == nullptr || mi->ft == nullptr) {
      std::string message = textOf(st.msg);
      if (message.empty()) message = specificName + " returned no MI";
      return CimStatus(st.rc != CMPI_RC_OK ? st.rc : CMPI_RC_ERR_FAILED, message);
    }
    *out = mi;
    return CimStatus();
  }

  CimStatus registerProvider(const ProviderRegistration& reg) {
    if (reg.className.empty() || reg.providerName.empty() || reg.location.empty()) {
      return CimStatus(CMPI_RC_ERR_INVALID_PARAMETER,
                       "a registration needs a class, a provider and a location");
    }
    if (!reg.instance && !reg.method && !reg.indication) {
      return CimStatus(CMPI_RC_ERR_INVALID_PARAMETER, "a registration needs an MI type");
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    for (const Route& r : m_routes) {
      if (!sameName(r.registration.className, reg.className) ||
          !shareNameSpace(r.registration, reg)) {
        continue;
      }
      if (r.registration.providerName == reg.providerName &&
          r.registration.location == reg.location &&
          r.registration.instance == reg.instance && r.registration.method == reg.method &&
          r.registration.indication == reg.indication) {
        return CimStatus();  // the same registration again
      }
      return CimStatus(CMPI_RC_ERR_ALREADY_EXISTS,
                       "class " + reg.className + " is already served by provider " +
                           r.registration.providerName);
    }
    bool openedHere = false;
    auto moduleIt = m_modules.find(reg.location);
    if (moduleIt == m_modules.end()) {
      CimStatus st;
      std::unique_ptr<ProviderModule> module = ProviderModule::open(m_dirs, reg.location, &st);
      if (!module) return st;
      moduleIt = m_modules.emplace(reg.location, std::move(module)).first;
      openedHere = true;
    }
    Provider* provider = findProvider(reg.location, reg.providerName);
    std::unique_ptr<Provider> fresh;
    if (provider == nullptr) {
      fresh.reset(new Provider());
      fresh->name = reg.providerName;
      fresh->module = moduleIt->second.get();
      provider = fresh.get();
    }
    CimStatus st;
    if (reg.instance && provider->instanceMI == nullptr) {
      st = createMI<CMPIInstanceMI, CMPIGenericInstanceMIFactory, CMPIInstanceMIFactory>(
          provider, "Instance", &provider->instanceMI);
      provider->hadInstanceMI = provider->hadInstanceMI || st.ok();
    }
    if (st.ok() && reg.method && provider->methodMI == nullptr) {
      st = createMI<CMPIMethodMI, CMPIGenericMethodMIFactory, CMPIMethodMIFactory>(
          provider, "Method", &provider->methodMI);
      provider->hadMethodMI = provider->hadMethodMI || st.ok();
    }
    if (st.ok() && reg.indication && provider->indicationMI == nullptr) {
      st = createMI<CMPIIndicationMI, CMPIGenericIndicationMIFactory, CMPIIndicationMIFactory>(
          provider, "Indication", &provider->indicationMI);
      provider->hadIndicationMI = provider->hadIndicationMI || st.ok();
    }
    if (!st.ok()) {
      // An MI made before the failure stays with a provider that others
      // share; a provider of this registration alone is dropped unused.
      if (fresh) {
        bool refused = false;
        if (fresh->instanceMI != nullptr) refused = refusesUnload(cleanupMI(fresh->instanceMI, false));
        if (fresh->methodMI != nullptr) {
          refused = refusesUnload(cleanupMI(fresh->methodMI, false)) || refused;
        }
        if (refused) moduleIt->second->keepMapped();
      }
      if (openedHere) m_modules.erase(moduleIt);
      return st;
    }
    if (fresh) m_providers.push_back(std::move(fresh));
    m_routes.push_back(Route{reg, provider});
    return CimStatus();
  }

  template <class MI>
  CMPIrc cleanupMI(MI* mi, bool terminating) {
    // Serves the cleanup context and whatever the provider allocates during cleanup; both go when
    // this returns.
    Arena arena;
    Arena::Scope scope(arena);
    CMPIContext* ctx = brokerContext();
    try {
      return mi->ft->cleanup(mi, ctx, terminating ? 1 : 0).rc;
    } catch (...) {
      // An exception is not a refusal, so the caller drops the MI and carries on.
      return CMPI_RC_ERR_FAILED;
    }
  }

  // Cleans up the provider's MIs; returns the strongest refusal, or OK.
  // MIs that agreed are dropped.
  CMPIrc cleanupProvider(Provider* p, bool terminating) {
    CMPIrc answer = CMPI_RC_OK;
    auto note = [&](CMPIrc rc) {
      if (rc == CMPI_RC_NEVER_UNLOAD) p->neverUnload = true;
      if (rc == CMPI_RC_NEVER_UNLOAD || (rc == CMPI_RC_DO_NOT_UNLOAD && answer == CMPI_RC_OK)) {
        answer = rc;
      }
    };
    if (p->neverUnload && !terminating) return CMPI_RC_NEVER_UNLOAD;
    if (p->instanceMI != nullptr) {
      CMPIrc rc = cleanupMI(p->instanceMI, terminating);
      note(rc);
      if (!refusesUnload(rc)) p->instanceMI = nullptr;
    }
    if (p->methodMI != nullptr) {
      CMPIrc rc = cleanupMI(p->methodMI, terminating);
      note(rc);
      if (!refusesUnload(rc)) p->methodMI = nullptr;
    }
    if (p->indicationMI != nullptr) {
      CMPIrc rc = cleanupMI(p->indicationMI, terminating);
      note(rc);
      if (!refusesUnload(rc)) {
        p->indicationMI = nullptr;
        forgetFilters(p);
      }
    }
    return answer;
  }

  // The provider's indication MI is gone: its filters no longer reach it.
  void forgetFilters(Provider* p) {
    for (ActiveFilter& f : m_filters) {
      f.served.erase(std::remove_if(f.served.begin(), f.served.end(),
                                    [p](const std::pair<Provider*, std::string>& s) {
                                      return s.first == p;
                                    }),
                     f.served.end());
    }
    p->activeFilters = 0;
  }

  // The indication providers of the classes in `nameSpace`, with the class
  // each serves; m_mutex held.
  std::vector<std::pair<Provider*, std::string>> indicationProviders(
      const std::string& nameSpace, const std::vector<std::string>& classes) const {
    std::vector<std::pair<Provider*, std::string>> found;
    for (const Route& r : m_routes) {
      if (!r.registration.indication || r.provider->indicationMI == nullptr) continue;
      bool classServed = false;
      for (const std::string& c : classes) classServed = classServed || sameName(c, r.registration.className);
      if (!classServed) continue;
      bool nsServed = r.registration.nameSpaces.empty();
      for (const std::string& ns : r.registration.nameSpaces) {
        nsServed = nsServed || sameName(ns, nameSpace);
      }
      if (nsServed) found.emplace_back(r.provider, r.registration.className);
    }
    return found;
  }

  CimStatus activateFilter(const CallContext& caller, const std::string& nameSpace,
                           const std::string& indicationClass, const std::string& query,
                           const std::string& language, std::vector<std::string> classes) {
    classes.insert(classes.begin(), indicationClass);
    Arena arena;
    Arena::Scope scope(arena);
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    ActiveFilter filter{nameSpace, indicationClass, query, language, {}};
    const std::vector<std::pair<Provider*, std::string>> providers =
        indicationProviders(nameSpace, classes);
    if (providers.empty()) {
      return CimStatus(CMPI_RC_ERR_NOT_SUPPORTED, "no indication provider serves class " +
                                                       indicationClass + " in namespace " +
                                                       nameSpace);
    }
    const std::string owner = principalOf(caller);
    CimStatus answer;
    for (const std::pair<Provider*, std::string>& target : providers) {
      Provider* p = target.first;
      CMPIIndicationMI* mi = p->indicationMI;
      CMPIContext* ctx = requestContext(caller, nameSpace);
      CMPISelectExp* se = SelectExpObject::make(query, language, Ownership::Pinned);
      CMPIObjectPath* classPath =
          ObjectPathObject::make(CimObjectPath(nameSpace, target.second), Ownership::Pinned);
      const char* cls = target.second.c_str();
      CMPIStatus st{CMPI_RC_ERR_FAILED, nullptr};
      try {
        st = mi->ft->authorizeFilter(mi, ctx, se, cls, classPath, owner.c_str());
        if (st.rc == CMPI_RC_OK) {
          // Never polled: the answer does not matter.
          mi->ft->mustPoll(mi, ctx, se, cls, classPath);
          st = mi->ft->activateFilter(mi, ctx, se, cls, classPath,
                                      p->activeFilters == 0 ? 1 : 0);
        }
      } catch (...) {
        st = CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
      }
      if (st.rc != CMPI_RC_OK) {
        answer = CimStatus(st.rc, textOf(st.msg).empty()
                                      ? "provider " + p->name + " refused the filter"
                                      : textOf(st.msg));
        break;
      }
      filter.served.push_back(target);
      if (++p->activeFilters == 1) callIndications(p, caller, nameSpace, true);
    }
    if (!answer.ok()) {
      // The providers that took it already are told it is gone again.
      for (const std::pair<Provider*, std::string>& target : filter.served) {
        deactivateAt(target, filter, caller);
      }
      return answer;
    }
    m_filters.push_back(std::move(filter));
    return CimStatus();
  }

  void callIndications(Provider* p, const CallContext& caller, const std::string& nameSpace,
                       bool enable) {
    CMPIIndicationMI* mi = p->indicationMI;
    if (mi == nullptr) return;
    CMPIContext* ctx = requestContext(caller, nameSpace);
    try {
      if (enable) {
        mi->ft->enableIndications(mi, ctx);
      } else {
        mi->ft->disableIndications(mi, ctx);
      }
    } catch (...) {
    }
  }

  // Tells one provider that a filter it served is gone; m_mutex held, in an arena.
  CMPIStatus deactivateAt(const std::pair<Provider*, std::string>& target,
                          const ActiveFilter& filter, const CallContext& caller) {
    Provider* p = target.first;
    CMPIIndicationMI* mi = p->indicationMI;
    if (mi == nullptr) return CMPIStatus{CMPI_RC_OK, nullptr};
    CMPIContext* ctx = requestContext(caller, filter.nameSpace);
    CMPISelectExp* se = SelectExpObject::make(filter.query, filter.language, Ownership::Pinned);
    CMPIObjectPath* classPath =
        ObjectPathObject::make(CimObjectPath(filter.nameSpace, target.second), Ownership::Pinned);
    const bool last = p->activeFilters <= 1;
    CMPIStatus st{CMPI_RC_ERR_FAILED, nullptr};
    try {
      st = mi->ft->deActivateFilter(mi, ctx, se, target.second.c_str(), classPath, last ? 1 : 0);
    } catch (...) {
    }
    if (p->activeFilters > 0 && --p->activeFilters == 0) {
      callIndications(p, caller, filter.nameSpace, false);
    }
    return st;
  }

  CimStatus deactivateFilter(const CallContext& caller, const std::string& nameSpace,
                             const std::string& indicationClass, const std::string& query,
                             const std::string& language) {
    Arena arena;
    Arena::Scope scope(arena);
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const ActiveFilter& f) {
      return sameName(f.nameSpace, nameSpace) && sameName(f.indicationClass, indicationClass) &&
             f.query == query && sameName(f.language, language);
    });
    if (it == m_filters.end()) {
      return CimStatus(CMPI_RC_ERR_NOT_FOUND, "no such active filter on class " + indicationClass);
    }
    const ActiveFilter filter = std::move(*it);
    m_filters.erase(it);
    CimStatus answer;
    for (const std::pair<Provider*, std::string>& target : filter.served) {
      CMPIStatus st = deactivateAt(target, filter, caller);
      if (st.rc != CMPI_RC_OK && answer.ok()) answer = CimStatus(st.rc, textOf(st.msg));
    }
    return answer;
  }

  void dropModule(const std::string& location) {
    for (const std::unique_ptr<Provider>& p : m_providers) {
      if (p->module->location() == location) forgetFilters(p.get());
    }
    for (auto it = m_routes.begin(); it != m_routes.end();) {
      it = it->provider->module->location() == location ? m_routes.erase(it) : it + 1;
    }
    for (auto it = m_providers.begin(); it != m_providers.end();) {
      it = (*it)->module->location() == location ? m_providers.erase(it) : it + 1;
    }
    m_modules.erase(location);
  }

  CimStatus unloadModule(const std::string& location) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    auto moduleIt = m_modules.find(location);
    if (moduleIt == m_modules.end()) {
      return CimStatus(CMPI_RC_ERR_NOT_FOUND, "module " + location + " is not loaded");
    }
    CMPIrc answer = CMPI_RC_OK;
    // Every provider of the module is asked, even after one has refused, and the strongest refusal
    // becomes the result.
    for (const std::unique_ptr<Provider>& p : m_providers) {
      if (p->module != moduleIt->second.get()) continue;
      CMPIrc rc = cleanupProvider(p.get(), false);
      if (rc == CMPI_RC_NEVER_UNLOAD || (rc == CMPI_RC_DO_NOT_UNLOAD && answer == CMPI_RC_OK)) {
        answer = rc;
      }
    }
    if (answer != CMPI_RC_OK) {
      // The module and its routes stay in place after a refusal. MIs that had already agreed are
      // gone, and route() reports requests for them as failed.
      moduleIt->second->keepMapped();
      return CimStatus(answer, "module " + location + " refused to be unloaded");
    }
    dropModule(location);
    return CimStatus();
  }

  void shutdown() {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    for (const std::unique_ptr<Provider>& p : m_providers) {
      if (cleanupProvider(p.get(), true) != CMPI_RC_OK) p->module->keepMapped();
    }
    m_routes.clear();
    m_filters.clear();
    m_providers.clear();
    m_modules.clear();
  }

  bool isModuleLoaded(const std::string& location) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_modules.find(location) != m_modules.end();
  }

  // Finds the provider for a request; the caller holds m_mutex (shared).
  CimStatus route(const CimObjectPath& path, MIKind kind, Provider** out) const {
    // Tells the two misses apart: a class no route names gives CMPI_RC_ERR_INVALID_CLASS, while a
    // class served only in other namespaces gives CMPI_RC_ERR_INVALID_NAMESPACE.
    bool classKnown = false;
    for (const Route& r : m_routes) {
      if (!sameName(r.registration.className, path.className())) continue;
      classKnown = true;
      bool nsServed = r.registration.nameSpaces.empty();
      for (const std::string& ns : r.registration.nameSpaces) {
        nsServed = nsServed || sameName(ns, path.nameSpace());
      }
      // Goes on searching, since the same class may have another route for this namespace.
      if (!nsServed) continue;
      const bool registered = kind == MIKind::Instance ? r.registration.instance
                                                       : r.registration.method;
      // Final without looking further: registration allows no second route for the same class and
      // namespace.
      if (!registered) {
        return CimStatus(CMPI_RC_ERR_NOT_SUPPORTED,
                         std::string("no ") + (kind == MIKind::Instance ? "instance" : "method") +
                             " provider for class " + path.className());
      }
      // A registered MI can still be missing when an unload was refused by the provider's other MI
      // or by another provider of the module.
      const bool present = kind == MIKind::Instance ? r.provider->instanceMI != nullptr
                                                    : r.provider->methodMI != nullptr;
      if (!present) {
        return CimStatus(CMPI_RC_ERR_FAILED, "provider " + r.provider->name + " was unloaded");
      }
      *out = r.provider;
      return CimStatus();
    }
    if (classKnown) {
      return CimStatus(CMPI_RC_ERR_INVALID_NAMESPACE,
                       "class " + path.className() + " is not served in namespace " +
                           path.nameSpace());
    }
    return CimStatus(CMPI_RC_ERR_INVALID_CLASS, "no provider for class " + path.className());
  }

  // Runs one request: routes it, gives the provider a fresh context, result
  // and path in an arena of the request, and collects what came back. call
  // does the MI call and may read its own output before the arena goes.
  template <class R, class Call>
  R run(const CallContext& caller, const CimObjectPath& path, MIKind kind, Call call) {
    return run<R>(caller, path, path, kind, call);
  }

  // The same for the provider of the class of routePath, which is given path.
  template <class R, class Call>
  R run(const CallContext& caller, const CimObjectPath& routePath, const CimObjectPath& path,
        MIKind kind, Call call, const InstanceSink* sink = nullptr, const PathSink* pathSink = nullptr) {
    R result;
    Arena arena;
    Arena::Scope scope(arena);
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    Provider* provider = nullptr;
    result.status = route(routePath, kind, &provider);
    if (!result.status.ok()) return result;
    CMPIContext* ctx = requestContext(caller, path.nameSpace());
    ResultObject* rslt = sink       ? ResultObject::make(*sink)
                         : pathSink ? ResultObject::make(*pathSink)
                                    : ResultObject::make();
    CMPIObjectPath* op = ObjectPathObject::make(path, Ownership::Pinned);
    CMPIStatus st{CMPI_RC_ERR_FAILED, nullptr};
    try {
      st = call(*provider, ctx, rslt->cmpi(), op, &result);
      result.status = CimStatus(st.rc, textOf(st.msg));
    } catch (...) {
      result.status = CimStatus(CMPI_RC_ERR_FAILED, "provider raised an exception");
    }
    rslt->takeInto(&result);
    return result;
  }

  CMPIBroker m_cmpi;
  std::vector<std::string> m_dirs;
  mutable std::shared_mutex m_mutex;
  std::map<std::string, std::unique_ptr<ProviderModule>> m_modules;
  std::vector<std::unique_ptr<Provider>> m_providers;
  std::vector<Route> m_routes;
  std::vector<ActiveFilter> m_filters;
  std::mutex m_logMutex;
  std::mutex m_sinkMutex;
  IndicationSink m_sink;
  LogHandler m_logHandler;
};

Broker::Broker(std::vector<std::string> providerDirectories)
    : m_impl(new Impl(std::move(providerDirectories))) {}

Broker::~Broker() { shutdown(); }

CimStatus Broker::registerProvider(const ProviderRegistration& registration) {
  try {
    return m_impl->registerProvider(registration);
  } catch (const std::bad_alloc&) {
    return CimStatus(CMPI_RC_ERROR_SYSTEM, "out of memory");
  }
}

CimStatus Broker::unloadModule(const std::string& location) {
  return m_impl->unloadModule(location);
}

bool Broker::isModuleLoaded(const std::string& location) const {
  return m_impl->isModuleLoaded(location);
}

void Broker::shutdown() { m_impl->shutdown(); }

// Points into the Impl, so it is valid only as long as this Broker.
const CMPIBroker* Broker::cmpiBroker() const { return &m_impl->m_cmpi; }

void Broker::setLogHandler(LogHandler handler) {
  std::lock_guard<std::mutex> lock(m_impl->m_logMutex);
  m_impl->m_logHandler = std::move(handler);
}

void Broker::setIndicationSink(IndicationSink sink) {
  std::lock_guard<std::mutex> lock(m_impl->m_sinkMutex);
  m_impl->m_sink = std::move(sink);
}

CimStatus Broker::activateFilter(const CallContext& ctx, const std::string& nameSpace,
                                 const std::string& indicationClass, const std::string& query,
                                 const std::string& language) {
  return activateFilter(ctx, nameSpace, indicationClass, query, language,
                        standardSubclasses(indicationClass));
}

CimStatus Broker::activateFilter(const CallContext& ctx, const std::string& nameSpace,
                                 const std::string& indicationClass, const std::string& query,
                                 const std::string& language,
                                 const std::vector<std::string>& servingClasses) {
  try {
    return m_impl->activateFilter(ctx, nameSpace, indicationClass, query, language,
                                  servingClasses);
  } catch (const std::bad_alloc&) {
    return CimStatus(CMPI_RC_ERROR_SYSTEM, "out of memory");
  }
}

CimStatus Broker::deactivateFilter(const CallContext& ctx, const std::string& nameSpace,
                                   const std::string& indicationClass, const std::string& query,
                                   const std::string& language) {
  try {
    return m_impl->deactivateFilter(ctx, nameSpace, indicationClass, query, language);
  } catch (const std::bad_alloc&) {
    return CimStatus(CMPI_RC_ERROR_SYSTEM, "out of memory");
  }
}

using Provider = Broker::Impl::Provider;

RequestResult Broker::enumerateInstanceNames(const CallContext& ctx,
                                             const CimObjectPath& classPath) {
  return m_impl->run<RequestResult>(
      ctx, classPath, MIKind::Instance,
      [](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        return p.instanceMI->ft->enumerateInstanceNames(p.instanceMI, c, r, op);
      });
}

RequestResult Broker::enumerateInstanceNames(const CallContext& ctx, const CimObjectPath& classPath,
                                             const PathSink& sink) {
  return m_impl->run<RequestResult>(
      ctx, classPath, classPath, MIKind::Instance,
      [](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        return p.instanceMI->ft->enumerateInstanceNames(p.instanceMI, c, r, op);
      },
      nullptr, &sink);
}

RequestResult Broker::enumerateInstances(const CallContext& ctx, const CimObjectPath& classPath,
                                         const PropertyList& properties) {
  // Lives in this frame, which is enough because run() returns only after the provider's call has
  // ended.
  CPropertyList props(properties);
  return m_impl->run<RequestResult>(
      ctx, classPath, MIKind::Instance,
      [&](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        return p.instanceMI->ft->enumerateInstances(p.instanceMI, c, r, op, props.get());
      });
}

RequestResult Broker::enumerateInstances(const CallContext& ctx, const CimObjectPath& classPath,
                                         const PropertyList& properties, const InstanceSink& sink) {
  CPropertyList props(properties);
  return m_impl->run<RequestResult>(
      ctx, classPath, classPath, MIKind::Instance,
      [&](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        return p.instanceMI->ft->enumerateInstances(p.instanceMI, c, r, op, props.get());
      },
      &sink);
}

RequestResult Broker::getInstance(const CallContext& ctx, const CimObjectPath& path,
                                  const PropertyList& properties) {
  // The empty list means that the path's own class chooses the provider.
  return getInstance(ctx, path, properties, {});
}

RequestResult Broker::getInstance(const CallContext& ctx, const CimObjectPath& path,
                                  const PropertyList& properties,
                                  const std::vector<std::string>& servingClasses) {
  CPropertyList props(properties);
  // Routes by one class but hands the provider the original path, so a provider registered for
  // another class is asked about the same object.
  auto ask = [&](const CimObjectPath& routePath) {
    return m_impl->run<RequestResult>(
        ctx, routePath, path, MIKind::Instance,
        [&](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
          return p.instanceMI->ft->getInstance(p.instanceMI, c, r, op, props.get());
        });
  };
  if (servingClasses.empty()) return ask(path);
  // An instance found ends the search at once. Otherwise a real failure outranks "not found",
  // which outranks the first answer: NOT_FOUND from one class and FAILED from the next give
  // FAILED, since the object might exist where the lookup broke.
  std::optional<RequestResult> first, notFound, failure;
  for (const std::string& cls : servingClasses) {
    RequestResult r = ask(CimObjectPath(path.nameSpace(), cls));
    const CMPIrc rc = r.status.rc;
    if (rc == CMPI_RC_OK && !r.instances.empty()) return r;
    // OK without an instance counts as not found for the ranking, but keeps its OK status if it is
    // the one returned.
    if (rc == CMPI_RC_OK || rc == CMPI_RC_ERR_NOT_FOUND) {
      // Copied, not moved, because r may still be moved into first below.
      if (!notFound) notFound = r;
    } else if (rc != CMPI_RC_ERR_INVALID_PARAMETER && !failure) {
      failure = r;
    }
    if (!first) first = std::move(r);
  }
  if (failure) return *failure;
  if (notFound) return *notFound;
  // Always set here: the list is not empty, and the first pass of the loop fills it.
  return *first;
}

RequestResult Broker::createInstance(const CallContext& ctx, const CimObjectPath& path,
                                     const CimInstance& instance) {
  return m_impl->run<RequestResult>(
      ctx, path, MIKind::Instance,
      [&](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        // Made inside the callback because the request's arena is current only within run(); made
        // outside, it would go to another arena.
        CMPIInstance* inst = InstanceObject::make(instance, Ownership::Pinned);
        return p.instanceMI->ft->createInstance(p.instanceMI, c, r, op, inst);
      });
}

RequestResult Broker::modifyInstance(const CallContext& ctx, const CimObjectPath& path,
                                     const CimInstance& instance,
                                     const PropertyList& properties) {
  CPropertyList props(properties);
  return m_impl->run<RequestResult>(
      ctx, path, MIKind::Instance,
      [&](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        // Created here for the same reason as in createInstance(), while props can stay outside
        // because it uses no arena.
        CMPIInstance* inst = InstanceObject::make(instance, Ownership::Pinned);
        return p.instanceMI->ft->modifyInstance(p.instanceMI, c, r, op, inst, props.get());
      });
}

RequestResult Broker::deleteInstance(const CallContext& ctx, const CimObjectPath& path) {
  return m_impl->run<RequestResult>(
      ctx, path, MIKind::Instance,
      [](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        return p.instanceMI->ft->deleteInstance(p.instanceMI, c, r, op);
      });
}

RequestResult Broker::execQuery(const CallContext& ctx, const CimObjectPath& classPath,
                                const std::string& query, const std::string& language) {
  return m_impl->run<RequestResult>(
      ctx, classPath, MIKind::Instance,
      [&](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op, RequestResult*) {
        return p.instanceMI->ft->execQuery(p.instanceMI, c, r, op, query.c_str(),
                                           language.c_str());
      });
}

MethodResult Broker::invokeMethod(const CallContext& ctx, const CimObjectPath& path,
                                  const std::string& method, const MethodArgs& in) {
  MethodResult result = m_impl->run<MethodResult>(
      ctx, path, MIKind::Method,
      [&](Provider& p, CMPIContext* c, const CMPIResult* r, CMPIObjectPath* op,
          MethodResult* out) {
        // Both lists belong to the request's arena. The provider reads the first and fills the
        // second with addArg().
        CMPIArgs* inArgs = ArgsObject::make(in, Ownership::Pinned);
        CMPIArgs* outArgs = ArgsObject::make({}, Ownership::Pinned);
        CMPIStatus st =
            p.methodMI->ft->invokeMethod(p.methodMI, c, r, op, method.c_str(), inArgs, outArgs);
        // Read before the arena goes, and whatever status came back. If the method throws, this
        // line is skipped and outArgs stays empty.
        out->outArgs = ArgsObject::from(outArgs)->model();
        return st;
      });
  // Only the first item counts as the return value; it also stays in data. With no data,
  // returnValue keeps its default.
  if (!result.data.empty()) result.returnValue = result.data.front();
  return result;
}

}  // namespace Host
}  // namespace ZARN
