// zarn-cimd end to end with sblim-wbemcli as the client: the program serves
// the built module on a free port of 127.0.0.1, with a user of its password
// file, and wbemcli talks to it as it would to any broker.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>

#include "CimdProcess.h"
#include "Command.h"
#include "HostRootLayout.h"

using namespace cimd_test;

namespace {

// Runs the command-line client against a live host process and judges it by exit code and by the
// text on its two output streams. The Wbemcli fixture starts one host for the whole suite, so jobs
// created by one test are still there for the next, and tests search for their own ids instead of
// counting. url() builds the address with credentials, and create() makes a job and returns the id
// that later paths are built from. The last test starts a second host of its own because it needs
// authentication switched off.
const char kUser[] = "alice";
// The space is part of the test: requests that log in with it show that such a password survives
// the way through the URL to the host.
const char kPassword[] = "wonder land";

class Wbemcli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ZARN_ROOT must be set in the environment, because a std::string cannot be built from a null
    // pointer.
    root = std::string(std::getenv("ZARN_ROOT")) + "/wbemcli";
    layOutRoot(root, {{"job_users", kUser}});
    // The user is added before the process starts with this password file. A failed assertion here
    // only leaves this function and host stays null, which SetUp then reports for each test.
    ASSERT_TRUE(addUser(root + "/users", kUser, kPassword));
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  static void TearDownTestSuite() {
    // host is null when the set-up failed early. Otherwise the exit status must be 0, so an
    // unclean shutdown fails the suite even if its tests passed.
    if (host) {
      EXPECT_EQ(host->stop(), 0) << host->log();
    }
    host.reset();
  }
  void SetUp() override { ASSERT_TRUE(host && host->running()); }

  // An empty object addresses the namespace alone, as ecn needs; "CIM_Service" becomes
  // root/cimv2:CIM_Service. Passing an empty credentials string is different from leaving it out,
  // which logs in as kUser.
  static std::string url(const std::string& object, const std::string& credentials = std::string(kUser) + ":" + kPassword) {
    return host->url("root/cimv2" + (object.empty() ? std::string() : ":" + object), credentials);
  }
  // Create with the arguments; the new InstanceID, or empty.
  static std::string create(const std::string& args) {
    CommandResult r = wbemcli({"cm", url("ZARN_ScheduledJob"), "Create." + args});
    std::smatch m;
    // Only return value 0 matches. A provider's refusal also exits with 0 but prints another
    // return value, so it yields the empty string.
    static const std::regex id("Create: 0, InstanceID \\(string\\): (ZARN_ScheduledJob:[0-9]+)");
    // Fatal assertions need a void function, so this one only records the failure, and callers
    // must check the id for empty before using it.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return std::regex_search(r.out, m, id) ? m[1].str() : std::string();
  }

  static std::string root;
  static std::unique_ptr<CimdProcess> host;
};

std::string Wbemcli::root;
std::unique_ptr<CimdProcess> Wbemcli::host;

TEST_F(Wbemcli, ClassNames) {
  CommandResult r = wbemcli({"ecn", url("")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The newline in the search text ends the name, so a longer class name with the same beginning
  // does not count as a match.
  for (const char* cls : {"CIM_ManagedElement", "CIM_ConcreteJob", "ZARN_ScheduledJob", "CIM_Service",
                          "ZARN_SchedulerService", "ZARN_Authentication"})
    EXPECT_NE(r.out.find("/root/cimv2:" + std::string(cls) + "\n"), std::string::npos) << cls << "\n" << r.out;
}

TEST_F(Wbemcli, TheInteropNamespaceTellsTheHostAndItsNamespaces) {
  // url() is fixed to root/cimv2, so requests to the interop namespace build their address from
  // host directly.
  const std::string credentials = std::string(kUser) + ":" + kPassword;
  CommandResult r = wbemcli({"ein", host->url("root/interop:CIM_Namespace", credentials)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(",Name=\"root/cimv2\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",Name=\"root/interop\""), std::string::npos) << r.out;
  r = wbemcli({"ei", host->url("root/interop:CIM_ObjectManager", credentials)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("ElementName=\"zarn-cimd\""), std::string::npos) << r.out;
}

TEST_F(Wbemcli, TheSchedulerServiceInstance) {
  CommandResult r = wbemcli({"ei", url("ZARN_SchedulerService")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The space at the end closes the key list, so these four keys must appear in this order with
  // nothing after them.
  EXPECT_NE(r.out.find(":ZARN_SchedulerService.Name=\"Scheduler Service\",SystemCreationClassName=\"ZARN_SchedulerService\","
                       "SystemName=\"ZARN\",CreationClassName=\"ZARN_SchedulerService\" "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("EnabledState=5,"), std::string::npos) << r.out;
  // Through its base class as well.
  r = wbemcli({"ein", url("CIM_Service")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(":ZARN_SchedulerService.Name=\"Scheduler Service\""), std::string::npos) << r.out;
}

TEST_F(Wbemcli, CreateTakesEveryParameterTypeWithoutTypesOnTheWire) {
  // RunStartInterval is an interval of 0 days, 23 hours and 30 minutes. The InstanceID argument
  // must have no effect: create() accepts only an id of the form ZARN_ScheduledJob: and a number.
  const std::string id = create(
      "ObjectPath=root/cimv2:ZARN_Authentication,MethodName=CreateSessionToken,JobRunTimes=4,RunDay=15,"
      "RunDayOfWeek=3,RunMonth=11,RunStartInterval=00000000233000.000000:000,InstanceID=ignored");
  ASSERT_FALSE(id.empty());
  // With -nl the properties come on lines of their own, which the searches below rely on when they
  // end in a newline.
  CommandResult r = wbemcli({"-nl", "ei", url("ZARN_ScheduledJob")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The closing quote and newline keep job 1 from matching job 10. From there rfind steps back to
  // the start of the path that introduces this job.
  const std::string::size_type at = r.out.find("InstanceID=\"" + id + "\"\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string job = r.out.substr(r.out.rfind("ZARN_ScheduledJob.InstanceID", at));
  for (const char* value : {"-JobRunTimes=4\n", "-RunDay=15\n", "-RunDayOfWeek=3\n", "-RunMonth=11\n",
                            "-RunStartInterval=00000000233000.000000:000\n", "-JobState=2\n",
                            "-ObjectPath=\"root/cimv2:ZARN_Authentication\"\n", "-MethodName=\"CreateSessionToken\"\n"})
    EXPECT_NE(job.find(value), std::string::npos) << value << job;

  // A value that does not fit the declared type never reaches the provider.
  r = wbemcli({"cm", url("ZARN_ScheduledJob"), "Create.ObjectPath=x,MethodName=y,RunDay=300"});
  EXPECT_EQ(r.exitCode, 16);
  EXPECT_NE(r.err.find("CIM_ERR_INVALID_PARAMETER"), std::string::npos) << r.err;
  // A refusal of the provider comes back as the return value.
  r = wbemcli({"cm", url("ZARN_ScheduledJob"), "Create.ObjectPath=x,MethodName=y,RunMonth=3"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Create: 1"), std::string::npos) << r.out;
}

TEST_F(Wbemcli, GetInstanceOfAJobAndTheServiceAlsoThroughBaseClasses) {
  const std::string id = create("ObjectPath=root/cimv2:ZARN_Authentication,MethodName=CreateSessionToken,RunDay=15");
  ASSERT_FALSE(id.empty());
  // The service is addressed by all four of its keys, and the same key text is reused under the
  // base class name.
  const std::string service = "Name=\"Scheduler Service\",SystemCreationClassName=\"ZARN_SchedulerService\","
                              "SystemName=\"ZARN\",CreationClassName=\"ZARN_SchedulerService\"";
  const struct {
    std::string object;
    std::vector<std::string> shown;
  } found[] = {
      {"ZARN_ScheduledJob.InstanceID=\"" + id + "\"", {"-InstanceID=\"" + id + "\"\n", "-RunDay=15\n"}},
      {"CIM_Job.InstanceID=\"" + id + "\"", {"-InstanceID=\"" + id + "\"\n", "-RunDay=15\n"}},
      {"ZARN_SchedulerService." + service, {"-Name=\"Scheduler Service\"\n", "-EnabledState=5\n"}},
      {"CIM_Service." + service, {"-Name=\"Scheduler Service\"\n"}},
  };
  // Asking through CIM_Job or CIM_Service must reach the same instance, including RunDay for the
  // job.
  for (const auto& f : found) {
    SCOPED_TRACE(f.object);
    CommandResult r = wbemcli({"-nl", "gi", url(f.object)});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string& text : f.shown) EXPECT_NE(r.out.find(text), std::string::npos) << text << r.out;
  }
  // A 0 appended to a real id, as 2 becoming 20, gives a well-formed id with no job behind it; the
  // second path has no number at all.
  for (const std::string& object : {std::string("ZARN_ScheduledJob.InstanceID=\"") + id + "0\"",
                                    std::string("CIM_Job.InstanceID=\"ZARN_ScheduledJob:none\"")}) {
    SCOPED_TRACE(object);
    CommandResult r = wbemcli({"gi", url(object)});
    EXPECT_EQ(r.exitCode, 16) << r.out << r.err;
    EXPECT_NE(r.err.find("CIM_ERR_NOT_FOUND"), std::string::npos) << r.err;
  }
  // wbemcli reads the instance before it modifies it; the change itself is
  // then the provider's to refuse.
  CommandResult r = wbemcli({"mi", url("ZARN_ScheduledJob.InstanceID=\"" + id + "\""), "Priority=3"});
  // Getting this error and not CIM_ERR_NOT_FOUND shows that the read before the change succeeded.
  EXPECT_NE(r.err.find("CIM_ERR_NOT_SUPPORTED: modify instance is not supported"), std::string::npos) << r.err;
}

TEST_F(Wbemcli, JobsAreEnumeratedAndDeletedByInstancePath) {
  const std::string first = create("ObjectPath=root/cimv2:ZARN_Authentication,MethodName=CreateSessionToken,JobRunTimes=0");
  const std::string second = create("ObjectPath=root/cimv2:ZARN_Authentication,MethodName=DeleteSessionToken");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  CommandResult r = wbemcli({"ein", url("ZARN_ScheduledJob")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("InstanceID=\"" + first + "\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("InstanceID=\"" + second + "\""), std::string::npos) << r.out;

  // Delete goes to the path of one job and takes no arguments, so the path alone selects what is
  // removed.
  r = wbemcli({"cm", url("ZARN_ScheduledJob.InstanceID=\"" + first + "\""), "Delete"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Delete: 0"), std::string::npos) << r.out;
  r = wbemcli({"ein", url("ZARN_ScheduledJob")});
  EXPECT_EQ(r.out.find("InstanceID=\"" + first + "\""), std::string::npos) << r.out;
  // The second job must still be listed, otherwise a Delete that emptied the whole list would
  // pass.
  EXPECT_NE(r.out.find("InstanceID=\"" + second + "\""), std::string::npos) << r.out;
}

TEST_F(Wbemcli, SessionTokensOfThePasswordFilesUser) {
  CommandResult r = wbemcli({"cm", url("ZARN_Authentication"), "CreateSessionToken"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("CreateSessionToken: 0, Token \\(string\\): ([-0-9a-f]{36})")))
      << r.out;
  // The match refers into r.out, so the token is copied out before r is assigned again.
  const std::string token = m[1].str();
  // The session file is named after the user and the token with a hyphen between them. The
  // directory is joined without a separator, so sessionDirectory must supply its own.
  const std::string session = sessionDirectory(root) + kUser + "-" + token;
  EXPECT_EQ(access(session.c_str(), F_OK), 0) << session;

  r = wbemcli({"cm", url("ZARN_Authentication"), "DeleteSessionToken.Token=" + token});
  EXPECT_NE(r.out.find("DeleteSessionToken: 0"), std::string::npos) << r.out << r.err;
  // The return value alone does not prove the deletion; the file must be gone as well.
  EXPECT_NE(access(session.c_str(), F_OK), 0);
  // Deleting the same token again reports 1, so callers can tell a deleted session from one that
  // was not there.
  r = wbemcli({"cm", url("ZARN_Authentication"), "DeleteSessionToken.Token=" + token});
  EXPECT_NE(r.out.find("DeleteSessionToken: 1"), std::string::npos) << r.out << r.err;
}

TEST_F(Wbemcli, CallersWithoutTheRightPasswordGetNothing) {
  // A known user with a wrong password, an unknown user with a correct one, and no credentials at
  // all.
  for (const std::string& credentials : {std::string(kUser) + ":wrong", std::string("bob:") + kPassword, std::string()}) {
    SCOPED_TRACE(credentials);
    CommandResult r = wbemcli({"ecn", url("", credentials)});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out.find("CIM_ManagedElement"), std::string::npos) << r.out;
  }
  // The password never reaches the log.
  EXPECT_EQ(host->log().find(kPassword), std::string::npos);
  // This needs the loop above to have run, since its second row is what makes the host log bob.
  EXPECT_NE(host->log().find("authentication failed for user 'bob'"), std::string::npos) << host->log();
}

TEST_F(Wbemcli, RequestsTheHostRefuses) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"ei", host->url("root/elsewhere:ZARN_ScheduledJob", std::string(kUser) + ":" + kPassword)},
       "CIM_ERR_INVALID_NAMESPACE"},
      {{"ei", url("ZARN_NoSuchClass")}, "CIM_ERR_INVALID_CLASS"},
      {{"cm", url("ZARN_ScheduledJob"), "Create.ObjectPath=x,MethodName=y,JobRunTimes=many"}, "CIM_ERR_INVALID_PARAMETER"},
      {{"cm", url("ZARN_ScheduledJob.InstanceID=\"ZARN_ScheduledJob:999\""), "KillJob"}, "CIM_ERR_NOT_FOUND"},
      {{"ai", url("ZARN_SchedulerService.Name=\"x\"")}, "CIM_ERR_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    CommandResult r = wbemcli(c.args);
    EXPECT_EQ(r.exitCode, 16) << r.out << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(wbemcli({"ecn", url("")}).exitCode, 0);  // and it still serves
}

TEST(WbemcliWithoutAuthentication, RequestsCarryNoPrincipal) {
  // A separate directory keeps this host's files apart from those of the suite's host.
  const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/open";
  layOutRoot(root);
  CimdProcess host(root, {{"authentication", "none"}});
  ASSERT_TRUE(host.running()) << host.log();
  CommandResult r = wbemcli({"cm", host.url("root/cimv2:ZARN_Authentication"), "CreateSessionToken"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without a caller name there is nobody to make a session for, so the method returns 1. The
  // newline straight after the label shows that the token is empty.
  EXPECT_NE(r.out.find("CreateSessionToken: 1, Token (string): \n"), std::string::npos) << r.out;
  EXPECT_EQ(host.stop(), 0);
}

}  // namespace
