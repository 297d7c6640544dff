/*
 * The broker handle of CMPI 2.0 and its four function tables: up-calls into
 * the broker (BrokerFT), object factories and helpers (BrokerEncFT), operating
 * system services (BrokerExtFT) and memory management (BrokerMemFT). The
 * broker passes this handle to every factory function of a module; the order
 * of all entries is the binary interface.
 */
#ifndef ZCMPI_BROKER_H
#define ZCMPI_BROKER_H

#include "zcmpi/objects.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives a provider its way back into the broker: a call starts at CMPIBroker, picks one of the
   four tables and goes through a function pointer there. Most entries take the broker handle
   first, so that the broker can find its own state; the thread, mutex and condition entries of
   CMPIBrokerExtFT do without it. Entries that hand back an object or a CMPIData mostly report
   failure through the trailing rc, the others by a returned CMPIStatus or int. Objects from the
   factories in CMPIBrokerEncFT serve as arguments to the up-calls in CMPIBrokerFT, and
   CMPIBrokerMemFT can release them early. */
typedef struct _CMPIBrokerFT CMPIBrokerFT;
typedef struct _CMPIBrokerEncFT CMPIBrokerEncFT;
typedef struct _CMPIBrokerExtFT CMPIBrokerExtFT;
typedef struct _CMPIBrokerMemFT CMPIBrokerMemFT;

/* Operating-system types of the extension table on Linux (POSIX threads). */
#define CMPI_THREAD_CDECL
typedef void* CMPI_THREAD_RETURN;
typedef void* CMPI_THREAD_TYPE;
typedef void* CMPI_MUTEX_TYPE;
typedef void* CMPI_COND_TYPE;
/* createThreadKey writes the key through a pointer and the later calls take it by value, so the
   width must equal that of pthread_key_t; a different size would corrupt memory next to the
   caller's variable. */
typedef unsigned int CMPI_THREAD_KEY_TYPE; /* pthread_key_t */
/* Needed at file scope: without it, C would limit the struct named in the timedCondWait parameter
   list to that one prototype, and callers would pass an incompatible pointer type. */
struct timespec;

/* A call names the handle twice, as in mb->bft->getInstance(mb, ctx, op, properties, &rc): once to
   find the function and once as its first argument. */
struct _CMPIBroker {
  /* Belongs to the broker; a provider passes it along inside the handle and does not interpret it. */
  void* hdl;
  const CMPIBrokerFT* bft;
  const CMPIBrokerEncFT* eft;
  const CMPIBrokerExtFT* xft;
  const CMPIBrokerMemFT* mft;
};

/* Up-calls: the broker acting as a client on behalf of a provider. */
struct _CMPIBrokerFT {
  /* A bit mask of the features the broker supports, so test it with a bitwise and, not by
     comparing for equality. */
  unsigned int brokerCapabilities;
  unsigned int brokerVersion;
  const char* brokerName;
  /* Runs in the thread that owns ctx, before the new thread starts, and yields the context the new
     thread will use. There is no rc, so a failure can show only in the returned pointer. */
  CMPIContext* (*prepareAttachThread)(const CMPIBroker* mb, const CMPIContext* ctx);
  /* Called inside the new thread with the prepared context, before that thread makes other broker
     calls. */
  CMPIStatus (*attachThread)(const CMPIBroker* mb, const CMPIContext* ctx);
  /* The counterpart of attachThread, called by the same thread as its last broker call; the
     attached context is not to be used afterwards. */
  CMPIStatus (*detachThread)(const CMPIBroker* mb, const CMPIContext* ctx);
  CMPIStatus (*deliverIndication)(const CMPIBroker* mb, const CMPIContext* ctx, const char* ns,
                                  const CMPIInstance* ind);
  CMPIEnumeration* (*enumerateInstanceNames)(const CMPIBroker* mb, const CMPIContext* ctx,
                                             const CMPIObjectPath* op, CMPIStatus* rc);
  /* properties is an array of names ended by a NULL entry; a NULL array means no filtering. For
     example, {"Name", "Size", NULL} asks for two properties. */
  CMPIInstance* (*getInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                               const CMPIObjectPath* op, const char** properties, CMPIStatus* rc);
  /* The object path returned names the instance as created, so its keys may differ from those in
     op; use the result for later calls. */
  CMPIObjectPath* (*createInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                                    const CMPIObjectPath* op, const CMPIInstance* inst,
                                    CMPIStatus* rc);
  CMPIStatus (*modifyInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                               const CMPIObjectPath* op, const CMPIInstance* inst,
                               const char** properties);
  CMPIStatus (*deleteInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                               const CMPIObjectPath* op);
  CMPIEnumeration* (*execQuery)(const CMPIBroker* mb, const CMPIContext* ctx,
                                const CMPIObjectPath* op, const char* query, const char* lang,
                                CMPIStatus* rc);
  CMPIEnumeration* (*enumerateInstances)(const CMPIBroker* mb, const CMPIContext* ctx,
                                         const CMPIObjectPath* op, const char** properties,
                                         CMPIStatus* rc);
  /* The four strings narrow the result: assocClass and role test the association and the source's
     place in it, resultClass and resultRole the far end. NULL leaves out that test. */
  CMPIEnumeration* (*associators)(const CMPIBroker* mb, const CMPIContext* ctx,
                                  const CMPIObjectPath* op, const char* assocClass,
                                  const char* resultClass, const char* role,
                                  const char* resultRole, const char** properties,
                                  CMPIStatus* rc);
  CMPIEnumeration* (*associatorNames)(const CMPIBroker* mb, const CMPIContext* ctx,
                                      const CMPIObjectPath* op, const char* assocClass,
                                      const char* resultClass, const char* role,
                                      const char* resultRole, CMPIStatus* rc);
  /* Here the association instances themselves are the result, so resultClass filters the
     association class, unlike in associators, where it filters the far end. */
  CMPIEnumeration* (*references)(const CMPIBroker* mb, const CMPIContext* ctx,
                                 const CMPIObjectPath* op, const char* resultClass,
                                 const char* role, const char** properties, CMPIStatus* rc);
  CMPIEnumeration* (*referenceNames)(const CMPIBroker* mb, const CMPIContext* ctx,
                                     const CMPIObjectPath* op, const char* resultClass,
                                     const char* role, CMPIStatus* rc);
  CMPIData (*invokeMethod)(const CMPIBroker* mb, const CMPIContext* ctx,
                           const CMPIObjectPath* objPath, const char* method, const CMPIArgs* in,
                           CMPIArgs* out, CMPIStatus* rc);
  /* CMPIValue is a union without a tag, so type must name the member that was filled in; a
     mismatch makes the broker read the wrong member. */
  CMPIStatus (*setProperty)(const CMPIBroker* mb, const CMPIContext* ctx,
                            const CMPIObjectPath* op, const char* name, const CMPIValue* value,
                            const CMPIType type);
  CMPIData (*getProperty)(const CMPIBroker* mb, const CMPIContext* ctx, const CMPIObjectPath* op,
                          const char* name, CMPIStatus* rc);
};

/* Factories for the encapsulated types, and type helpers. */
struct _CMPIBrokerEncFT {
  /* Entries are reached by their offset, so check the version before using one near the end of a
     table: an older broker may supply a shorter table, and the read would run past it. */
  int ftVersion;
  CMPIInstance* (*newInstance)(const CMPIBroker* mb, const CMPIObjectPath* op, CMPIStatus* rc);
  CMPIObjectPath* (*newObjectPath)(const CMPIBroker* mb, const char* ns, const char* cn,
                                   CMPIStatus* rc);
  CMPIArgs* (*newArgs)(const CMPIBroker* mb, CMPIStatus* rc);
  CMPIString* (*newString)(const CMPIBroker* mb, const char* data, CMPIStatus* rc);
  CMPIArray* (*newArray)(const CMPIBroker* mb, CMPICount max, CMPIType type, CMPIStatus* rc);
  CMPIDateTime* (*newDateTime)(const CMPIBroker* mb, CMPIStatus* rc);
  /* binTime counts microseconds, and interval decides their meaning. 1500000 is 1.5 seconds after
     the start of 1970 in UTC when interval is false, and a duration of 1.5 seconds when it is
     true. */
  CMPIDateTime* (*newDateTimeFromBinary)(const CMPIBroker* mb, CMPIUint64 binTime,
                                         CMPIBoolean interval, CMPIStatus* rc);
  /* Expects the 25-character CIM form. 1.5 seconds after the start of 1970 is
     "19700101000001.500000+000"; the same length of time as an interval is
     "00000000000001.500000:000". */
  CMPIDateTime* (*newDateTimeFromChars)(const CMPIBroker* mb, const char* datetime,
                                        CMPIStatus* rc);
  CMPISelectExp* (*newSelectExp)(const CMPIBroker* mb, const char* query, const char* lang,
                                 CMPIArray** projection, CMPIStatus* rc);
  CMPIBoolean (*classPathIsA)(const CMPIBroker* mb, const CMPIObjectPath* op, const char* type,
                              CMPIStatus* rc);
  /* The void pointer turns off type checking: object must be a CMPI encapsulated object, not a
     plain C string or structure. */
  CMPIString* (*toString)(const CMPIBroker* mb, const void* object, CMPIStatus* rc);
  CMPIBoolean (*isOfType)(const CMPIBroker* mb, const void* object, const char* type,
                          CMPIStatus* rc);
  CMPIString* (*getType)(const CMPIBroker* mb, const void* object, CMPIStatus* rc);
  /* defMsg is the text used when msgId has no translation. The compiler cannot check the variable
     arguments, so count has to match the substitution values really passed. */
  CMPIString* (*getMessage)(const CMPIBroker* mb, const char* msgId, const char* defMsg,
                            CMPIStatus* rc, CMPICount count, ...);
  CMPIStatus (*logMessage)(const CMPIBroker* mb, int severity, const char* id, const char* text,
                           const CMPIString* string);
  CMPIStatus (*trace)(const CMPIBroker* mb, CMPILevel level, const char* component,
                      const char* text, const CMPIString* string);
  CMPIError* (*newCMPIError)(const CMPIBroker* mb, const char* owner, const char* msgID,
                             const char* msg, const CMPIErrorSeverity sev,
                             const CMPIErrorProbableCause pc, const CMPIrc cimStatusCode,
                             CMPIStatus* rc);
  CMPIStatus (*openMessageFile)(const CMPIBroker* mb, const char* msgFile,
                                CMPIMsgFileHandle* msgFileHandle);
  CMPIStatus (*closeMessageFile)(const CMPIBroker* mb, const CMPIMsgFileHandle msgFileHandle);
  CMPIString* (*getMessage2)(const CMPIBroker* mb, const char* msgId,
                             const CMPIMsgFileHandle msgFileHandle, const char* defMsg,
                             CMPIStatus* rc, CMPICount count, ...);
};

/* Threads, thread-local keys, mutexes and conditions provided by the broker. */
struct _CMPIBrokerExtFT {
  int ftVersion;
  char* (*resolveFileName)(const char* filename);
  /* Pass a nonzero detached only if nobody will call joinThread on the result, since a detached
     thread cannot be joined. */
  CMPI_THREAD_TYPE (*newThread)(CMPI_THREAD_RETURN(CMPI_THREAD_CDECL* start)(void*), void* parm,
                                int detached);
  int (*joinThread)(CMPI_THREAD_TYPE thread, CMPI_THREAD_RETURN* retval);
  int (*exitThread)(CMPI_THREAD_RETURN return_code);
  int (*cancelThread)(CMPI_THREAD_TYPE thread);
  int (*threadSleep)(CMPIUint32 msec);
  int (*threadOnce)(int* once, void (*init)(void));
  /* cleanup runs at thread exit on that thread's value if it is not NULL, which lets per-thread
     data be freed without a list of threads. */
  int (*createThreadKey)(CMPI_THREAD_KEY_TYPE* key, void (*cleanup)(void*));
  int (*destroyThreadKey)(CMPI_THREAD_KEY_TYPE key);
  void* (*getThreadSpecific)(CMPI_THREAD_KEY_TYPE key);
  int (*setThreadSpecific)(CMPI_THREAD_KEY_TYPE key, void* value);
  CMPI_MUTEX_TYPE (*newMutex)(int opt);
  void (*destroyMutex)(CMPI_MUTEX_TYPE mutex);
  void (*lockMutex)(CMPI_MUTEX_TYPE mutex);
  void (*unlockMutex)(CMPI_MUTEX_TYPE mutex);
  CMPI_COND_TYPE (*newCondition)(int opt);
  void (*destroyCondition)(CMPI_COND_TYPE cond);
  /* The caller must hold mutex; it is released during the wait and held again on return. Test the
     awaited condition in a loop, because a wakeup does not prove that it holds. */
  int (*condWait)(CMPI_COND_TYPE cond, CMPI_MUTEX_TYPE mutex);
  int (*timedCondWait)(CMPI_COND_TYPE cond, CMPI_MUTEX_TYPE mutex, struct timespec* wait);
  int (*signalCondition)(CMPI_COND_TYPE cond);
};

/* Memory of the request: objects made through the broker belong to it until
 * the request ends, unless released earlier. */
struct _CMPIBrokerMemFT {
  int ftVersion;
  /* Opens a scope: release with the returned mark frees what was made through the broker since
     then, which keeps a long loop from piling up objects until the request ends. */
  CMPIGcStat* (*mark)(const CMPIBroker* mb, CMPIStatus* rc);
  CMPIStatus (*release)(const CMPIBroker* mb, const CMPIGcStat* gc);
  /* Blocks from this group go back through cmpiFree, not the C library's free, because the broker
     keeps track of them. */
  void* (*cmpiMalloc)(const CMPIBroker* mb, size_t size);
  void* (*cmpiCalloc)(const CMPIBroker* mb, size_t nElems, size_t sizeElem);
  void* (*cmpiRealloc)(const CMPIBroker* mb, void* ptr, size_t size);
  char* (*cmpiStrDup)(const CMPIBroker* mb, const char* str);
  void (*cmpiFree)(const CMPIBroker* mb, void* ptr);
  void (*freeInstance)(const CMPIBroker* mb, CMPIInstance* inst);
  void (*freeObjectPath)(const CMPIBroker* mb, CMPIObjectPath* obj);
  void (*freeArgs)(const CMPIBroker* mb, CMPIArgs* args);
  void (*freeString)(const CMPIBroker* mb, CMPIString* str);
  void (*freeArray)(const CMPIBroker* mb, CMPIArray* array);
  void (*freeDateTime)(const CMPIBroker* mb, CMPIDateTime* date);
  void (*freeSelectExp)(const CMPIBroker* mb, CMPISelectExp* se);
};

#ifdef __cplusplus
}
#endif

#endif /* ZCMPI_BROKER_H */
