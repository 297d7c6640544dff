// The in-house CIM broker: loads provider modules the way sfcb and
// OpenPegasus do and sends them CIM requests through CMPI.
//
//   Broker broker({"/path/to/provider/dir"});
//   CimStatus st = broker.registerProvider({"ZARN_ScheduledJob",
//       "ZARN_ScheduledJob_Provider", "ZARN_Internal_Module"});
//   MethodResult r = broker.invokeMethod(CallContext::forUser("alice"),
//       CimObjectPath("root/cimv2", "ZARN_ScheduledJob"), "Create", {...});
//
// Requests may be sent from several threads at once; each has its own
// CMPIContext, CMPIResult and arena, which is freed when the request
// returns. Registering and unloading wait for running requests.
#ifndef ZARN_HOST_BROKER_H
#define ZARN_HOST_BROKER_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zarn/host/CallContext.h"
#include "zarn/host/CimInstance.h"
#include "zarn/host/CimObjectPath.h"
#include "zarn/host/CimStatus.h"
#include "zarn/host/CimValue.h"
#include "zarn/host/IndicationSink.h"
#include "zarn/host/ProviderRegistration.h"
#include "zarn/host/RequestResults.h"
#include "zcmpi/broker.h"

namespace ZARN {
namespace Host {

// Properties a client asks for; no list means all properties.
using PropertyList = std::optional<std::vector<std::string>>;
using MethodArgs = std::vector<std::pair<std::string, CimValue>>;

// Receives what providers log through the broker (logMessage and trace):
// severity (CMPI_SEV_* or, for trace, the CMPILevel), id or component, text.
using LogHandler = std::function<void(int severity, const std::string& id, const std::string& text)>;

class Broker {
 public:
  // Modules are looked up in these directories, in order.
  explicit Broker(std::vector<std::string> providerDirectories);
  // Shuts down (see shutdown()).
  ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  // Loads the module if it is not loaded yet (dlopen of "lib<location>.so"),
  // looks up the provider's factory functions ("<provider>_Create_InstanceMI",
  // "_Create_MethodMI" and/or "_Create_IndicationMI", after the generic "_Generic_Create_<Kind>MI"
  // as sfcb does), calls them and keeps the MIs. A provider already loaded
  // for another class shares its MIs. Fails when the library or a requested
  // factory is missing or a factory returns no MI, and with
  // CMPI_RC_ERR_ALREADY_EXISTS when another registration serves the class in
  // one of the namespaces; the same registration again is accepted.
  CimStatus registerProvider(const ProviderRegistration& registration);

  // Calls cleanup (terminating false) on every MI of the module. MIs that
  // answer CMPI_RC_DO_NOT_UNLOAD or CMPI_RC_NEVER_UNLOAD stay in service and
  // the library stays mapped; the answer is returned. Otherwise the
  // module's registrations go away and the library is closed.
  CimStatus unloadModule(const std::string& location);
  // Whether the module's library is still open.
  bool isModuleLoaded(const std::string& location) const;

  // Calls cleanup (terminating true) on every MI; closes the libraries of
  // modules none of whose MIs refused, and keeps the others mapped for the
  // life of the process (their code may still run on threads of their own).
  void shutdown();

  // The CMPI broker handle given to the modules.
  const CMPIBroker* cmpiBroker() const;

  void setLogHandler(LogHandler handler);

  // Indications. Every indication a provider delivers goes to `sink`
  // (see IndicationSink.h); with none set they are dropped.
  void setIndicationSink(IndicationSink sink);
  // A subscription's filter on `indicationClass` (a class some indication
  // provider is registered for, or a base of one) in `nameSpace` became
  // active or inactive: the indication providers serving the class are
  // asked (authorizeFilter with the caller's context, then activateFilter,
  // or deActivateFilter), and enableIndications / disableIndications follow
  // the first activation and the last deactivation. An answer other than
  // OK from authorizeFilter or activateFilter is returned and the filter is
  // not counted as active.
  CimStatus activateFilter(const CallContext& ctx, const std::string& nameSpace,
                           const std::string& indicationClass, const std::string& query,
                           const std::string& language);
  // The same with the served classes below `indicationClass` named by the
  // caller (from its class repository), for a base class: the providers of
  // `indicationClass` itself and of each of `servingClasses` are asked. The
  // overload above knows the subclasses of DMTF's standard indication
  // classes (CIM_Indication, CIM_InstIndication, CIM_ProcessIndication) by
  // itself. NOT_SUPPORTED when no indication provider serves any of them.
  CimStatus activateFilter(const CallContext& ctx, const std::string& nameSpace,
                           const std::string& indicationClass, const std::string& query,
                           const std::string& language,
                           const std::vector<std::string>& servingClasses);
  // A filter made active before (the same namespace, class, query and
  // language) is no longer: NOT_FOUND when there is none.
  CimStatus deactivateFilter(const CallContext& ctx, const std::string& nameSpace,
                             const std::string& indicationClass, const std::string& query,
                             const std::string& language);

  RequestResult enumerateInstanceNames(const CallContext& ctx, const CimObjectPath& classPath);
  // The same with every path handed to `sink` as the provider returns it
  // (on the provider's thread, one at a time); the result's list stays
  // empty.
  RequestResult enumerateInstanceNames(const CallContext& ctx, const CimObjectPath& classPath,
                                       const PathSink& sink);
  RequestResult enumerateInstances(const CallContext& ctx, const CimObjectPath& classPath,
                                   const PropertyList& properties = std::nullopt);
  // The same with every instance handed to `sink` as the provider returns
  // it (on the provider's thread, one at a time); the result's list stays
  // empty.
  RequestResult enumerateInstances(const CallContext& ctx, const CimObjectPath& classPath,
                                   const PropertyList& properties, const InstanceSink& sink);
  RequestResult getInstance(const CallContext& ctx, const CimObjectPath& path,
                            const PropertyList& properties = std::nullopt);
  // A path that names a base class: the providers of `servingClasses` (the
  // served classes below it) are asked in turn, each with the path as it
  // is, until one finds the instance. NOT_FOUND (or no instance), and INVALID_PARAMETER from
  // a class whose keys the path does not fit, mean "not here": when none
  // finds it, the first other failure is the answer, else NOT_FOUND when one
  // said so, else the first answer. No classes: the path's own.
  RequestResult getInstance(const CallContext& ctx, const CimObjectPath& path,
                            const PropertyList& properties,
                            const std::vector<std::string>& servingClasses);
  RequestResult createInstance(const CallContext& ctx, const CimObjectPath& path,
                               const CimInstance& instance);
  RequestResult modifyInstance(const CallContext& ctx, const CimObjectPath& path,
                               const CimInstance& instance,
                               const PropertyList& properties = std::nullopt);
  RequestResult deleteInstance(const CallContext& ctx, const CimObjectPath& path);
  RequestResult execQuery(const CallContext& ctx, const CimObjectPath& classPath,
                          const std::string& query, const std::string& language);
  // path is the class path for a static method, an instance path otherwise.
  MethodResult invokeMethod(const CallContext& ctx, const CimObjectPath& path,
                            const std::string& method, const MethodArgs& in = {});

  class Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_BROKER_H
