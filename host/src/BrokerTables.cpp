/*
 * Fills the broker function tables through which a provider reaches its host. Factories and string
 * helpers unwrap the handles they are given with the `from` functions of the object classes and
 * return new objects made with Ownership::Request, while log, trace and indication calls go
 * through mb->hdl to BrokerServices. Raw memory comes from the current Arena; mutexes, conditions
 * and resolved file names come from malloc and have to be freed one by one. Failures are reported
 * as a status, an rc or a null result. A thread that a provider starts has to pass through
 * prepareAttachThread, attachThread and detachThread, in that order.
 */
#include "BrokerTables.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Arena.h"
#include "ArgsObject.h"
#include "ArrayObject.h"
#include "ContextObject.h"
#include "DateTimeObject.h"
#include "ErrorObject.h"
#include "InstanceObject.h"
#include "Names.h"
#include "ObjectPathObject.h"
#include "ResultObject.h"
#include "StringObject.h"

namespace ZARN {
namespace Host {

// Stands above g_brokerFT, which copies this pointer while it is itself initialised; objects in
// one source file are initialised from top to bottom.
const char* const kBrokerName = "ZARN in-house broker";

namespace {

// The cast from void* gives a valid pointer only if hdl was stored as a BrokerServices*. Storing a
// pointer to a derived class with several bases directly could leave it at the wrong address, so
// convert to BrokerServices* before filling hdl. A null broker gives null, as does a null hdl, and
// the callers turn both into CMPI_RC_ERR_INVALID_HANDLE.
BrokerServices* servicesOf(const CMPIBroker* mb) {
  return mb != nullptr ? static_cast<BrokerServices*>(mb->hdl) : nullptr;
}

// The value that goes with an error rc in calls returning CMPIData by value, which have no null
// pointer to return. Both the type and the state say null, so a caller that looks only at the data
// still finds no value.
CMPIData nullData() { return CMPIData{CMPI_null, CMPI_nullValue, {}}; }

// ---- Up-calls: this broker has no repository and no other providers to
// call on a provider's behalf.

// A thread the provider starts itself (to deliver indications, say) asks
// for a context while it still works for a request, and attaches with it on
// the new thread: the context is the provider's until detachThread, and
// what the thread makes meanwhile lives in an arena of its own.
CMPIContext* prepareAttachThread(const CMPIBroker*, const CMPIContext* ctx) {
  // There is no status parameter here, so null is the one sign of failure, whether the handle was
  // not recognised or making the copy threw.
  try {
    const ContextObject* context = ContextObject::from(ctx);
    // A new context object is made from the entries, with Ownership::Caller instead of Request,
    // because the new thread may still use it after the request that asked for it has ended.
    return context != nullptr ? ContextObject::make(context->entries(), Ownership::Caller)
                              : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Runs on the new thread itself, since the arena is set up for the calling thread. The context
// serves only as proof of a proper handle here; its entries are not read.
CMPIStatus attachThread(const CMPIBroker*, const CMPIContext* ctx) {
  if (ContextObject::from(ctx) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
  return guardStatus([]() {
    Arena::attachThread();
    return okStatus();
  });
}

CMPIStatus detachThread(const CMPIBroker*, const CMPIContext* ctx) {
  if (ContextObject::from(ctx) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
  // The handle is checked before this step, so a call with a wrong context leaves the thread
  // attached. After it, objects and blocks the thread made in its own arena must no longer be
  // used.
  Arena::detachThread();
  // Ends the context that prepareAttachThread made, so the provider must not touch ctx afterwards.
  // The status of the release is the result of the whole call. The cast is needed because the
  // table passes ctx as const while release takes a mutable object.
  return ctx->ft->release(const_cast<CMPIContext*>(ctx));
}

// Namespace and indication are handed on unchecked, so an implementation of BrokerServices has to
// deal with null for either. It must also expect calls on threads that the provider started.
CMPIStatus deliverIndication(const CMPIBroker* mb, const CMPIContext*, const char* ns,
                             const CMPIInstance* ind) {
  BrokerServices* services = servicesOf(mb);
  if (services == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
  return guardStatus([&]() { return services->deliverIndication(ns, ind); });
}

// This function and the ones after it, down to getPropertyUp, fill their slots so that a provider
// gets CMPI_RC_ERR_NOT_SUPPORTED instead of jumping through a null pointer. Where the signature
// has an rc, the code goes there and the result is null or nullData; otherwise it is the returned
// status.
CMPIEnumeration* enumerateInstanceNamesUp(const CMPIBroker*, const CMPIContext*,
                                          const CMPIObjectPath*, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIInstance* getInstanceUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                            const char**, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIObjectPath* createInstanceUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                                 const CMPIInstance*, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIStatus modifyInstanceUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                            const CMPIInstance*, const char**) {
  return errorStatus(CMPI_RC_ERR_NOT_SUPPORTED);
}

CMPIStatus deleteInstanceUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*) {
  return errorStatus(CMPI_RC_ERR_NOT_SUPPORTED);
}

CMPIEnumeration* execQueryUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                             const char*, const char*, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIEnumeration* enumerateInstancesUp(const CMPIBroker*, const CMPIContext*,
                                      const CMPIObjectPath*, const char**, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIEnumeration* associatorsUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                               const char*, const char*, const char*, const char*, const char**,
                               CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIEnumeration* associatorNamesUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                                   const char*, const char*, const char*, const char*,
                                   CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIEnumeration* referencesUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                              const char*, const char*, const char**, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIEnumeration* referenceNamesUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                                  const char*, const char*, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

// The output arguments are left as they were, so the caller must look at rc before reading them.
CMPIData invokeMethodUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                        const char*, const CMPIArgs*, CMPIArgs*, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullData();
}

CMPIStatus setPropertyUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*,
                         const char*, const CMPIValue*, const CMPIType) {
  return errorStatus(CMPI_RC_ERR_NOT_SUPPORTED);
}

CMPIData getPropertyUp(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*,
                       CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullData();
}

// ---- Factories ---------------------------------------------------------------

CMPIInstance* newInstance(const CMPIBroker*, const CMPIObjectPath* op, CMPIStatus* rc) {
  return guarded<CMPIInstance*>(rc, nullptr, [&]() -> CMPIInstance* {
    const ObjectPathObject* path = ObjectPathObject::from(op);
    if (path == nullptr) {
      // A missing path and an unrecognised one get different codes: null is a bad parameter,
      // anything else that is not an object path of this broker is a bad handle.
      setRc(rc, op == nullptr ? CMPI_RC_ERR_INVALID_PARAMETER : CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    setRc(rc, CMPI_RC_OK);
    // The instance starts from the path alone. There is no class definition to supply default
    // properties, so the provider has to set what it wants to return.
    return InstanceObject::make(CimInstance(path->model()), Ownership::Request);
  });
}

CMPIObjectPath* newObjectPath(const CMPIBroker*, const char* ns, const char* cn, CMPIStatus* rc) {
  return guarded<CMPIObjectPath*>(rc, nullptr, [&]() -> CMPIObjectPath* {
    setRc(rc, CMPI_RC_OK);
    // Null names become empty strings, because building a std::string from a null pointer is
    // undefined. A path without namespace or class is therefore accepted here, not reported.
    return ObjectPathObject::make(CimObjectPath(ns != nullptr ? ns : "", cn != nullptr ? cn : ""),
                                  Ownership::Request);
  });
}

CMPIArgs* newArgs(const CMPIBroker*, CMPIStatus* rc) {
  return guarded<CMPIArgs*>(rc, nullptr, [&]() -> CMPIArgs* {
    setRc(rc, CMPI_RC_OK);
    return ArgsObject::make({}, Ownership::Request);
  });
}

CMPIString* newString(const CMPIBroker*, const char* data, CMPIStatus* rc) {
  return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
    setRc(rc, CMPI_RC_OK);
    // A null text still yields a string object, one whose characters are null, so the caller can
    // tell it from an empty string and from a failed call, which returns a null pointer.
    return data != nullptr ? StringObject::make(data, Ownership::Request)
                           : StringObject::makeNullChars(Ownership::Request);
  });
}

CMPIArray* newArray(const CMPIBroker*, CMPICount max, CMPIType type, CMPIStatus* rc) {
  return guarded<CMPIArray*>(rc, nullptr, [&]() -> CMPIArray* {
    setRc(rc, CMPI_RC_OK);
    return ArrayObject::make(max, type, Ownership::Request);
  });
}

CMPIDateTime* newDateTime(const CMPIBroker*, CMPIStatus* rc) {
  return guarded<CMPIDateTime*>(rc, nullptr, [&]() -> CMPIDateTime* {
    setRc(rc, CMPI_RC_OK);
    return DateTimeObject::make(CimDateTime::now(), Ownership::Request);
  });
}

// The interval flag decides how the same 64-bit number is read: nonzero makes it a duration, zero
// a point in time. The timestamp form takes a signed number, hence the cast.
CMPIDateTime* newDateTimeFromBinary(const CMPIBroker*, CMPIUint64 binTime, CMPIBoolean interval,
                                    CMPIStatus* rc) {
  return guarded<CMPIDateTime*>(rc, nullptr, [&]() -> CMPIDateTime* {
    setRc(rc, CMPI_RC_OK);
    const CimDateTime value = interval != 0
                                  ? CimDateTime::interval(binTime)
                                  : CimDateTime::timestamp(static_cast<std::int64_t>(binTime), 0);
    return DateTimeObject::make(value, Ownership::Request);
  });
}

CMPIDateTime* newDateTimeFromChars(const CMPIBroker*, const char* text, CMPIStatus* rc) {
  return guarded<CMPIDateTime*>(rc, nullptr, [&]() -> CMPIDateTime* {
    CimDateTime value;
    // The null test has to come first, since parse needs a text to read. A missing text and a
    // malformed one both give CMPI_RC_ERR_INVALID_PARAMETER, and no object is made.
    if (text == nullptr || !CimDateTime::parse(text, &value)) {
      setRc(rc, CMPI_RC_ERR_INVALID_PARAMETER);
      return nullptr;
    }
    setRc(rc, CMPI_RC_OK);
    return DateTimeObject::make(value, Ownership::Request);
  });
}

CMPISelectExp* newSelectExp(const CMPIBroker*, const char*, const char*, CMPIArray** projection,
                            CMPIStatus* rc) {
  // The projection is cleared even though the call fails, so a caller that looks at it without
  // checking rc does not follow an uninitialised pointer.
  if (projection != nullptr) *projection = nullptr;
  setRc(rc, CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED);
  return nullptr;
}

// Without a class repository a class is only known to be itself.
CMPIBoolean classPathIsA(const CMPIBroker*, const CMPIObjectPath* op, const char* type,
                         CMPIStatus* rc) {
  return guarded<CMPIBoolean>(rc, 0, [&]() -> CMPIBoolean {
    const ObjectPathObject* path = ObjectPathObject::from(op);
    if (path == nullptr || type == nullptr) {
      // Unlike in newInstance, a null path counts as an invalid handle here. If both arguments are
      // bad, the path decides the code.
      setRc(rc, path == nullptr ? CMPI_RC_ERR_INVALID_HANDLE : CMPI_RC_ERR_INVALID_PARAMETER);
      return 0;
    }
    setRc(rc, CMPI_RC_OK);
    // The comparison goes through sameName rather than strcmp, so class names are matched by the
    // rule for names. A superclass name gives 0 with CMPI_RC_OK, which means "not known to be",
    // not an error.
    return sameName(path->model().className().c_str(), type) ? 1 : 0;
  });
}

// The CMPI type name of an encapsulated object of this broker, or null.
const char* typeNameOf(const void* object) {
  if (object == nullptr) return nullptr;
  if (StringObject::from(static_cast<const CMPIString*>(object))) return "CMPIString";
  if (InstanceObject::from(static_cast<const CMPIInstance*>(object))) return "CMPIInstance";
  if (ObjectPathObject::from(static_cast<const CMPIObjectPath*>(object))) return "CMPIObjectPath";
  if (ArrayObject::from(static_cast<const CMPIArray*>(object))) return "CMPIArray";
  if (ArgsObject::from(static_cast<const CMPIArgs*>(object))) return "CMPIArgs";
  if (DateTimeObject::from(static_cast<const CMPIDateTime*>(object))) return "CMPIDateTime";
  if (ContextObject::from(static_cast<const CMPIContext*>(object))) return "CMPIContext";
  if (ResultObject::from(static_cast<const CMPIResult*>(object))) return "CMPIResult";
  if (ErrorObject::from(static_cast<const CMPIError*>(object))) return "CMPIError";
  return nullptr;
}

// Gives a readable text for the kinds that have one and the bare type name for the rest.
CMPIString* toString(const CMPIBroker*, const void* object, CMPIStatus* rc) {
  return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
    const char* type = typeNameOf(object);
    if (type == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    std::string text;
    if (const StringObject* s = StringObject::from(static_cast<const CMPIString*>(object))) {
      text = s->text();
    } else if (const ObjectPathObject* op =
                   ObjectPathObject::from(static_cast<const CMPIObjectPath*>(object))) {
      text = op->model().toString();
    } else if (const InstanceObject* inst =
                   InstanceObject::from(static_cast<const CMPIInstance*>(object))) {
      text = "instance of " + inst->model().path().toString();
    } else if (const DateTimeObject* dt =
                   DateTimeObject::from(static_cast<const CMPIDateTime*>(object))) {
      text = dt->value().toString();
    } else if (const ArrayObject* ar = ArrayObject::from(static_cast<const CMPIArray*>(object))) {
      text = ar->model().toString();
    } else {
      // Reached by kinds that typeNameOf knows but that have no text form above: an args object,
      // for example, gives "CMPIArgs". The same goes for contexts, results and errors.
      text = type;
    }
    setRc(rc, CMPI_RC_OK);
    return StringObject::make(text, Ownership::Request);
  });
}

// The type name must match exactly, including case: for a string object "CMPIString" gives 1 and
// "cmpistring" gives 0. An unrecognised object is reported before a null type name.
CMPIBoolean isOfType(const CMPIBroker*, const void* object, const char* type, CMPIStatus* rc) {
  const char* actual = typeNameOf(object);
  if (actual == nullptr || type == nullptr) {
    setRc(rc, actual == nullptr ? CMPI_RC_ERR_INVALID_HANDLE : CMPI_RC_ERR_INVALID_PARAMETER);
    return 0;
  }
  setRc(rc, CMPI_RC_OK);
  return std::strcmp(actual, type) == 0 ? 1 : 0;
}

CMPIString* getType(const CMPIBroker*, const void* object, CMPIStatus* rc) {
  return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
    const char* actual = typeNameOf(object);
    if (actual == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    setRc(rc, CMPI_RC_OK);
    return StringObject::make(actual, Ownership::Request);
  });
}

// Without message files every message is its default text, with "$0".."$9"
// replaced by the inserts, which follow as (CMPIType, value) pairs.
std::string formatMessage(const char* defMsg, CMPICount count, va_list args) {
  std::vector<std::string> inserts;
  // Stops at ten inserts because a placeholder has a single digit, so an eleventh could not be
  // named.
  for (CMPICount i = 0; i < count && i < 10; ++i) {
    // The type code is read as int because C promotes narrower integers passed through "...".
    const int type = va_arg(args, int);
    switch (type) {
      case CMPI_chars: {
        const char* s = va_arg(args, const char*);
        inserts.push_back(s != nullptr ? s : "");
        break;
      }
      case CMPI_string: {
        const CMPIString* s = va_arg(args, const CMPIString*);
        inserts.push_back(textOf(s));
        break;
      }
      // The narrow signed types share one case since they too arrive as int. Likewise, a real32
      // arrives as double and is read together with real64. Each va_arg has to consume exactly
      // what the caller passed, or the following inserts are misread.
      case CMPI_sint32:
      case CMPI_sint16:
      case CMPI_sint8:
        inserts.push_back(std::to_string(va_arg(args, int)));
        break;
      case CMPI_uint32:
      case CMPI_uint16:
      case CMPI_uint8:
      case CMPI_boolean:
        // A boolean appears as a number, so true reads "1", not "true".
        inserts.push_back(std::to_string(va_arg(args, unsigned int)));
        break;
      case CMPI_sint64:
        inserts.push_back(std::to_string(va_arg(args, long long)));
        break;
      case CMPI_uint64:
        inserts.push_back(std::to_string(va_arg(args, unsigned long long)));
        break;
      case CMPI_real32:
      case CMPI_real64:
        inserts.push_back(std::to_string(va_arg(args, double)));
        break;
      default:
        // An insert of a type that cannot be read ends the list: the rest
        // of the arguments can no longer be found safely.
        i = count;
        break;
    }
  }
  std::string out;
  // Copies the text and swaps in inserts in one pass. With the inserts "sda" and 3, "Disk $0 of
  // $1" becomes "Disk sda of 3"; with "sda" alone it becomes "Disk sda of $1", as a placeholder
  // without an insert stays as it is. "$10" is placeholder 1 followed by a "0". Inserted text is
  // not scanned again, so a "$1" inside an insert is kept. A "$" at the very end is harmless: p[1]
  // is then the terminator.
  for (const char* p = defMsg != nullptr ? defMsg : ""; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] >= '0' && p[1] <= '9' &&
        static_cast<std::size_t>(p[1] - '0') < inserts.size()) {
      out += inserts[static_cast<std::size_t>(p[1] - '0')];
      // Skips the digit; the loop's own step then moves past it.
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

CMPIString* getMessage(const CMPIBroker*, const char*, const char* defMsg, CMPIStatus* rc,
                       CMPICount count, ...) {
  va_list args;
  // va_start has to be called in the variadic function itself, not in the lambda, which has no
  // variable arguments of its own. The lambda uses the list by reference, and it stays open until
  // the message is built.
  va_start(args, count);
  CMPIString* result = guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
    setRc(rc, CMPI_RC_OK);
    return StringObject::make(formatMessage(defMsg, count, args), Ownership::Request);
  });
  va_end(args);
  return result;
}

CMPIStatus logMessage(const CMPIBroker* mb, int severity, const char* id, const char* text,
                      const CMPIString* string) {
  return guardStatus([&] {
    BrokerServices* services = servicesOf(mb);
    if (services == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    // A plain text wins over the string object, which is read only when text is null. A null id
    // becomes an empty one because the service takes std::string references. trace follows the
    // same rules.
    services->log(severity, id != nullptr ? id : "", text != nullptr ? text : textOf(string));
    return okStatus();
  });
}

CMPIStatus trace(const CMPIBroker* mb, CMPILevel level, const char* component, const char* text,
                 const CMPIString* string) {
  return guardStatus([&] {
    BrokerServices* services = servicesOf(mb);
    if (services == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    services->trace(level, component != nullptr ? component : "",
                    text != nullptr ? text : textOf(string));
    return okStatus();
  });
}

CMPIError* newCMPIError(const CMPIBroker*, const char* owner, const char* msgID, const char* msg,
                        const CMPIErrorSeverity sev, const CMPIErrorProbableCause pc,
                        const CMPIrc cimStatusCode, CMPIStatus* rc) {
  return guarded<CMPIError*>(rc, nullptr, [&]() -> CMPIError* {
    // Null texts are stored as empty strings, so whoever reads the error later cannot tell a
    // missing owner, id or message from an empty one.
    CimError error;
    error.owningEntity = owner != nullptr ? owner : "";
    error.messageId = msgID != nullptr ? msgID : "";
    error.message = msg != nullptr ? msg : "";
    error.severity = sev;
    error.probableCause = pc;
    error.statusCode = cimStatusCode;
    setRc(rc, CMPI_RC_OK);
    return ErrorObject::make(error, Ownership::Request);
  });
}

// Reports success with a null handle, so a provider that insists on opening its message file can
// go on. getMessage2 ignores the handle and works from the default text.
CMPIStatus openMessageFile(const CMPIBroker*, const char*, CMPIMsgFileHandle* handle) {
  if (handle != nullptr) *handle = nullptr;
  return okStatus();
}

CMPIStatus closeMessageFile(const CMPIBroker*, const CMPIMsgFileHandle) { return okStatus(); }

// Differs from getMessage only in the extra handle parameter; both share formatMessage, so
// placeholders behave the same.
CMPIString* getMessage2(const CMPIBroker*, const char*, const CMPIMsgFileHandle,
                        const char* defMsg, CMPIStatus* rc, CMPICount count, ...) {
  va_list args;
  va_start(args, count);
  CMPIString* result = guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
    setRc(rc, CMPI_RC_OK);
    return StringObject::make(formatMessage(defMsg, count, args), Ownership::Request);
  });
  va_end(args);
  return result;
}

// ---- Operating-system services (POSIX threads) -----------------------------

char* resolveFileName(const char* filename) {
  if (filename == nullptr) return nullptr;
  // sizeof counts the terminator of "lib.so", which makes 7. For "disk" that gives 4 + 7 = 11
  // bytes, enough for the 10 characters of "libdisk.so" and the final zero. The block comes from
  // malloc, not from the arena, so it outlives the request and is freed with free.
  const std::size_t n = std::strlen(filename) + sizeof("lib.so");
  char* name = static_cast<char*>(std::malloc(n));
  if (name != nullptr) std::snprintf(name, n, "lib%s.so", filename);
  return name;
}

// The thread starts without an arena from here: before it uses broker services, start has to call
// attachThread with a context prepared beforehand. A detached thread must not be joined.
CMPI_THREAD_TYPE newThread(CMPI_THREAD_RETURN (*start)(void*), void* parm, int detached) {
  pthread_t thread;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (detached != 0) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  const int rc = pthread_create(&thread, &attr, start, parm);
  pthread_attr_destroy(&attr);
  // The thread id travels inside the pointer-sized handle and is cast back in joinThread and
  // cancelThread. After a failed create the id was not set, so null is returned instead and the
  // error number is dropped.
  return rc == 0 ? reinterpret_cast<CMPI_THREAD_TYPE>(thread) : nullptr;
}

int joinThread(CMPI_THREAD_TYPE thread, CMPI_THREAD_RETURN* retval) {
  return pthread_join(reinterpret_cast<pthread_t>(thread), retval);
}

// No return statement is needed, since pthread_exit does not come back to the caller.
int exitThread(CMPI_THREAD_RETURN returnCode) { pthread_exit(returnCode); }

int cancelThread(CMPI_THREAD_TYPE thread) {
  return pthread_cancel(reinterpret_cast<pthread_t>(thread));
}

int threadSleep(CMPIUint32 msec) {
  struct timespec ts;
  ts.tv_sec = msec / 1000;
  // tv_nsec has to stay below one billion, so whole seconds are split off first: 2500 ms becomes 2
  // s and 500000000 ns.
  ts.tv_nsec = static_cast<long>(msec % 1000) * 1000000L;
  // When a signal interrupts the sleep, nanosleep writes the remaining time back into ts, so the
  // next round sleeps only for the rest and not for the full time again.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  return 0;
}

// threadOnce reinterprets the caller's int in place, so a platform where pthread_once_t has
// another size must fail to build rather than overwrite neighbouring memory. The caller's int has
// to start out as PTHREAD_ONCE_INIT.
static_assert(sizeof(pthread_once_t) == sizeof(int), "threadOnce keeps pthread_once_t in an int");

int threadOnce(int* once, void (*init)(void)) {
  return pthread_once(reinterpret_cast<pthread_once_t*>(once), init);
}

// The same guard for keys: createThreadKey lets pthread_key_create write straight into the
// caller's variable.
static_assert(sizeof(pthread_key_t) == sizeof(CMPI_THREAD_KEY_TYPE), "thread key width");

int createThreadKey(CMPI_THREAD_KEY_TYPE* key, void (*cleanup)(void*)) {
  return pthread_key_create(reinterpret_cast<pthread_key_t*>(key), cleanup);
}

// Deleting a key does not run the cleanup function for values that threads still hold; those have
// to be freed by the provider.
int destroyThreadKey(CMPI_THREAD_KEY_TYPE key) { return pthread_key_delete(key); }

void* getThreadSpecific(CMPI_THREAD_KEY_TYPE key) { return pthread_getspecific(key); }

int setThreadSpecific(CMPI_THREAD_KEY_TYPE key, void* value) {
  return pthread_setspecific(key, value);
}

// The memory comes from malloc because a mutex usually guards state that lives longer than one
// request, while arena blocks belong to the request. The option argument is ignored. The mutex has
// default attributes, so a thread must not lock it again while holding it.
CMPI_MUTEX_TYPE newMutex(int) {
  pthread_mutex_t* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
  if (mutex != nullptr) pthread_mutex_init(mutex, nullptr);
  return mutex;
}

// Null is accepted, so a failed newMutex needs no special case in cleanup code. The mutex must be
// unlocked and no longer in use by another thread.
void destroyMutex(CMPI_MUTEX_TYPE mutex) {
  if (mutex == nullptr) return;
  pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
  std::free(mutex);
}

void lockMutex(CMPI_MUTEX_TYPE mutex) { pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex)); }

void unlockMutex(CMPI_MUTEX_TYPE mutex) {
  pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}

CMPI_COND_TYPE newCondition(int) {
  pthread_cond_t* cond = static_cast<pthread_cond_t*>(std::malloc(sizeof(pthread_cond_t)));
  if (cond != nullptr) pthread_cond_init(cond, nullptr);
  return cond;
}

void destroyCondition(CMPI_COND_TYPE cond) {
  if (cond == nullptr) return;
  pthread_cond_destroy(static_cast<pthread_cond_t*>(cond));
  std::free(cond);
}

// The calling thread has to hold the mutex; it is released during the wait and held again on
// return. A wait can end without a signal, so callers should test their condition in a loop.
int condWait(CMPI_COND_TYPE cond, CMPI_MUTEX_TYPE mutex) {
  return pthread_cond_wait(static_cast<pthread_cond_t*>(cond),
                           static_cast<pthread_mutex_t*>(mutex));
}

// The time is an absolute one on the realtime clock, as the condition was made with default
// attributes, not a length of time from now. When it passes, the result is ETIMEDOUT, and the
// mutex is held again.
int timedCondWait(CMPI_COND_TYPE cond, CMPI_MUTEX_TYPE mutex, struct timespec* wait) {
  return pthread_cond_timedwait(static_cast<pthread_cond_t*>(cond),
                                static_cast<pthread_mutex_t*>(mutex), wait);
}

int signalCondition(CMPI_COND_TYPE cond) {
  return pthread_cond_signal(static_cast<pthread_cond_t*>(cond));
}

// ---- Memory -------------------------------------------------------------------

CMPIGcStat* mark(const CMPIBroker*, CMPIStatus* rc) {
  setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
  return nullptr;
}

CMPIStatus releaseMark(const CMPIBroker*, const CMPIGcStat*) {
  return errorStatus(CMPI_RC_ERR_NOT_SUPPORTED);
}

void* cmpiMalloc(const CMPIBroker*, size_t size) {
  try {
    // An exception must not travel through the C function table into the provider, so a failed
    // allocation becomes null, as with malloc.
    return Arena::current().allocate(size, false);
  } catch (...) {
    return nullptr;
  }
}

void* cmpiCalloc(const CMPIBroker*, size_t count, size_t size) {
  // Refuses a product that would wrap around. With 64-bit sizes, 2^60 elements of 16 bytes come to
  // 2^64, which wraps to 0 and would yield a tiny block for a huge request; the limit here is 2^60
  // - 1. The test for zero comes first because it guards the division.
  if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
  try {
    return Arena::current().allocate(count * size, true);
  } catch (...) {
    return nullptr;
  }
}

void* cmpiRealloc(const CMPIBroker* mb, void* block, size_t size) {
  // Follows realloc: without an old block this is a plain allocation.
  if (block == nullptr) return cmpiMalloc(mb, size);
  try {
    return Arena::current().reallocate(block, size);
  } catch (...) {
    return nullptr;
  }
}

char* cmpiStrDup(const CMPIBroker* mb, const char* text) {
  if (text == nullptr) return nullptr;
  // The extra byte is for the terminator, which memcpy copies along: "abc" takes 4 bytes. The copy
  // lives in the arena, so it must not be kept beyond the request or passed to free.
  const std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(cmpiMalloc(mb, n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

// A block not made in the current request is left alone: freeing memory the
// broker does not know would corrupt the heap.
void cmpiFree(const CMPIBroker*, void* block) {
  if (block != nullptr) Arena::current().freeBlock(block);
}

// Releases through the object's own function table, so one template serves the typed slots of
// g_brokerMemFT. An object without a table is skipped, as there is no release function to call.
template <class T>
void freeObject(const CMPIBroker*, T* object) {
  if (object != nullptr && object->ft != nullptr) object->ft->release(object);
}

}  // namespace

// The entries are matched to the slots by position alone. attachThread and detachThread have the
// same signature, so swapping them would still compile and fail only at run time. The tables are
// visible outside this source file because the header declares them extern; a const object at
// namespace scope would otherwise be local.
const CMPIBrokerFT g_brokerFT = {
    CMPI_MB_Class_0,
    CMPIVersion200,
    kBrokerName,
    prepareAttachThread,
    attachThread,
    detachThread,
    deliverIndication,
    enumerateInstanceNamesUp,
    getInstanceUp,
    createInstanceUp,
    modifyInstanceUp,
    deleteInstanceUp,
    execQueryUp,
    enumerateInstancesUp,
    associatorsUp,
    associatorNamesUp,
    referencesUp,
    referenceNamesUp,
    invokeMethodUp,
    setPropertyUp,
    getPropertyUp,
};

const CMPIBrokerEncFT g_brokerEncFT = {
    CMPICurrentVersion,
    newInstance,
    newObjectPath,
    newArgs,
    newString,
    newArray,
    newDateTime,
    newDateTimeFromBinary,
    newDateTimeFromChars,
    newSelectExp,
    classPathIsA,
    toString,
    isOfType,
    getType,
    getMessage,
    logMessage,
    trace,
    newCMPIError,
    openMessageFile,
    closeMessageFile,
    getMessage2,
};

// Position matters here too: destroyMutex, lockMutex and unlockMutex share one signature, so the
// compiler would not notice a wrong order.
const CMPIBrokerExtFT g_brokerExtFT = {
    CMPICurrentVersion,
    resolveFileName,
    newThread,
    joinThread,
    exitThread,
    cancelThread,
    threadSleep,
    threadOnce,
    createThreadKey,
    destroyThreadKey,
    getThreadSpecific,
    setThreadSpecific,
    newMutex,
    destroyMutex,
    lockMutex,
    unlockMutex,
    newCondition,
    destroyCondition,
    condWait,
    timedCondWait,
    signalCondition,
};

// Each freeObject slot is instantiated for the type it takes. The one for CMPISelectExp keeps its
// slot filled although newSelectExp makes no such object.
const CMPIBrokerMemFT g_brokerMemFT = {
    CMPICurrentVersion,
    mark,
    releaseMark,
    cmpiMalloc,
    cmpiCalloc,
    cmpiRealloc,
    cmpiStrDup,
    cmpiFree,
    freeObject<CMPIInstance>,
    freeObject<CMPIObjectPath>,
    freeObject<CMPIArgs>,
    freeObject<CMPIString>,
    freeObject<CMPIArray>,
    freeObject<CMPIDateTime>,
    freeObject<CMPISelectExp>,
};

}  // namespace Host
}  // namespace ZARN
