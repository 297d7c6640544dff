/*
 * Management instruments (MIs): what a provider module hands the broker.
 * A module exports factory functions named after the provider, for example
 *
 *   CMPI_EXTERN_C CMPIInstanceMI* Foo_Provider_Create_InstanceMI(
 *       const CMPIBroker* broker, const CMPIContext* ctx, CMPIStatus* rc);
 *
 * The broker finds them by name (dlsym of "<provider>_Create_<Kind>MI"),
 * calls them once, and from then on calls the returned table. cleanup is the
 * last call; an answer of CMPI_RC_DO_NOT_UNLOAD or CMPI_RC_NEVER_UNLOAD asks
 * the broker to keep the module loaded.
 */
#ifndef ZCMPI_MI_H
#define ZCMPI_MI_H

#include "zcmpi/broker.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Defines the callable side of a provider in five kinds: instance, association, method, property
   and indication. A factory returns a small structure holding private state and a constant table;
   the broker then calls through the table and passes the structure back as the first argument.
   Request data arrives in the context, object path and further arguments, while results leave
   through CMPIResult and success or failure through the returned CMPIStatus. The indication table
   has no CMPIResult, since its calls only steer filters and delivery. Use starts with a factory
   and ends with cleanup, after which the structure is finished. */
typedef struct _CMPIInstanceMI CMPIInstanceMI;
typedef struct _CMPIInstanceMIFT CMPIInstanceMIFT;
typedef struct _CMPIAssociationMI CMPIAssociationMI;
typedef struct _CMPIAssociationMIFT CMPIAssociationMIFT;
typedef struct _CMPIMethodMI CMPIMethodMI;
typedef struct _CMPIMethodMIFT CMPIMethodMIFT;
typedef struct _CMPIPropertyMI CMPIPropertyMI;
typedef struct _CMPIPropertyMIFT CMPIPropertyMIFT;
typedef struct _CMPIIndicationMI CMPIIndicationMI;
typedef struct _CMPIIndicationMIFT CMPIIndicationMIFT;

/* ---- Instance MI ----------------------------------------------------------- */

struct _CMPIInstanceMI {
  /* State of the provider's own, which its functions reach again through mi. The broker does not
     interpret it, so cleanup is the place to free it. */
  void* hdl;
  /* The table must outlive the structure, as the broker reads it on each call; a static constant
     table meets this and can be shared by several structures. */
  const CMPIInstanceMIFT* ft;
};

/* Version, version, name and cleanup open the table in the same order for all five kinds; the
   operations of the kind follow. A slot's position decides which function the broker reaches, so
   reordering would call the wrong one. */
struct _CMPIInstanceMIFT {
  /* States which CMPI table layout the provider was built for, whereas miVersion is the provider's
     own version. */
  int ftVersion;
  int miVersion;
  const char* miName;
  /* terminating is true when the broker itself is shutting down and false when it merely wants to
     unload the provider. */
  CMPIStatus (*cleanup)(CMPIInstanceMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
  /* op supplies the namespace and class, and the answers are object paths sent one by one through
     rslt. An empty result is a success with nothing sent, not an error. */
  CMPIStatus (*enumerateInstanceNames)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                       const CMPIResult* rslt, const CMPIObjectPath* op);
  /* properties is a NULL-terminated list of names, or NULL for no filtering; it restricts what
     each returned instance carries, not which instances are returned. */
  CMPIStatus (*enumerateInstances)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                   const CMPIResult* rslt, const CMPIObjectPath* op,
                                   const char** properties);
  /* op must carry the key values here, unlike in the enumerations. A missing instance is reported
     by status, CMPI_RC_ERR_NOT_FOUND, rather than by an empty result. */
  CMPIStatus (*getInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char** properties);
  /* The path of the new instance goes back through rslt; the up-call of the same name in the
     broker table gives it to its caller as the return value. */
  CMPIStatus (*createInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                               const CMPIResult* rslt, const CMPIObjectPath* op,
                               const CMPIInstance* inst);
  /* With a property list, only the named properties of inst are to be changed; NULL puts no such
     limit on the update. */
  CMPIStatus (*modifyInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                               const CMPIResult* rslt, const CMPIObjectPath* op,
                               const CMPIInstance* inst, const char** properties);
  CMPIStatus (*deleteInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                               const CMPIResult* rslt, const CMPIObjectPath* op);
  /* lang names the query language in which query is written, so check it before parsing; a
     provider that lacks the language answers with an error status. */
  CMPIStatus (*execQuery)(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                          const CMPIObjectPath* op, const char* query, const char* lang);
};

/* ---- Association MI -------------------------------------------------------- */

struct _CMPIAssociationMI {
  void* hdl;
  const CMPIAssociationMIFT* ft;
};

struct _CMPIAssociationMIFT {
  int ftVersion;
  int miVersion;
  const char* miName;
  CMPIStatus (*cleanup)(CMPIAssociationMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
  /* op is the source object. A NULL assocClass, resultClass, role or resultRole means no
     restriction, so test for NULL before comparing strings. */
  CMPIStatus (*associators)(CMPIAssociationMI* mi, const CMPIContext* ctx,
                            const CMPIResult* rslt, const CMPIObjectPath* op,
                            const char* assocClass, const char* resultClass, const char* role,
                            const char* resultRole, const char** properties);
  /* Follows the same filters as associators but sends object paths, which is why it has no
     property list. */
  CMPIStatus (*associatorNames)(CMPIAssociationMI* mi, const CMPIContext* ctx,
                                const CMPIResult* rslt, const CMPIObjectPath* op,
                                const char* assocClass, const char* resultClass,
                                const char* role, const char* resultRole);
  /* Sends the association instances that point at op, not the objects at their other end;
     resultClass therefore names an association class. */
  CMPIStatus (*references)(CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const char* resultClass, const char* role,
                           const char** properties);
  CMPIStatus (*referenceNames)(CMPIAssociationMI* mi, const CMPIContext* ctx,
                               const CMPIResult* rslt, const CMPIObjectPath* op,
                               const char* resultClass, const char* role);
};

/* ---- Method MI --------------------------------------------------------------- */

struct _CMPIMethodMI {
  void* hdl;
  const CMPIMethodMIFT* ft;
};

/* One entry serves all extrinsic methods of a class, so the provider selects the operation by
   comparing the method string, and an unknown name needs an error status. */
struct _CMPIMethodMIFT {
  int ftVersion;
  int miVersion;
  const char* miName;
  CMPIStatus (*cleanup)(CMPIMethodMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
  /* The return value goes to rslt through returnData, out-parameters into out. */
  CMPIStatus (*invokeMethod)(CMPIMethodMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                             const CMPIObjectPath* objPath, const char* method,
                             const CMPIArgs* in, CMPIArgs* out);
};

/* ---- Property MI ------------------------------------------------------------- */

struct _CMPIPropertyMI {
  void* hdl;
  const CMPIPropertyMIFT* ft;
};

struct _CMPIPropertyMIFT {
  int ftVersion;
  int miVersion;
  const char* miName;
  CMPIStatus (*cleanup)(CMPIPropertyMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
  /* The new value comes as a CMPIData, which holds type, state and value together; check the state
     for null before reading the value. The broker's own setProperty takes value and type as
     separate arguments instead. */
  CMPIStatus (*setProperty)(CMPIPropertyMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char* name, const CMPIData data);
  CMPIStatus (*getProperty)(CMPIPropertyMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char* name);
  CMPIStatus (*setPropertyWithOrigin)(CMPIPropertyMI* mi, const CMPIContext* ctx,
                                      const CMPIResult* rslt, const CMPIObjectPath* op,
                                      const char* name, const CMPIData data,
                                      const char* origin);
};

/* ---- Indication MI --------------------------------------------------------- */

struct _CMPIIndicationMI {
  void* hdl;
  const CMPIIndicationMIFT* ft;
};

struct _CMPIIndicationMIFT {
  int ftVersion;
  int miVersion;
  const char* miName;
  CMPIStatus (*cleanup)(CMPIIndicationMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
  /* Asks whether owner may use the filter, before it is activated. With no result parameter, the
     returned status is the whole answer. */
  CMPIStatus (*authorizeFilter)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                                const CMPISelectExp* filter, const char* className,
                                const CMPIObjectPath* op, const char* owner);
  CMPIStatus (*mustPoll)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                         const CMPISelectExp* filter, const char* className,
                         const CMPIObjectPath* classPath);
  /* firstActivation is true for the first filter on the class. If filters A and B are activated in
     turn, the calls carry true and then false, so monitoring needs to start only on the first. */
  CMPIStatus (*activateFilter)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                               const CMPISelectExp* filter, const char* className,
                               const CMPIObjectPath* classPath, CMPIBoolean firstActivation);
  /* Mirrors activateFilter: with A and B active, removing A passes false and removing B passes
     true, which is the moment to stop monitoring. */
  CMPIStatus (*deActivateFilter)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                                 const CMPISelectExp* filter, const char* className,
                                 const CMPIObjectPath* classPath, CMPIBoolean lastActivation);
  /* Opens the gate for deliverIndication; active filters alone do not permit delivery. */
  CMPIStatus (*enableIndications)(CMPIIndicationMI* mi, const CMPIContext* ctx);
  /* Closes the gate again. Filters are handled separately through deActivateFilter, so do not
     discard them here. */
  CMPIStatus (*disableIndications)(CMPIIndicationMI* mi, const CMPIContext* ctx);
};

/* ---- Factory functions --------------------------------------------------------
 * Signatures of "<provider>_Create_<Kind>MI", which a module exports, and of
 * the generic "_Generic_Create_<Kind>MI" that takes the provider name. */

typedef CMPIInstanceMI* (*CMPIInstanceMIFactory)(const CMPIBroker* broker, const CMPIContext* ctx,
                                                 CMPIStatus* rc);
/* On failure a factory returns NULL and explains it in rc, so the caller must test the pointer
   before going through ft. */
typedef CMPIAssociationMI* (*CMPIAssociationMIFactory)(const CMPIBroker* broker,
                                                       const CMPIContext* ctx, CMPIStatus* rc);
typedef CMPIMethodMI* (*CMPIMethodMIFactory)(const CMPIBroker* broker, const CMPIContext* ctx,
                                             CMPIStatus* rc);
typedef CMPIPropertyMI* (*CMPIPropertyMIFactory)(const CMPIBroker* broker, const CMPIContext* ctx,
                                                 CMPIStatus* rc);
typedef CMPIIndicationMI* (*CMPIIndicationMIFactory)(const CMPIBroker* broker,
                                                     const CMPIContext* ctx, CMPIStatus* rc);

typedef CMPIInstanceMI* (*CMPIGenericInstanceMIFactory)(const CMPIBroker* broker,
                                                        const CMPIContext* ctx,
                                                        const char* provider, CMPIStatus* rc);
typedef CMPIMethodMI* (*CMPIGenericMethodMIFactory)(const CMPIBroker* broker,
                                                    const CMPIContext* ctx, const char* provider,
                                                    CMPIStatus* rc);
typedef CMPIIndicationMI* (*CMPIGenericIndicationMIFactory)(const CMPIBroker* broker,
                                                            const CMPIContext* ctx,
                                                            const char* provider,
                                                            CMPIStatus* rc);

#define CMPI_INSTANCE_MI_FACTORY_SUFFIX "_Create_InstanceMI"
#define CMPI_ASSOCIATION_MI_FACTORY_SUFFIX "_Create_AssociationMI"
#define CMPI_METHOD_MI_FACTORY_SUFFIX "_Create_MethodMI"
#define CMPI_PROPERTY_MI_FACTORY_SUFFIX "_Create_PropertyMI"
#define CMPI_INDICATION_MI_FACTORY_SUFFIX "_Create_IndicationMI"

#ifdef __cplusplus
}
#endif

#endif /* ZCMPI_MI_H */
