// Requests through the in-house broker to the built module, loaded by dlopen
// as sfcb loads it: every instance operation, enumerations, and method calls
// with names in any letter case and with wrong arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleBroker.h"

namespace {

using ZARN::Host::Broker;
using ZARN::Host::CallContext;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;
using ZARN::Host::MethodArgs;
using ZARN::Host::MethodResult;
using ZARN::Host::RequestResult;
using zarn_test::classPath;

// Sends client-style requests to the built module through one Broker and checks the status, values
// and paths that come back. The suite creates the broker once, registers the three classes with it
// and keeps it for all tests, so provider and scheduler state carries over from one test to the
// next. Each test builds an object path, sends a request under a CallContext and inspects the
// RequestResult or MethodResult. No Create in these tests is meant to succeed, which keeps the job
// list empty for the tests that count on it.
const char* const kClasses[] = {"ZARN_ScheduledJob", "ZARN_SchedulerService",
                                "ZARN_Authentication"};

class ModuleE2E : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. Each registration is asserted, because later
  // requests need all three classes to be known to the broker.
  static void SetUpTestSuite() {
    zarn_test::allowJobUsers("alice");
    broker = new Broker({zarn_test::moduleDirectory()});
    for (const char* cls : kClasses) {
      ZARN::Host::CimStatus st = zarn_test::registerProvider(*broker, cls);
      ASSERT_TRUE(st.ok()) << cls << ": " << st.message;
    }
  }
  static void TearDownTestSuite() {
    // The broker lives until the last test has run. It is set to null afterwards so that no stale
    // pointer remains.
    delete broker;
    broker = nullptr;
  }

  // Only builds the path; the job need not exist. The tests use it with ids that were not
  // scheduled, to see how the provider answers.
  static CimObjectPath jobPath(const std::string& id) {
    CimObjectPath path = classPath("ZARN_ScheduledJob");
    path.addKey("InstanceID", CimValue::string(id));
    return path;
  }
  // Calls as alice, the one user that the suite setup allows to use jobs. Tests that need another
  // caller go to the broker directly.
  static MethodResult invoke(const CimObjectPath& path, const std::string& method,
                             const MethodArgs& args = {}) {
    return broker->invokeMethod(CallContext::forUser("alice"), path, method, args);
  }

  static Broker* broker;
};

// A static member needs this definition outside the class. It stays null until the suite setup
// assigns it.
Broker* ModuleE2E::broker = nullptr;

// A path with every key of the class, so that only the provider's answer
// can refuse the request.
CimObjectPath instancePath(const std::string& cls) {
  // The service has its own helper for its keys, the job class is keyed by InstanceID, and the
  // authentication class gets its bare class path.
  if (cls == "ZARN_SchedulerService") return zarn_test::schedulerServicePath();
  CimObjectPath path = classPath(cls);
  if (cls == "ZARN_ScheduledJob") path.addKey("InstanceID", CimValue::string("ZARN_ScheduledJob:1"));
  return path;
}

// Get answers from the enumeration (the service is there, no job is, and the
// authentication class has no instances); the rest is not supported.
TEST_F(ModuleE2E, InstanceOperationsOtherThanGetAreNotSupported) {
  CallContext ctx = CallContext::forUser("alice");
  for (const char* cls : kClasses) {
    SCOPED_TRACE(cls);
    CimObjectPath path = instancePath(cls);
    CimInstance instance(path);
    // The outcome depends on what enumeration offers: one instance for the service, and NOT_FOUND
    // for the other two, whose enumerations are empty.
    const RequestResult got = broker->getInstance(ctx, path);
    if (std::string(cls) == "ZARN_SchedulerService") {
      EXPECT_TRUE(got.ok()) << got.status.message;
      EXPECT_EQ(got.instances.size(), 1u);
    } else {
      EXPECT_EQ(got.status.rc, CMPI_RC_ERR_NOT_FOUND) << got.status.message;
    }
    // The same path and instance go to all three operations, and the answer must be NOT_SUPPORTED
    // even for the service instance, which does exist.
    EXPECT_EQ(broker->createInstance(ctx, path, instance).status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
    EXPECT_EQ(broker->modifyInstance(ctx, path, instance).status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
    EXPECT_EQ(broker->deleteInstance(ctx, path).status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  }
}

TEST_F(ModuleE2E, EnumerationsEndOnceAlsoWhenEmpty) {
  CallContext ctx = CallContext::forUser("alice");
  // Relies on no job having been scheduled by another test. doneCount must be 1 although nothing
  // was delivered: 0 would mean that the enumeration never finished, 2 that it finished twice.
  for (const char* cls : {"ZARN_ScheduledJob", "ZARN_Authentication"}) {
    SCOPED_TRACE(cls);
    RequestResult r = broker->enumerateInstances(ctx, classPath(cls));
    EXPECT_TRUE(r.ok()) << r.status.message;
    EXPECT_TRUE(r.instances.empty());
    EXPECT_EQ(r.doneCount, 1u);
  }
}

TEST_F(ModuleE2E, SchedulerServiceIsOneInstance) {
  CallContext ctx = CallContext::forUser("alice");
  RequestResult r = broker->enumerateInstances(ctx, classPath("ZARN_SchedulerService"));
  ASSERT_TRUE(r.ok()) << r.status.message;
  ASSERT_EQ(r.instances.size(), 1u);
  EXPECT_EQ(r.doneCount, 1u);
  const CimInstance& service = r.instances[0];
  // Compares the complete path, so the keys must match as well as the class.
  EXPECT_EQ(service.path(), zarn_test::schedulerServicePath());
  // get() returns a pointer, so its presence is asserted before the value is read.
  ASSERT_NE(service.get("EnabledState"), nullptr);
  EXPECT_EQ(*service.get("EnabledState"), CimValue::uint16(5));
  EXPECT_EQ(*service.get("RequestedState"), CimValue::uint16(12));
  EXPECT_EQ(*service.get("EnabledDefault"), CimValue::uint16(2));
  EXPECT_EQ(*service.get("Name"), CimValue::string("Scheduler Service"));
  // Loading the providers brought up the scheduler.
  const CimValue* started = service.get("Started");
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(*started, CimValue::boolean(true));

  // Asking for names fills paths instead of instances. The one path must equal that of the full
  // instance above.
  RequestResult names = broker->enumerateInstanceNames(ctx, classPath("ZARN_SchedulerService"));
  ASSERT_TRUE(names.ok()) << names.status.message;
  ASSERT_EQ(names.paths.size(), 1u);
  EXPECT_EQ(names.paths[0], zarn_test::schedulerServicePath());
}

TEST_F(ModuleE2E, CreateAnswersInAnyLetterCase) {
  // Without an object path every Create is refused, whatever else it holds.
  for (const char* name : {"Create", "create", "CREATE", "cReAtE"}) {
    SCOPED_TRACE(name);
    MethodResult r = invoke(classPath("ZARN_ScheduledJob"), name,
                            {{"MethodName", CimValue::string("StartService")},
                             {"InstanceID", CimValue::string("sent by the client")}});
    // The request counts as answered, so the status is ok and the refusal is the 1 in returnValue.
    // InstanceID is accepted as an argument here, while an unknown parameter would fail the call.
    ASSERT_TRUE(r.ok()) << r.status.message;
    EXPECT_EQ(r.returnValue, CimValue::uint32(1));
  }
}

TEST_F(ModuleE2E, UnservedMethodNames) {
  struct Row {
    const char* cls;
    const char* method;
  };
  const Row rows[] = {
      {"ZARN_ScheduledJob", "Createx"},
      {"ZARN_ScheduledJob", "StartService"},
      {"ZARN_Authentication", "KillJob"},
      {"ZARN_SchedulerService", "Create"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.cls) + "." + row.method);
    // Uses a path with its keys, because a missing key is reported as INVALID_PARAMETER and would
    // hide the answer about the method name.
    MethodResult r = invoke(instancePath(row.cls), row.method);
    EXPECT_EQ(r.status.rc, CMPI_RC_ERR_METHOD_NOT_FOUND) << r.status.message;
    EXPECT_TRUE(r.returnValue.isNull());
  }
}

TEST_F(ModuleE2E, UnsupportedMethodsReturnNoValue) {
  struct Row {
    CimObjectPath path;
    const char* method;
    MethodArgs args;
    // The expected status differs by row: RequestStateChange gives NOT_FOUND for an absent job but
    // NOT_SUPPORTED for the service, which is there.
    CMPIrc rc;
  };
  // Job control of a job that does not exist finds no instance.
  const Row rows[] = {
      {jobPath("ZARN_ScheduledJob:1"), "KillJob", {{"DeleteOnKill", CimValue::boolean(true)}}, CMPI_RC_ERR_NOT_FOUND},
      {jobPath("ZARN_ScheduledJob:1"), "requeststatechange",
       {{"RequestedState", CimValue::uint16(3)}}, CMPI_RC_ERR_NOT_FOUND},
      {zarn_test::schedulerServicePath(), "RequestStateChange",
       {{"RequestedState", CimValue::uint16(3)}}, CMPI_RC_ERR_NOT_SUPPORTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    MethodResult r = invoke(row.path, row.method, row.args);
    EXPECT_EQ(r.status.rc, row.rc) << r.status.message;
    EXPECT_TRUE(r.returnValue.isNull());
    // A failed call must bring back no output parameters either.
    EXPECT_TRUE(r.outArgs.empty());
  }
}

TEST_F(ModuleE2E, ServedMethodsAnswerWithAReturnValue) {
  struct Row {
    CimObjectPath path;
    const char* method;
  };
  // Delete on an absent job belongs here and not with the failures, since it reports through its
  // return value. StopService comes before startservice, so the table's last request to the
  // service is a start.
  const Row rows[] = {
      {jobPath("ZARN_ScheduledJob:12345"), "Delete"},
      {zarn_test::schedulerServicePath(), "StopService"},
      {zarn_test::schedulerServicePath(), "startservice"},
      {classPath("ZARN_Authentication"), "CreateSessionToken"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    MethodResult r = invoke(row.path, row.method);
    ASSERT_TRUE(r.ok()) << r.status.message;
    // Only the type and presence are checked, not the number, so a row passes whether the method
    // reports success or refusal.
    EXPECT_EQ(r.returnValue.type(), CMPI_uint32);
    EXPECT_FALSE(r.returnValue.isNull());
  }
}

TEST_F(ModuleE2E, NoSessionWithoutACallingUser) {
  // Covers both forms of a missing user: a context built with no details and one marked as
  // unauthenticated. They must be answered alike.
  for (const CallContext& ctx : {CallContext(), CallContext::unauthenticated()}) {
    MethodResult r = broker->invokeMethod(ctx, classPath("ZARN_Authentication"),
                                          "CreateSessionToken",
                                          {{"Token", CimValue::string("sent by the client")}});
    ASSERT_TRUE(r.ok()) << r.status.message;
    EXPECT_EQ(r.returnValue, CimValue::uint32(1));
    const CimValue* token = r.outArg("Token");
    // The token must be present as an output argument even though no session was made. The
    // assertion also guards the read on the next line.
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(*token, CimValue::string(""));
  }
}

TEST_F(ModuleE2E, WrongArgumentsAreInvalidParameters) {
  struct Row {
    const char* what;
    CimObjectPath path;
    const char* method;
    MethodArgs args;
  };
  // The rows vary the cause: a value of the wrong type, an unknown name, a value for an
  // output-only parameter, and a path without keys. In the first row "five" is text where
  // JobRunTimes takes a number, so the whole call is rejected although the other two arguments
  // fit.
  const Row rows[] = {
      {"text for a number", classPath("ZARN_ScheduledJob"), "Create",
       {{"ObjectPath", CimValue::string("root/cimv2:X")},
        {"MethodName", CimValue::string("M")},
        {"JobRunTimes", CimValue::string("five")}}},
      {"number for text", classPath("ZARN_ScheduledJob"), "Create",
       {{"ObjectPath", CimValue::uint32(7)}, {"MethodName", CimValue::string("M")}}},
      {"boolean for a datetime", classPath("ZARN_ScheduledJob"), "Create",
       {{"ObjectPath", CimValue::string("root/cimv2:X")},
        {"MethodName", CimValue::string("M")},
        {"RunStartInterval", CimValue::boolean(true)}}},
      {"unknown parameter", classPath("ZARN_ScheduledJob"), "Create",
       {{"ObjectPath", CimValue::string("root/cimv2:X")}, {"Command", CimValue::string("rm")}}},
      {"output-only parameter with a value", zarn_test::schedulerServicePath(),
       "RequestStateChange",
       {{"RequestedState", CimValue::uint16(2)},
        {"Job", CimValue::reference(jobPath("ZARN_ScheduledJob:1"))}}},
      {"text for a token", classPath("ZARN_Authentication"), "DeleteSessionToken",
       {{"Token", CimValue::uint32(1)}}},
      {"instance method without the instance's keys", classPath("ZARN_SchedulerService"),
       "StartService", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MethodResult r = invoke(row.path, row.method, row.args);
    // Contrast with a Create that merely lacks its object path: that one succeeds as a call and
    // returns 1. Here the call itself fails, so there is no return value at all.
    EXPECT_EQ(r.status.rc, CMPI_RC_ERR_INVALID_PARAMETER) << r.status.message;
    EXPECT_TRUE(r.returnValue.isNull());
  }
}

}  // namespace
