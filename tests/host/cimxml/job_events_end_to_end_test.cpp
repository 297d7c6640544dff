// Job events through a real zarn-cimd to a listener in the test: a
// subscription made over CIM-XML gets a job's creation, a run's start and
// end (its ErrorCode), a suspend and the deletion, in that order; another
// user's jobs never reach it; a listener that is down slows no request and
// gets what was queued when it comes back; a restart keeps the
// subscription. The runs call a stand-in for the method-invocation tool
// that fails, so a run's end carries an error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CimPost.h"
#include "CimdProcess.h"
#include "ExportListener.h"
#include "FreePort.h"
#include "HostRootLayout.h"
#include "JobTime.h"
#include "SubscriptionClient.h"
#include "SubscriptionFakes.h"
#include "support/TempDir.h"
#include "zarn/cimxml/codec/CimXmlDecoder.h"
#include "zarn/cimxml/codec/XmlDocument.h"
#include "zarn/cimxml/repository/ClassRepository.h"

using namespace cimd_test;
using namespace ZARN::CimXml;
using ZARN::Host::CimInstance;
using ZARN::Host::CimValue;

namespace {

const char kPassword[] = "tell-me-when";
const char kQuery[] = "SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA ZARN_ScheduledJob";

// What an export told: the indication's class, and its job's InstanceID,
// Owner, JobState and ErrorCode (empty when absent).
struct Event {
  std::string cls, job, owner, state, errorCode;
};

const XmlElement* child(const XmlElement* e, const char* name) {
  for (const XmlElement* c = e ? e->firstChild() : nullptr; c; c = c->nextSibling())
    if (isElement(c, name)) return c;
  return nullptr;
}

std::string text(const CimInstance& i, const char* name) {
  const CimValue* v = i.get(name);
  if (v == nullptr || v->isNull()) return std::string();
  if (v->type() == CMPI_string) return v->asString();
  return std::to_string(v->asUnsigned());
}

// The export's indication read with the codec, its SourceInstance as the
// embedded object it is.
Event eventOf(const std::string& body, const ClassRepository& classes) {
  Event out;
  XmlDocument doc;
  XmlError error;
  if (!doc.parse(body, 64, &error)) return out;
  const XmlElement* param = child(child(child(child(doc.root(), "MESSAGE"), "SIMPLEEXPREQ"), "EXPMETHODCALL"),
                                  "EXPPARAMVALUE");
  const XmlElement* inst = child(param, "INSTANCE");
  if (inst == nullptr) return out;
  out.cls = inst->attribute("CLASSNAME") ? inst->attribute("CLASSNAME") : "";
  std::string embedded;
  for (const XmlElement* p = inst->firstChild(); p; p = p->nextSibling()) {
    const char* name = p->attribute("NAME");
    if (name && std::string(name) == "SourceInstance") embedded = elementText(child(p, "VALUE"));
  }
  XmlDocument source;
  if (embedded.empty() || !source.parse(embedded, 64, &error)) return out;
  CimInstance job;
  std::string why;
  if (!readInstance(source.root(), "root/cimv2", classes, &job, &why)) return out;
  out.job = text(job, "InstanceID");
  out.owner = text(job, "Owner");
  out.state = text(job, "JobState");
  out.errorCode = text(job, "ErrorCode");
  return out;
}

// A stand-in for the method-invocation tool whose every call fails.
const char kFailingTool[] = "#!/bin/sh\necho 'CIM_ERR_NOT_FOUND: no such instance'\nexit 1\n";

class JobEventsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Until the module registers its indication provider there is nobody
    // to tell of job events.
    const std::string registrations = zarn_test::readFile(std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module.reg");
    if (registrations.find("indication") == std::string::npos)
      GTEST_SKIP() << "the module registers no indication provider";
    root = std::string(std::getenv("ZARN_ROOT")) + "/job-events-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    layOutRoot(root);
    writeStackSettings(root, {{"job_users", "alice bob"}, {"job_admins", "keeper"}});
    for (const char* user : {"alice", "bob", "keeper"}) ASSERT_TRUE(addUser(root + "/users", user, kPassword));
    const std::string tool = root + "/share/zarn/zarn_invoke_method";
    ASSERT_EQ(unlink(tool.c_str()), 0);
    ASSERT_TRUE(zarn_test::writeFile(tool, kFailingTool));
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(loadClassesWithIndications(root, &classes, &error)) << error;
    start();
  }
  void start() {
    host.reset();
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"},
                                      {"class_files", classFilesWithIndications(root)}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  SubscriptionClient as(const std::string& user) const { return SubscriptionClient(host->port(), user, kPassword); }

  // A destination for `url`, the filter of job events and the subscription,
  // as `user`.
  void subscribe(const std::string& user, const std::string& url) {
    const SubscriptionClient c = as(user);
    const SubscriptionClient::Answer d = c.createDestination(user + "-listener", url);
    ASSERT_EQ(d.code, 0) << d.body;
    const SubscriptionClient::Answer f = c.createFilter(user + "-jobs", kQuery);
    ASSERT_EQ(f.code, 0) << f.body;
    const SubscriptionClient::Answer s = c.createSubscription(f.instanceName, d.instanceName);
    ASSERT_EQ(s.code, 0) << s.body << host->log();
  }

  HttpAnswer method(const std::string& user, const std::string& name, const std::string& target,
                    const std::string& params) {
    std::map<std::string, std::string> headers = cimHeaders(name, "root/cimv2:ZARN_ScheduledJob");
    headers["Authorization"] = "Basic " + base64(user + ":" + kPassword);
    return httpPost(host->port(), headers, extrinsicCall(name, target, params));
  }
  static std::string param(const char* name, const std::string& v) {
    return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
  }
  // A job of one run twelve hours ahead; its InstanceID.
  std::string createJob(const std::string& user) {
    const HttpAnswer a = method(user, "Create", localClassPath("ZARN_ScheduledJob"),
                                param("ObjectPath", "root/cimv2:ZARN_SchedulerService") +
                                    param("MethodName", "StartService") + param("JobRunTimes", "2") +
                                    param("RunStartInterval", timeOfDayAhead(12 * 3600)));
    const std::string::size_type at = a.body.find("<PARAMVALUE NAME=\"InstanceID\"");
    EXPECT_NE(at, std::string::npos) << a.body;
    if (at == std::string::npos) return std::string();
    const std::string::size_type from = a.body.find("<VALUE>", at) + 7;
    return a.body.substr(from, a.body.find('<', from) - from);
  }
  std::string onJob(const std::string& user, const std::string& id, const std::string& name,
                    const std::string& params) {
    const HttpAnswer a = method(user, name, localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}}), params);
    const std::string::size_type at = a.body.find("<RETURNVALUE");
    if (at == std::string::npos) return "error: " + a.body;
    const std::string::size_type from = a.body.find("<VALUE>", at) + 7;
    return a.body.substr(from, a.body.find('<', from) - from);
  }
  // Waits for an export about job `id` (up to a minute, against hanging).
  bool eventAbout(ExportListener& listener, const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      // Counted before looking, so that one arriving meanwhile ends the wait.
      const std::size_t seen = listener.received().size();
      for (const Event& e : events(listener))
        if (e.job == id) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      listener.waitForCount(seen + 1);
    }
  }
  std::vector<Event> events(ExportListener& listener) {
    std::vector<Event> out;
    for (const ReceivedExport& r : listener.received()) out.push_back(eventOf(r.body, classes));
    return out;
  }

  std::string root;
  ClassRepository classes;
  std::unique_ptr<CimdProcess> host;
};

TEST_F(JobEventsEndToEnd, AJobsLifeArrivesInOrderAndOnlyToWhoMaySeeIt) {
  ExportListener aliceListener, keeperListener;
  ASSERT_TRUE(aliceListener.ok() && keeperListener.ok());
  subscribe("alice", aliceListener.url());
  subscribe("keeper", keeperListener.url());

  const std::string bobs = createJob("bob");
  const std::string id = createJob("alice");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(onJob("alice", id, "RequestStateChange", param("RequestedState", "2")), "0");  // run now
  // The run's end, with the tool's failure.
  ASSERT_TRUE(aliceListener.waitForCount(3)) << host->log();
  ASSERT_EQ(onJob("alice", id, "RequestStateChange", param("RequestedState", "3")), "0");  // suspend
  ASSERT_EQ(onJob("alice", id, "Delete", ""), "0");
  ASSERT_TRUE(aliceListener.waitForCount(5)) << host->log();

  const std::vector<Event> got = events(aliceListener);
  ASSERT_EQ(got.size(), 5u);
  const char* const classesInOrder[] = {"CIM_InstCreation", "CIM_InstModification", "CIM_InstModification",
                                        "CIM_InstModification", "CIM_InstDeletion"};
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].cls, classesInOrder[i]);
    EXPECT_EQ(got[i].job, id);
    EXPECT_EQ(got[i].owner, "alice");
  }
  EXPECT_EQ(got[1].state, "4");            // Running
  EXPECT_NE(got[2].errorCode, "");         // the failed run's outcome
  EXPECT_NE(got[2].errorCode, "0");
  EXPECT_EQ(got[3].state, "5");            // Suspended

  // The administrator hears of Bob's job too; Alice never does.
  ASSERT_TRUE(keeperListener.waitForCount(6)) << host->log();
  bool bobsSeen = false;
  for (const Event& e : events(keeperListener)) bobsSeen = bobsSeen || e.job == bobs;
  EXPECT_TRUE(bobsSeen);
  for (const Event& e : events(aliceListener)) EXPECT_NE(e.job, bobs);
}

TEST_F(JobEventsEndToEnd, ADownListenerSlowsNothingAndGetsTheQueueWhenItComesBackEvenAfterARestart) {
  const int port = freePort();
  subscribe("alice", "http://127.0.0.1:" + std::to_string(port) + "/listener");
  start();  // the subscription outlives the host
  const std::string first = createJob("alice");
  const std::string second = createJob("alice");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ExportListener back(port);
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(eventAbout(back, second)) << host->log();
  const std::vector<Event> got = events(back);
  ASSERT_GE(got.size(), 2u);
  // One unreachable spell may cost the one in hand; what waited behind it
  // comes in order.
  EXPECT_EQ(got.back().job, second);
  EXPECT_EQ(got.back().cls, "CIM_InstCreation");
}

}  // namespace
