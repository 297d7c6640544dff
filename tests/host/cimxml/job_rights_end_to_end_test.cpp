// Who may schedule, see and delete jobs, with three users of zarn-cimd: one
// the settings let schedule jobs, one they do not, and an administrator.
// Jobs are created far ahead, so none runs during the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "JobTime.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

// Starts a zarn-cimd on a root directory of the test's own, sends it CIM-XML requests over HTTP
// and judges the answers, the log and the stored jobs. The fixture lays out settings and users and
// then starts the host; the InstanceID in the answer to create is what the tests pass on to get
// and remove. The login goes with each request, so one host serves all three users in turn. The
// second test also stops the host, edits its store and starts another on the same root, in that
// order.
struct User {
  const char* name;
  const char* password;
};
const User kAlice = {"alice", "alice-may-schedule"};
const User kBob = {"bob", "bob-may-not"};
const User kAdmin = {"keeper", "keeper-sees-all"};

const int kAccessDenied = 2;  // CIM_ERR_ACCESS_DENIED
const int kNotFound = 6;      // CIM_ERR_NOT_FOUND

// Finds the first occurrence of element, then the first VALUE after it, and returns the text up to
// the next "<". The result is empty both when something is missing and when the value itself is
// empty. The 7 is the length of "<VALUE>".
std::string valueOf(const std::string& body, const std::string& element) {
  const std::string::size_type at = body.find(element);
  if (at == std::string::npos) return std::string();
  const std::string::size_type from = body.find("<VALUE>", at);
  if (from == std::string::npos) return std::string();
  return body.substr(from + 7, body.find('<', from + 7) - from - 7);
}

// Callers pass "<INSTANCE " with its trailing blank, so that INSTANCENAME elements in the same
// answer are not counted as jobs.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (std::string::size_type at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class JobRights : public ::testing::Test {
 protected:
  void SetUp() override {
    // ZARN_ROOT has to be set, as a std::string cannot be made from a null pointer. The test's
    // name ends the path, so the two tests share neither users nor store.
    root = std::string(std::getenv("ZARN_ROOT")) + "/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // bob is in neither setting but gets a valid password below, so his refusals are about rights
    // and not about a failed login.
    layOutRoot(root, {{"job_users", kAlice.name}, {"job_admins", kAdmin.name}});
    for (const User& u : {kAlice, kBob, kAdmin}) ASSERT_TRUE(addUser(root + "/users", u.name, u.password));
    start();
  }

  void start() {
    // reset builds the new process before it destroys the old object, so a test that restarts the
    // host has to stop the first one itself.
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }

  HttpAnswer post(const User& user, const std::string& method, const std::string& object, const std::string& body) {
    std::map<std::string, std::string> headers = cimHeaders(method, object);
    headers["Authorization"] = "Basic " + base64(std::string(user.name) + ":" + user.password);
    return httpPost(host->port(), headers, body);
  }

  HttpAnswer create(const User& user) {
    auto value = [](const char* name, const std::string& v) {
      return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
    };
    return post(user, "Create", "root/cimv2:ZARN_ScheduledJob",
                extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                              value("ObjectPath", "root/cimv2:ZARN_SchedulerService") +
                                  value("MethodName", "StartService") + value("RunDay", "28") +
                                  value("RunMonth", "11")));
  }

  // Delete is called on the instance, where Create is called on the class. Tests read a refusal
  // with cimErrorCode and a success from the RETURNVALUE "0".
  HttpAnswer remove(const User& user, const std::string& id) {
    return post(user, "Delete", "root/cimv2:ZARN_ScheduledJob",
                extrinsicCall("Delete", localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}}), ""));
  }

  HttpAnswer enumerate(const User& user) {
    return post(user, "EnumerateInstances", "root/cimv2",
                intrinsicCall("EnumerateInstances",
                              "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>"));
  }

  HttpAnswer get(const User& user, const std::string& id) {
    return post(user, "GetInstance", "root/cimv2",
                intrinsicCall("GetInstance", "<IPARAMVALUE NAME=\"InstanceName\">" +
                                                 instanceName("ZARN_ScheduledJob", {{"InstanceID", id}}) +
                                                 "</IPARAMVALUE>"));
  }

  std::string runtimeFile() const { return root + "/var/lib/zarn/core/provider/provider-runtime.xml"; }

  std::string root;
  std::unique_ptr<CimdProcess> host;
};

TEST_F(JobRights, OnlyNamedUsersScheduleAndEachSeesAndDeletesWhatIsTheirs) {
  const HttpAnswer made = create(kAlice);
  ASSERT_EQ(valueOf(made.body, "<RETURNVALUE"), "0") << made.body;
  const std::string id = valueOf(made.body, "<PARAMVALUE NAME=\"InstanceID\"");
  ASSERT_FALSE(id.empty());

  // Someone the settings do not name: refused, nothing stored, the log says who.
  const std::string stored = zarn_test::readFile(runtimeFile());
  EXPECT_EQ(cimErrorCode(create(kBob).body), kAccessDenied);
  EXPECT_EQ(stored, zarn_test::readFile(runtimeFile()));
  const std::string log = zarn_test::readFile(root + "/var/log/zarn/zarn.log");
  EXPECT_NE(log.find("[WARN] User bob may not schedule jobs"), std::string::npos) << log;

  // The owner is shown; others see nothing of the job and cannot delete it.
  const std::string mine = enumerate(kAlice).body;
  EXPECT_EQ(count(mine, "<INSTANCE "), 1u) << mine;
  EXPECT_NE(mine.find("<PROPERTY NAME=\"Owner\" TYPE=\"string\"><VALUE>alice</VALUE>"), std::string::npos) << mine;
  EXPECT_EQ(count(enumerate(kBob).body, "<INSTANCE "), 0u);
  // Reading a job that is not his gives bob 6, as if it did not exist, while deleting the same id
  // gives 2.
  EXPECT_EQ(cimErrorCode(get(kBob, id).body), kNotFound);
  EXPECT_EQ(cimErrorCode(get(kAlice, id).body), -1);
  EXPECT_EQ(cimErrorCode(remove(kBob, id).body), kAccessDenied);
  // Still one job: the refused delete took nothing away.
  EXPECT_EQ(count(enumerate(kAlice).body, "<INSTANCE "), 1u);

  // The administrator schedules, sees every job and deletes anyone's.
  EXPECT_EQ(valueOf(create(kAdmin).body, "<RETURNVALUE"), "0");
  // Two are alice's job and the administrator's own; alice's list below must stay at one.
  EXPECT_EQ(count(enumerate(kAdmin).body, "<INSTANCE "), 2u);
  EXPECT_EQ(cimErrorCode(get(kAdmin, id).body), -1);
  EXPECT_EQ(count(enumerate(kAlice).body, "<INSTANCE "), 1u);
  EXPECT_EQ(valueOf(remove(kAdmin, id).body, "<RETURNVALUE"), "0");
  EXPECT_EQ(count(enumerate(kAlice).body, "<INSTANCE "), 0u);
}

// A store written before jobs had owners: its jobs load, and only
// administrators reach them.
TEST_F(JobRights, JobsStoredWithoutAnOwnerLoadForAdministrators) {
  const HttpAnswer made = create(kAlice);
  const std::string id = valueOf(made.body, "<PARAMVALUE NAME=\"InstanceID\"");
  ASSERT_FALSE(id.empty()) << made.body;
  // The store is edited only between the two processes, so what the second one shows was loaded
  // from the edited text.
  EXPECT_EQ(host->stop(), 0) << host->log();
  std::string text = zarn_test::readFile(runtimeFile());
  // The leading comma goes too, so that the fields around it stay separated by one:
  // a,"Owner":"alice",b becomes a,b.
  const std::string owner = ",\"Owner\":\"alice\"";
  const std::string::size_type at = text.find(owner);
  // Without a match the edit below would have no valid position, and erase would throw.
  ASSERT_NE(at, std::string::npos) << text;
  text.erase(at, owner.size());
  ASSERT_TRUE(zarn_test::writeFile(runtimeFile(), text));

  start();
  EXPECT_EQ(count(enumerate(kAlice).body, "<INSTANCE "), 0u);
  const std::string all = enumerate(kAdmin).body;
  EXPECT_EQ(count(all, "<INSTANCE "), 1u) << all;
  // Passes whether the Owner property is left out or is there without a value.
  EXPECT_EQ(all.find("NAME=\"Owner\" TYPE=\"string\"><VALUE>"), std::string::npos) << all;
  // alice made this job, but with the owner gone from the store she gets the same two codes as bob
  // does in the test above.
  EXPECT_EQ(cimErrorCode(get(kAlice, id).body), kNotFound);
  EXPECT_EQ(cimErrorCode(get(kAdmin, id).body), -1);
  EXPECT_EQ(cimErrorCode(remove(kAlice, id).body), kAccessDenied);
  EXPECT_EQ(valueOf(remove(kAdmin, id).body, "<RETURNVALUE"), "0");
}

}  // namespace
