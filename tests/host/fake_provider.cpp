// A tiny provider module for the broker tests, written against the CMPI
// declarations only. Providers in it:
//   Fake_Provider     instance and method MI of class Fake_Thing; cleanup agrees
//   Sticky_Provider   the same MIs; cleanup answers CMPI_RC_DO_NOT_UNLOAD
//   Forever_Provider  the same MIs; cleanup answers CMPI_RC_NEVER_UNLOAD
//   Broken_Provider   its instance factory fails with a message
//   Fake_Provider's indication MI records what the broker asks of it and, on
//   fake_indication_deliver(), delivers from a thread of its own that
//   attached itself to the broker with the context enableIndications gave.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "zcmpi/cmpi.h"

namespace {

// Each factory stores the broker here before it returns, and the MI functions reach the broker
// only through this pointer. All providers of the module share it, so the factory called last
// decides which broker is used.
const CMPIBroker* g_broker = nullptr;
// Counts the cleanup calls of instance and method MIs of all providers together. A provider whose
// two MIs are both cleaned up adds 2.
std::atomic<int> g_cleanups{0};
// Stays -1 until the first cleanup, so a test can tell "no cleanup yet" from a cleanup with
// terminating 0.
std::atomic<int> g_lastTerminating{-1};

// Without a message the broker is not touched, so a plain code works at any time. With one,
// g_broker must be set already, because the broker creates the string.
CMPIStatus status(CMPIrc rc, const char* msg = nullptr) {
  CMPIStatus st{rc, nullptr};
  if (msg != nullptr) st.msg = g_broker->eft->newString(g_broker, msg, nullptr);
  return st;
}

// A null string and a string without characters both give "", so callers can pass results straight
// in. A caller that must tell these cases apart has to look at the pointers itself, as WhoAmI
// does.
std::string text(const CMPIString* s) {
  if (s == nullptr) return "";
  const char* p = s->ft->getCharPtr(s, nullptr);
  return p != nullptr ? p : "";
}

CMPIStatus setString(const CMPIInstance* inst, const char* name, const std::string& value) {
  // With CMPI_chars the value pointer is the character pointer itself and not the address of a
  // CMPIValue, hence the cast of c_str().
  return inst->ft->setProperty(inst, name, reinterpret_cast<const CMPIValue*>(value.c_str()),
                               CMPI_chars);
}

// Instance of Fake_Thing with one property of every kind the tests read.
CMPIInstance* makeThing(const CMPIObjectPath* classPath, const char* id, const CMPIContext* ctx) {
  // The namespace comes from the path of the request, so the thing appears to live wherever it was
  // asked for. The class name is fixed, whatever class the path names.
  CMPIString* ns = classPath->ft->getNameSpace(classPath, nullptr);
  CMPIObjectPath* op =
      g_broker->eft->newObjectPath(g_broker, text(ns).c_str(), "Fake_Thing", nullptr);
  CMPIValue v;
  // The key goes into the path before the instance is made from it. The same Id is set again below
  // as an ordinary property.
  op->ft->addKey(op, "Id", reinterpret_cast<const CMPIValue*>(id), CMPI_chars);
  CMPIInstance* inst = g_broker->eft->newInstance(g_broker, op, nullptr);
  setString(inst, "Id", id);
  // One union serves all the following properties. Each assignment overwrites the previous value,
  // so this relies on setProperty having read it before it returns.
  v.uint32 = 42;
  inst->ft->setProperty(inst, "Count", &v, CMPI_uint32);
  v.sint8 = -5;
  inst->ft->setProperty(inst, "Offset", &v, CMPI_sint8);
  v.boolean = 1;
  inst->ft->setProperty(inst, "Enabled", &v, CMPI_boolean);
  // A null value pointer together with a type sets a property that has a type but no value.
  inst->ft->setProperty(inst, "Missing", nullptr, CMPI_string);
  // The colon before the last three digits marks an interval: eight digits of days, then hours,
  // minutes and seconds. Here that is 0 days, 00:05:00, which is five minutes.
  v.dateTime = g_broker->eft->newDateTimeFromChars(g_broker, "00000000000500.000000:000", nullptr);
  inst->ft->setProperty(inst, "Timeout", &v, CMPI_dateTime);
  // Three elements are allocated but only 0 and 2 are set, to 2 and 7. Element 1 is left as
  // newArray made it, so readers meet a gap in the middle.
  CMPIArray* codes = g_broker->eft->newArray(g_broker, 3, CMPI_uint16, nullptr);
  v.uint16 = 2;
  codes->ft->setElementAt(codes, 0, &v, CMPI_uint16);
  v.uint16 = 7;
  codes->ft->setElementAt(codes, 2, &v, CMPI_uint16);
  v.array = codes;
  inst->ft->setProperty(inst, "Codes", &v, CMPI_uint16A);
  // The reference points to the instance's own path, key included.
  v.ref = op;
  inst->ft->setProperty(inst, "Self", &v, CMPI_ref);
  // No status is asked for here. The checks of type and pointer decide whether there is a
  // principal, and without one the property is not set at all.
  CMPIData principal = ctx->ft->getEntry(ctx, CMPIPrincipal, nullptr);
  if (principal.type == CMPI_string && principal.value.string != nullptr) {
    setString(inst, "Principal", text(principal.value.string));
  }
  return inst;
}

// An absent key, a key that is not a string and an empty Id all give "". deleteInstance relies on
// this to refuse a path without a usable Id.
std::string keyOf(const CMPIObjectPath* op) {
  CMPIStatus rc;
  CMPIData id = op->ft->getKey(op, "Id", &rc);
  return rc.rc == CMPI_RC_OK && id.type == CMPI_string ? text(id.value.string) : "";
}

// ---- Instance MI -----------------------------------------------------------

CMPIrc g_cleanupAnswer[4] = {CMPI_RC_OK, CMPI_RC_DO_NOT_UNLOAD, CMPI_RC_NEVER_UNLOAD, CMPI_RC_OK};

// Serves both kinds of MI, since each has an hdl. That field holds a small integer and not an
// address: 0 answers CMPI_RC_OK, 1 CMPI_RC_DO_NOT_UNLOAD and 2 CMPI_RC_NEVER_UNLOAD.
template <class MI>
CMPIStatus cleanup(MI* mi, const CMPIContext*, CMPIBoolean terminating) {
  ++g_cleanups;
  g_lastTerminating = terminating;
  return CMPIStatus{g_cleanupAnswer[reinterpret_cast<std::size_t>(mi->hdl)], nullptr};
}

// Yields the paths of "a" and "b" in the requested namespace, the same two Ids that
// enumerateInstances returns.
CMPIStatus enumerateInstanceNames(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                                  const CMPIObjectPath* op) {
  for (const char* id : {"a", "b"}) {
    CMPIObjectPath* path = g_broker->eft->newObjectPath(
        g_broker, text(op->ft->getNameSpace(op, nullptr)).c_str(), "Fake_Thing", nullptr);
    path->ft->addKey(path, "Id", reinterpret_cast<const CMPIValue*>(id), CMPI_chars);
    rslt->ft->returnObjectPath(rslt, path);
    // Released at once: the broker must have copied what it was given.
    path->ft->release(path);
  }
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus enumerateInstances(CMPIInstanceMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const char** properties) {
  for (const char* id : {"a", "b"}) {
    CMPIInstance* inst = makeThing(op, id, ctx);
    // Records the property list as the provider received it: {"Id", "Count"} becomes "Id;Count;".
    // A null list leaves AskedFor unset, while an empty list sets it to "", so the two can be told
    // apart. The list does not filter the properties returned.
    if (properties != nullptr) {
      std::string list;
      for (const char** p = properties; *p != nullptr; ++p) list += std::string(*p) + ";";
      setString(inst, "AskedFor", list);
    }
    rslt->ft->returnInstance(rslt, inst);
  }
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

// Ids "in-N", "fail-N" and "bad-N" concern the provider whose MI has index
// N only: it finds the first, fails on the second and calls the keys of the
// third invalid; the others find none of them.
CMPIStatus getInstance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                       const CMPIObjectPath* op, const char**) {
  // Apart from the special Ids handled below, any Id is found, even an empty one, because the
  // instance is made on demand.
  const std::string id = keyOf(op);
  if (id == "missing") return status(CMPI_RC_ERR_NOT_FOUND, "no such thing");
  const std::string mine = std::to_string(reinterpret_cast<std::size_t>(mi->hdl));
  // rfind with position 0 is a prefix test. For "in-1" the provider with index 0 compares against
  // "in-0" and answers not found, while the one with index 1 goes on to build the instance.
  if (id.rfind("in-", 0) == 0 && id != "in-" + mine) return status(CMPI_RC_ERR_NOT_FOUND, "not mine");
  if (id.rfind("fail-", 0) == 0 || id.rfind("bad-", 0) == 0) {
    if (id == "fail-" + mine) return status(CMPI_RC_ERR_FAILED, "lookup failed");
    if (id == "bad-" + mine) return status(CMPI_RC_ERR_INVALID_PARAMETER, "keys do not fit");
    return status(CMPI_RC_ERR_NOT_FOUND, "not mine");
  }
  CMPIInstance* inst = makeThing(op, id.c_str(), ctx);
  // makeThing always uses Fake_Thing, so this property is what shows the class name that the
  // broker put into the path.
  setString(inst, "AskedClass", text(op->ft->getClassName(op, nullptr)));
  setString(inst, "AskedBy", mine);
  rslt->ft->returnInstance(rslt, inst);
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus createInstance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                          const CMPIObjectPath*, const CMPIInstance* inst) {
  CMPIStatus rc;
  // Creation is refused only when Fail is present, boolean and true. If it is absent or has
  // another type, the call succeeds.
  CMPIData fail = inst->ft->getProperty(inst, "Fail", &rc);
  if (rc.rc == CMPI_RC_OK && fail.type == CMPI_boolean && fail.value.boolean) {
    CMPIError* err = g_broker->eft->newCMPIError(g_broker, "Fake", "FAKE0001", "refused on purpose",
                                                 ErrorSevHigh, ErrorProbCauseOther,
                                                 CMPI_RC_ERR_FAILED, nullptr);
    // The failure is reported twice, as an error object in the result and as the returned status
    // with its own message. returnDone is not called on this way out.
    rslt->ft->returnError(rslt, err);
    return status(CMPI_RC_ERR_FAILED, "create refused");
  }
  // Nothing is stored: the answer is the path taken from the instance that was passed in.
  rslt->ft->returnObjectPath(rslt, inst->ft->getObjectPath(inst, nullptr));
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus modifyInstance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*,
                          const CMPIObjectPath*, const CMPIInstance*, const char**) {
  return status(CMPI_RC_ERR_NOT_SUPPORTED, "modify is not supported");
}

CMPIStatus deleteInstance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                          const CMPIObjectPath* op) {
  // Any non-empty Id is accepted and nothing is removed, so later enumerations still return "a"
  // and "b".
  if (keyOf(op).empty()) return status(CMPI_RC_ERR_INVALID_PARAMETER, "no Id key");
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus execQuery(CMPIInstanceMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                     const CMPIObjectPath* op, const char* query, const char* lang) {
  // The comparison is exact, so "wql" is refused too. This status carries no message.
  if (std::strcmp(lang, "WQL") != 0) return status(CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED);
  CMPIInstance* inst = makeThing(op, "q", ctx);
  // The query is not evaluated. Its text comes back as a property of the single instance "q".
  setString(inst, "Query", query);
  rslt->ft->returnInstance(rslt, inst);
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

// The initialisers are positional and must keep the order in which CMPIInstanceMIFT declares its
// members.
const CMPIInstanceMIFT kInstanceFT = {
    CMPICurrentVersion, CMPICurrentVersion, "FakeInstance", cleanup<CMPIInstanceMI>,
    enumerateInstanceNames, enumerateInstances, getInstance, createInstance, modifyInstance,
    deleteInstance, execQuery,
};

// ---- Method MI -------------------------------------------------------------

CMPIStatus invokeMethod(CMPIMethodMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                        const CMPIObjectPath* op, const char* method, const CMPIArgs* in,
                        CMPIArgs* out) {
  // The name is compared by content and case. One that matches no branch ends at the last return,
  // with the name itself as the message.
  const std::string name = method;
  CMPIValue v;
  if (name == "Echo") {
    // Every in-argument comes back as an out-argument of the same name.
    const CMPICount n = in->ft->getArgCount(in, nullptr);
    for (CMPICount i = 0; i < n; ++i) {
      CMPIString* argName = nullptr;
      // For an argument flagged as null the value is not read. A null pointer with the original
      // type is passed on, so it comes back as a typed null.
      CMPIData d = in->ft->getArgAt(in, i, &argName, nullptr);
      out->ft->addArg(out, text(argName).c_str(),
                      (d.state & CMPI_nullValue) != 0 ? nullptr : &d.value, d.type);
    }
    // The return value is the number of arguments echoed.
    v.uint32 = n;
    rslt->ft->returnData(rslt, &v, CMPI_uint32);
    rslt->ft->returnDone(rslt);
    return status(CMPI_RC_OK);
  }
  if (name == "WhoAmI") {
    CMPIStatus rc;
    CMPIData d = ctx->ft->getEntry(ctx, CMPIPrincipal, &rc);
    std::string state;
    // The order of these tests matters: the status tells an absent entry from one with an
    // unexpected type, and only a non-null string may be asked for its characters. The "nochars"
    // case has to come before text(), which would turn it into a plain "user:".
    if (rc.rc == CMPI_RC_ERR_NO_SUCH_PROPERTY) {
      state = "missing";
    } else if (d.type != CMPI_string || d.value.string == nullptr) {
      state = "odd";
    } else if (d.value.string->ft->getCharPtr(d.value.string, nullptr) == nullptr) {
      state = "nochars";
    } else {
      state = "user:" + text(d.value.string);
    }
    CMPIString* s = g_broker->eft->newString(g_broker, state.c_str(), nullptr);
    v.string = s;
    rslt->ft->returnData(rslt, &v, CMPI_string);
    // The names of all entries, to show what the broker adds.
    const CMPICount n = ctx->ft->getEntryCount(ctx, nullptr);
    CMPIArray* names = g_broker->eft->newArray(g_broker, n, CMPI_string, nullptr);
    for (CMPICount i = 0; i < n; ++i) {
      CMPIString* entryName = nullptr;
      ctx->ft->getEntryAt(ctx, i, &entryName, nullptr);
      v.string = entryName;
      names->ft->setElementAt(names, i, &v, CMPI_string);
    }
    v.array = names;
    out->ft->addArg(out, "Entries", &v, CMPI_stringA);
    rslt->ft->returnDone(rslt);
    return status(CMPI_RC_OK);
  }
  // Answers through out-arguments alone, without returnData.
  if (name == "WhereAmI") {
    v.uint32 = op->ft->getKeyCount(op, nullptr);
    out->ft->addArg(out, "Keys", &v, CMPI_uint32);
    v.string = op->ft->getClassName(op, nullptr);
    out->ft->addArg(out, "Class", &v, CMPI_string);
    v.string = op->ft->toString(op, nullptr);
    out->ft->addArg(out, "Path", &v, CMPI_string);
    rslt->ft->returnDone(rslt);
    return status(CMPI_RC_OK);
  }
  if (name == "DateTimes") {
    // Text -> datetime object -> binary and text again; binary -> text.
    CMPIStatus rc;
    // The two conversions are independent: a call may pass Text, Micros or both. An absent
    // argument gives a status other than CMPI_RC_OK and skips its half.
    CMPIData textArg = in->ft->getArg(in, "Text", &rc);
    if (rc.rc == CMPI_RC_OK) {
      CMPIDateTime* dt = g_broker->eft->newDateTimeFromChars(
          g_broker, text(textArg.value.string).c_str(), &rc);
      // The broker's own code is passed on, with a message added here.
      if (dt == nullptr) return status(rc.rc, "bad datetime text");
      v.uint64 = dt->ft->getBinaryFormat(dt, nullptr);
      out->ft->addArg(out, "Binary", &v, CMPI_uint64);
      v.boolean = dt->ft->isInterval(dt, nullptr);
      out->ft->addArg(out, "IsInterval", &v, CMPI_boolean);
      v.dateTime = dt;
      out->ft->addArg(out, "Parsed", &v, CMPI_dateTime);
    }
    CMPIData micros = in->ft->getArg(in, "Micros", &rc);
    if (rc.rc == CMPI_RC_OK) {
      CMPIData interval = in->ft->getArg(in, "Interval", nullptr);
      CMPIDateTime* dt = g_broker->eft->newDateTimeFromBinary(g_broker, micros.value.uint64,
                                                              interval.value.boolean, nullptr);
      v.string = dt->ft->getStringFormat(dt, nullptr);
      out->ft->addArg(out, "Text", &v, CMPI_string);
    }
    rslt->ft->returnDone(rslt);
    return status(CMPI_RC_OK);
  }
  if (name == "Fail") return status(CMPI_RC_ERR_ACCESS_DENIED, "denied");
  return status(CMPI_RC_ERR_METHOD_NOT_FOUND, method);
}

const CMPIMethodMIFT kMethodFT = {
    CMPICurrentVersion, CMPICurrentVersion, "FakeMethod", cleanup<CMPIMethodMI>, invokeMethod,
};

// ---- Indication MI -----------------------------------------------------------

std::mutex g_indicationMutex;
std::string g_indicationLog;           // g_indicationMutex
CMPIContext* g_attachContext = nullptr;  // g_indicationMutex

void note(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_indicationMutex);
  g_indicationLog += line + "\n";
}

CMPIStatus authorizeFilter(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp* se,
                           const char* className, const CMPIObjectPath*, const char* owner) {
  note(std::string("authorize ") + className + " " + owner + " " +
       text(se->ft->getString(se, nullptr)));
  if (std::string(owner) == "mallory") return status(CMPI_RC_ERR_ACCESS_DENIED, "not mallory");
  return status(CMPI_RC_OK);
}

CMPIStatus mustPoll(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*, const char*,
                    const CMPIObjectPath*) {
  return status(CMPI_RC_ERR_NOT_SUPPORTED);
}

CMPIStatus activateFilter(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*,
                          const char* className, const CMPIObjectPath* op, CMPIBoolean first) {
  note(std::string("activate ") + className + " " + text(op->ft->getClassName(op, nullptr)) +
       (first ? " first" : ""));
  return status(CMPI_RC_OK);
}

CMPIStatus deActivateFilter(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*,
                            const char* className, const CMPIObjectPath*, CMPIBoolean last) {
  note(std::string("deactivate ") + className + (last ? " last" : ""));
  return status(CMPI_RC_OK);
}

CMPIStatus enableIndications(CMPIIndicationMI*, const CMPIContext* ctx) {
  note("enable");
  CMPIContext* prepared = g_broker->bft->prepareAttachThread(g_broker, ctx);
  std::lock_guard<std::mutex> lock(g_indicationMutex);
  if (g_attachContext != nullptr) g_attachContext->ft->release(g_attachContext);
  g_attachContext = prepared;
  return status(CMPI_RC_OK);
}

CMPIStatus disableIndications(CMPIIndicationMI*, const CMPIContext*) {
  note("disable");
  std::lock_guard<std::mutex> lock(g_indicationMutex);
  if (g_attachContext != nullptr) g_attachContext->ft->release(g_attachContext);
  g_attachContext = nullptr;
  return status(CMPI_RC_OK);
}

CMPIStatus indicationCleanup(CMPIIndicationMI*, const CMPIContext*, CMPIBoolean) {
  note("cleanup");
  std::lock_guard<std::mutex> lock(g_indicationMutex);
  if (g_attachContext != nullptr) g_attachContext->ft->release(g_attachContext);
  g_attachContext = nullptr;
  return status(CMPI_RC_OK);
}

const CMPIIndicationMIFT kIndicationFT = {
    CMPICurrentVersion, CMPICurrentVersion, "FakeIndication", indicationCleanup,
    authorizeFilter,    mustPoll,           activateFilter,   deActivateFilter,
    enableIndications,  disableIndications,
};

CMPIIndicationMI g_indicationMI = {nullptr, &kIndicationFT};

// On a thread of the module: attach, deliver a CIM_InstCreation whose
// SourceInstance is Fake_Thing "a", detach.
int deliverFromOwnThread() {
  CMPIContext* ctx;
  {
    std::lock_guard<std::mutex> lock(g_indicationMutex);
    ctx = g_attachContext;
    g_attachContext = nullptr;
  }
  if (ctx == nullptr) return -1;
  int rc = -2;
  std::thread sender([ctx, &rc]() {
    if (g_broker->bft->attachThread(g_broker, ctx).rc != CMPI_RC_OK) return;
    CMPIObjectPath* thingClass =
        g_broker->eft->newObjectPath(g_broker, "root/cimv2", "Fake_Thing", nullptr);
    CMPIInstance* thing = makeThing(thingClass, "a", ctx);
    CMPIObjectPath* op =
        g_broker->eft->newObjectPath(g_broker, "root/cimv2", "CIM_InstCreation", nullptr);
    CMPIInstance* ind = g_broker->eft->newInstance(g_broker, op, nullptr);
    CMPIValue v;
    v.inst = thing;
    ind->ft->setProperty(ind, "SourceInstance", &v, CMPI_instance);
    setString(ind, "IndicationIdentifier", "1");
    rc = g_broker->bft->deliverIndication(g_broker, ctx, "root/cimv2", ind).rc;
    ind->ft->release(ind);
    g_broker->bft->detachThread(g_broker, ctx);
  });
  sender.join();
  return rc;
}

// hdl carries the index into g_cleanupAnswer.
CMPIInstanceMI g_instanceMI[3] = {{reinterpret_cast<void*>(0), &kInstanceFT},
                                  {reinterpret_cast<void*>(1), &kInstanceFT},
                                  {reinterpret_cast<void*>(2), &kInstanceFT}};
// Index N here and in g_instanceMI belongs to the same provider, so both of its MIs give the same
// cleanup answer.
CMPIMethodMI g_methodMI[3] = {{reinterpret_cast<void*>(0), &kMethodFT},
                              {reinterpret_cast<void*>(1), &kMethodFT},
                              {reinterpret_cast<void*>(2), &kMethodFT}};

}  // namespace

// Defines the two factories of one provider. C linkage keeps the names unmangled, so they can be
// looked up as NAME_Create_InstanceMI and NAME_Create_MethodMI. They return static objects:
// repeated calls give the same MI, and nobody may free it.
#define FAKE_FACTORIES(NAME, INDEX)                                                         \
  CMPI_EXTERN_C CMPIInstanceMI* NAME##_Create_InstanceMI(const CMPIBroker* broker,          \
                                                         const CMPIContext*, CMPIStatus* rc) { \
    g_broker = broker;                                                                      \
    if (rc != nullptr) *rc = CMPIStatus{CMPI_RC_OK, nullptr};                               \
    return &g_instanceMI[INDEX];                                                            \
  }                                                                                         \
  CMPI_EXTERN_C CMPIMethodMI* NAME##_Create_MethodMI(const CMPIBroker* broker,              \
                                                     const CMPIContext*, CMPIStatus* rc) {  \
    g_broker = broker;                                                                      \
    if (rc != nullptr) *rc = CMPIStatus{CMPI_RC_OK, nullptr};                               \
    return &g_methodMI[INDEX];                                                              \
  }

FAKE_FACTORIES(Fake_Provider, 0)

CMPI_EXTERN_C CMPIIndicationMI* Fake_Provider_Create_IndicationMI(const CMPIBroker* broker,
                                                                  const CMPIContext*,
                                                                  CMPIStatus* rc) {
  g_broker = broker;
  if (rc != nullptr) *rc = CMPIStatus{CMPI_RC_OK, nullptr};
  return &g_indicationMI;
}

// What the indication MI was asked since the last call, one line each.
CMPI_EXTERN_C const char* fake_indication_log() {
  static std::string taken;
  std::lock_guard<std::mutex> lock(g_indicationMutex);
  taken.swap(g_indicationLog);
  g_indicationLog.clear();
  return taken.c_str();
}

CMPI_EXTERN_C int fake_indication_deliver() { return deliverFromOwnThread(); }
FAKE_FACTORIES(Sticky_Provider, 1)
FAKE_FACTORIES(Forever_Provider, 2)

CMPI_EXTERN_C CMPIInstanceMI* Broken_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                const CMPIContext*,
                                                                CMPIStatus* rc) {
  // Has to come first, because status() creates the message through g_broker.
  g_broker = broker;
  *rc = status(CMPI_RC_ERR_FAILED, "broken on purpose");
  return nullptr;
}

// Test hooks, read by the tests through dlsym.
CMPI_EXTERN_C int fake_provider_cleanups() { return g_cleanups.load(); }
// -1 until a cleanup has run, then the terminating flag of the latest one.
CMPI_EXTERN_C int fake_provider_last_terminating() { return g_lastTerminating.load(); }
