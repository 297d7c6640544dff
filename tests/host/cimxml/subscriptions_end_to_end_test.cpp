// Filters and listener destinations through a real zarn-cimd, as a
// subscription manager makes them: created, fetched by the name the
// creation answered, listed under their base class, refused when the query
// cannot be served, invisible to other users, kept across a restart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "SubscriptionClient.h"
#include "SubscriptionFakes.h"
#include "zarn/cimxml/common/CimStatusCode.h"

using namespace cimd_test;
using namespace ZARN::CimXml;

namespace {

// Drives a real host process through SubscriptionClient, with a root directory and a process for
// each test. SetUp writes the settings and the users before start() launches the host on them. The
// instance name that a creation answers is the handle for the later fetches, reference lookups and
// deletions. Clients are built for the port of the running host, so they must be made anew after
// each start().
const char kPassword[] = "tell-me-when";

class SubscriptionsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the roots apart. ZARN_ROOT must be set, since a std::string cannot be
    // built from a null pointer.
    root = std::string(std::getenv("ZARN_ROOT")) + "/subscriptions-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    layOutRoot(root);
    // This makes keeper the administrator; the three users otherwise differ in nothing but their
    // names.
    writeStackSettings(root, {{"job_admins", "keeper"}});
    for (const char* user : {"alice", "bob", "keeper"}) ASSERT_TRUE(addUser(root + "/users", user, kPassword));
    start();
  }
  void start() {
    // Destroys the old process object before the new one is built. The reset below alone would
    // construct the new host first, and on a restart two would work on the same root.
    host.reset();
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"},
                                      {"class_files", classFilesWithIndications(root)}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  SubscriptionClient as(const std::string& user) const { return SubscriptionClient(host->port(), user, kPassword); }

  std::string root;
  std::unique_ptr<CimdProcess> host;
};

TEST_F(SubscriptionsEndToEnd, FiltersAndDestinationsAreTheirOwnersAndOutliveARestart) {
  const SubscriptionClient alice = as("alice"), bob = as("bob"), keeper = as("keeper");
  const SubscriptionClient::Answer d = alice.createDestination("alice-listener", "http://127.0.0.1:9/");
  ASSERT_EQ(d.code, 0) << d.body;
  const SubscriptionClient::Answer f =
      alice.createFilter("alice-runs", "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA ZARN_ScheduledJob");
  ASSERT_EQ(f.code, 0) << f.body;
  EXPECT_NE(f.instanceName.find("alice-runs"), std::string::npos) << f.instanceName;

  SubscriptionClient::Answer got = alice.getInstance(f.instanceName);
  ASSERT_EQ(got.code, 0) << got.body;
  EXPECT_NE(got.body.find("SourceInstance ISA ZARN_ScheduledJob"), std::string::npos) << got.body;
  EXPECT_EQ(SubscriptionClient::instanceNames(alice.enumerateNames("CIM_ListenerDestination").body).size(), 1u);
  SubscriptionClient::Answer refs = alice.referenceNames(f.instanceName);
  EXPECT_EQ(refs.code, 0) << refs.body;
  // No subscription joins the filter to a destination yet, so the lookup succeeds with an empty
  // result instead of failing.
  EXPECT_EQ(refs.body.find("<OBJECTPATH>"), std::string::npos) << refs.body;

  // Another user sees nothing of them and cannot delete them; the
  // administrator sees them.
  EXPECT_EQ(bob.getInstance(f.instanceName).code, CIM_NOT_FOUND);
  // The answer is "not found", not "access denied", so bob does not even learn that the instance
  // exists.
  EXPECT_EQ(bob.deleteInstance(d.instanceName).code, CIM_NOT_FOUND);
  EXPECT_TRUE(SubscriptionClient::instanceNames(bob.enumerateNames("CIM_IndicationFilter").body).empty());
  EXPECT_EQ(SubscriptionClient::instanceNames(keeper.enumerateNames("CIM_IndicationFilter").body).size(), 1u);

  // Restarts on the same root without laying it out again, so what alice finds afterwards must
  // have been kept outside the old process.
  start();
  const SubscriptionClient alice2 = as("alice"), keeper2 = as("keeper");
  got = alice2.getInstance(d.instanceName);
  ASSERT_EQ(got.code, 0) << got.body << host->log();
  EXPECT_NE(got.body.find("http://127.0.0.1:9/"), std::string::npos) << got.body;
  EXPECT_EQ(alice2.deleteInstance(f.instanceName).code, 0);
  // The administrator may delete what alice owns, and the next line checks through her own login
  // that it is really gone.
  EXPECT_EQ(keeper2.deleteInstance(d.instanceName).code, 0);
  EXPECT_EQ(alice2.getInstance(d.instanceName).code, CIM_NOT_FOUND);
}

TEST_F(SubscriptionsEndToEnd, AQueryThatCannotBeServedIsRefused) {
  const SubscriptionClient alice = as("alice");
  struct Case {
    const char* query;
    const char* language;
    int code;
  } cases[] = {
      {"SELECT * FROM CIM_InstModification WHERE SourceInstance.JobState > 4", "WQL", CIM_NOT_SUPPORTED},
      {"SELECT * FROM CIM_InstModification", "XPath", 14},   // query language not supported
      {"SELECT FROM WHERE", "DMTF:CQL", 15},                  // invalid query
      {"SELECT * FROM ZARN_ScheduledJob", "WQL", 15},         // no indication class
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives the filters the names f1 to f4, so no refusal can be due to a name used
    // twice.
    SCOPED_TRACE(c.query);
    EXPECT_EQ(alice.createFilter("f" + std::to_string(++n), c.query, c.language).code, c.code);
  }
  // A refusal must also leave nothing behind: a filter stored before its query was checked would
  // show up here.
  EXPECT_TRUE(SubscriptionClient::instanceNames(alice.enumerateNames("CIM_IndicationFilter").body).empty());
}

}  // namespace
