// A provider module for the transport's tests of long answers, written
// against the CMPI declarations only. Listing_Provider serves:
//   Test_Listed          400 instances, then success
//   Test_BrokenListing   400 instances, then a failure
//   Test_EarlyFailure    2 instances, then a failure
//   Test_LongListing     10000 instances, then success
// Each instance carries a few hundred bytes of text, so that 400 of them
// make an answer of many pieces. The names of each class are ten times as
// many (10000 of Test_LongListing), with the same failures after them.
#include <string>

#include "zcmpi/cmpi.h"

namespace {

// Makes numbered instances or object paths for the class asked for and hands each to the broker's
// result before building the next. The class name alone decides how many there are and whether the
// run ends in failure. The factory at the end stores the broker here, and objects and messages are
// built through it, so it must run before the enumerations.
const CMPIBroker* g_broker = nullptr;

CMPIStatus status(CMPIrc rc, const char* msg = nullptr) {
  CMPIStatus st{rc, nullptr};
  // Without a message the broker is not touched, so a plain code can be returned even before
  // g_broker is set.
  if (msg != nullptr) st.msg = g_broker->eft->newString(g_broker, msg, nullptr);
  return st;
}

// Null strings and null character pointers become an empty string, because constructing a
// std::string from a null pointer is undefined.
std::string text(const CMPIString* s) {
  if (s == nullptr) return "";
  const char* p = s->ft->getCharPtr(s, nullptr);
  return p != nullptr ? p : "";
}

CMPIStatus cleanup(CMPIInstanceMI*, const CMPIContext*, CMPIBoolean) { return status(CMPI_RC_OK); }

CMPIStatus notSupported() { return status(CMPI_RC_ERR_NOT_SUPPORTED); }

CMPIStatus enumerateInstanceNames(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                                  const CMPIObjectPath* op) {
  const std::string ns = text(op->ft->getNameSpace(op, nullptr));
  const std::string cls = text(op->ft->getClassName(op, nullptr));
  // Names not singled out here get 4000 paths, ten times the 400 instances of enumerateInstances;
  // Test_EarlyFailure stays at 2 and Test_LongListing at 10000 in both.
  const int count = cls == "Test_EarlyFailure" ? 2 : cls == "Test_LongListing" ? 10000 : 4000;
  for (int i = 0; i < count; ++i) {
    const std::string id = "item-" + std::to_string(i);
    CMPIObjectPath* path = g_broker->eft->newObjectPath(g_broker, ns.c_str(), cls.c_str(), nullptr);
    // With CMPI_chars the character pointer itself is passed as the value pointer, not a CMPIValue
    // that holds it.
    path->ft->addKey(path, "Id", reinterpret_cast<const CMPIValue*>(id.c_str()), CMPI_chars);
    const CMPIStatus st = rslt->ft->returnObjectPath(rslt, path);
    // Released before the status is looked at, so the early return leaks nothing.
    path->ft->release(path);
    if (st.rc != CMPI_RC_OK) return status(CMPI_RC_ERR_FAILED, "the broker took no more");
  }
  // The failure follows paths already handed over, and returnDone is skipped.
  if (cls == "Test_BrokenListing" || cls == "Test_EarlyFailure") return status(CMPI_RC_ERR_FAILED, "the store went away");
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

// The property list is ignored: Id and Text are set whatever the caller selected.
CMPIStatus enumerateInstances(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const char**) {
  const std::string ns = text(op->ft->getNameSpace(op, nullptr));
  const std::string cls = text(op->ft->getClassName(op, nullptr));
  const int count = cls == "Test_EarlyFailure" ? 2 : cls == "Test_LongListing" ? 10000 : 400;
  // One shared text of 300 characters: 400 instances carry 120000 bytes of it, 10000 carry
  // 3000000.
  const std::string filler(300, 'x');
  for (int i = 0; i < count; ++i) {
    const std::string id = "item-" + std::to_string(i);
    CMPIObjectPath* path = g_broker->eft->newObjectPath(g_broker, ns.c_str(), cls.c_str(), nullptr);
    path->ft->addKey(path, "Id", reinterpret_cast<const CMPIValue*>(id.c_str()), CMPI_chars);
    CMPIInstance* inst = g_broker->eft->newInstance(g_broker, path, nullptr);
    // The same id as the key of the path, so that instance and path agree.
    inst->ft->setProperty(inst, "Id", reinterpret_cast<const CMPIValue*>(id.c_str()), CMPI_chars);
    inst->ft->setProperty(inst, "Text", reinterpret_cast<const CMPIValue*>(filler.c_str()), CMPI_chars);
    const CMPIStatus st = rslt->ft->returnInstance(rslt, inst);
    inst->ft->release(inst);
    path->ft->release(path);
    if (st.rc != CMPI_RC_OK) return status(CMPI_RC_ERR_FAILED, "the broker took no more");
  }
  if (cls == "Test_BrokenListing" || cls == "Test_EarlyFailure") return status(CMPI_RC_ERR_FAILED, "the store went away");
  rslt->ft->returnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus getInstance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                       const char**) {
  return notSupported();
}
CMPIStatus createInstance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                          const CMPIInstance*) {
  return notSupported();
}
CMPIStatus modifyInstance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                          const CMPIInstance*, const char**) {
  return notSupported();
}
CMPIStatus deleteInstance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*) {
  return notSupported();
}
CMPIStatus execQuery(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*, const char*,
                     const char*) {
  return notSupported();
}

// Filled by position. enumerateInstanceNames and deleteInstance have the same signature, so
// swapping them would still compile.
const CMPIInstanceMIFT kInstanceFT = {
    CMPICurrentVersion, CMPICurrentVersion, "ListingInstance", cleanup, enumerateInstanceNames,
    enumerateInstances, getInstance, createInstance, modifyInstance, deleteInstance, execQuery,
};

// Static and without a handle, which is why cleanup has nothing to free.
CMPIInstanceMI g_instanceMI = {nullptr, &kInstanceFT};

}  // namespace

CMPI_EXTERN_C CMPIInstanceMI* Listing_Provider_Create_InstanceMI(const CMPIBroker* broker, const CMPIContext*,
                                                                 CMPIStatus* rc) {
  g_broker = broker;
  if (rc != nullptr) *rc = CMPIStatus{CMPI_RC_OK, nullptr};
  return &g_instanceMI;
}
