// The job provider's indications as a broker receives them: the built module,
// loaded by the in-house broker, with the stub tool in place of the
// method-invocation tool. Runs are started by job control ("run now"), so no
// test waits for a time of day. What the sink receives is compared in order:
// the module queues indications in the order things happen and sends them
// from one thread, so an event that built nothing is shown by the next one
// that did arriving first.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "StubTool.h"
#include "zarn/InstallRoot.h"
#include "zarn/host/Broker.h"

using namespace ZARN::Host;
using namespace sched_test;

namespace {

const CimObjectPath JOBS("root/cimv2", "ZARN_ScheduledJob");
const char kAll[] = "SELECT * FROM CIM_InstIndication WHERE SourceInstance ISA ZARN_ScheduledJob";

// Collects what the broker's sink is handed, on the module's thread.
class Listener {
 public:
  void take(const std::string& ns, const CimInstance& indication) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.emplace_back(ns, indication);
    m_changed.notify_all();
  }
  // The first `n` received, waiting (up to a minute, only a hang takes that
  // long) until there are that many.
  std::vector<CimInstance> first(size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_received.size() >= n; });
    std::vector<CimInstance> out;
    for (size_t i = 0; i < n && i < m_received.size(); ++i) out.push_back(m_received[i].second);
    return out;
  }
  std::vector<std::string> nameSpaces() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& r : m_received) out.push_back(r.first);
    return out;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<std::string, CimInstance>> m_received;
};

ProviderRegistration registration(const char* cls, bool indication) {
  ProviderRegistration reg;
  reg.className = cls;
  reg.providerName = indication ? "ZARN_ScheduledJob_Provider" : std::string(cls) + "_Provider";
  reg.location = "ZARN_Internal_Module";
  reg.nameSpaces = {"root/cimv2"};
  reg.instance = reg.method = !indication;
  reg.indication = indication;
  return reg;
}

class JobIndications : public ::testing::Test {
 protected:
  void SetUp() override {
    layOutCoreService(ZARN::installRoot());
    installRecordingTool();
    clearToolCalls();
    setToolOutput("Return value: 0\n");
    setToolStatus(0);
    broker.reset(new Broker({ZARN_MODULE_DIR}));
    for (const char* cls : {"ZARN_ScheduledJob", "ZARN_SchedulerService"}) {
      ASSERT_TRUE(broker->registerProvider(registration(cls, false)).ok()) << cls;
    }
    for (const char* cls : {"CIM_InstCreation", "CIM_InstModification", "CIM_InstDeletion"}) {
      ASSERT_TRUE(broker->registerProvider(registration(cls, true)).ok()) << cls;
    }
    broker->setIndicationSink(
        [this](const std::string& ns, const CimInstance& indication) { listener.take(ns, indication); });
    for (const CimInstance& job : broker->enumerateInstances(CallContext::unauthenticated(), JOBS).instances) {
      broker->invokeMethod(CallContext::unauthenticated(), job.path(), "Delete");
    }
  }
  void TearDown() override { broker.reset(); }

  CimStatus activate(const char* cls = "CIM_InstIndication", const char* query = kAll) {
    return broker->activateFilter(CallContext::unauthenticated(), "root/cimv2", cls, query, "WQL");
  }
  CimStatus deactivate(const char* cls = "CIM_InstIndication", const char* query = kAll) {
    return broker->deactivateFilter(CallContext::unauthenticated(), "root/cimv2", cls, query, "WQL");
  }
  // A job that would run five times, the first in twelve hours.
  std::string create(const char* path = "p") {
    MethodResult r = broker->invokeMethod(
        CallContext::unauthenticated(), JOBS, "Create",
        {{"ObjectPath", CimValue::string(path)},
         {"MethodName", CimValue::string("Run")},
         {"JobRunTimes", CimValue::uint32(5)},
         {"RunStartInterval", CimValue::dateTime(CimDateTime::interval(uint64_t(12) * 3600 * 1000000))}});
    const CimValue* id = r.outArg("InstanceID");
    EXPECT_TRUE(r.ok() && id && !id->isNull()) << r.status.message;
    return id && !id->isNull() ? id->asString() : std::string();
  }
  CimObjectPath path(const std::string& id) {
    CimObjectPath p = JOBS;
    p.addKey("InstanceID", CimValue::string(id));
    return p;
  }
  uint64_t call(const std::string& id, const char* method, const MethodArgs& args = {}) {
    MethodResult r = broker->invokeMethod(CallContext::unauthenticated(), path(id), method, args);
    EXPECT_TRUE(r.ok()) << method << ": " << r.status.message;
    return r.returnValue.isNull() ? 99 : r.returnValue.asUnsigned();
  }
  uint64_t requestState(const std::string& id, uint16_t state) {
    return call(id, "RequestStateChange", {{"RequestedState", CimValue::uint16(state)}});
  }

  Listener listener;
  std::unique_ptr<Broker> broker;
};

const CimInstance& embedded(const CimInstance& indication, const char* name) {
  static const CimInstance none;
  const CimValue* v = indication.get(name);
  return v && !v->isNull() && v->type() == CMPI_instance ? v->asInstance() : none;
}

std::string text(const CimInstance& instance, const char* name) {
  const CimValue* v = instance.get(name);
  if (v == nullptr) return "absent";
  if (v->isNull()) return "null";
  if (v->type() == CMPI_string) return v->asString();
  if (v->type() == CMPI_dateTime) return "datetime";
  return std::to_string(v->asUnsigned());
}

// One line per indication: its class, and of the job now and before: the
// InstanceID, JobState and ErrorCode.
std::string describe(const CimInstance& ind) {
  const CimInstance& now = embedded(ind, "SourceInstance");
  std::string line = ind.className() + " " + text(now, "InstanceID") + " state " + text(now, "JobState") +
                     " error " + text(now, "ErrorCode");
  if (ind.get("PreviousInstance") != nullptr) {
    const CimInstance& before = embedded(ind, "PreviousInstance");
    line += " (was " + text(before, "JobState") + ")";
  }
  return line;
}

TEST_F(JobIndications, ALifeFromCreationToDeletionArrivesInOrder) {
  ASSERT_TRUE(activate().ok());
  const std::string id = create();
  ASSERT_FALSE(id.empty());
  // A run that works, then one that fails; each ends before the next starts.
  EXPECT_EQ(0u, requestState(id, 2));
  ASSERT_EQ(listener.first(3).size(), 3u);
  setToolOutput("CIM_ERR_NOT_FOUND: no such instance\n");
  setToolStatus(1);
  EXPECT_EQ(0u, requestState(id, 2));
  ASSERT_EQ(listener.first(5).size(), 5u);
  EXPECT_EQ(0u, requestState(id, 3));  // suspend
  EXPECT_EQ(0u, call(id, "Delete"));

  const std::vector<CimInstance> got = listener.first(7);
  std::vector<std::string> lines;
  for (const CimInstance& ind : got) lines.push_back(describe(ind));
  const std::vector<std::string> expected = {
      "CIM_InstCreation " + id + " state 2 error null",
      "CIM_InstModification " + id + " state 4 error null (was 2)",
      "CIM_InstModification " + id + " state 2 error 0 (was 4)",
      "CIM_InstModification " + id + " state 4 error null (was 2)",
      "CIM_InstModification " + id + " state 2 error 1 (was 4)",
      "CIM_InstModification " + id + " state 5 error 1 (was 2)",
      "CIM_InstDeletion " + id + " state 5 error 1",
  };
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(text(embedded(got[4], "SourceInstance"), "ErrorDescription"), "CIM_ERR_NOT_FOUND: no such instance");
  for (const std::string& ns : listener.nameSpaces()) EXPECT_EQ(ns, "root/cimv2");
  std::vector<std::string> identifiers;
  for (const CimInstance& ind : got) {
    SCOPED_TRACE(describe(ind));
    EXPECT_EQ(text(ind, "SourceInstanceModelPath"),
              "root/cimv2:ZARN_ScheduledJob.InstanceID=\"" + id + "\"");
    EXPECT_EQ(text(ind, "IndicationTime"), "datetime");
    EXPECT_NE(text(ind, "SourceInstanceHost"), "null");
    EXPECT_EQ(embedded(ind, "SourceInstance").className(), "ZARN_ScheduledJob");
    const std::string identifier = text(ind, "IndicationIdentifier");
    for (const std::string& seen : identifiers) EXPECT_NE(identifier, seen);
    identifiers.push_back(identifier);
  }
  ASSERT_TRUE(deactivate().ok());
}

// Without a filter for them none is built: the first indication to arrive
// after a filter is made active again is of what happened after.
TEST_F(JobIndications, NoneWithoutAnActiveFilterOrForAnotherClass) {
  const std::string before = create("before");
  EXPECT_EQ(0u, call(before, "Delete"));

  ASSERT_TRUE(activate("CIM_InstDeletion", "SELECT * FROM CIM_InstDeletion").ok());
  ASSERT_TRUE(activate().ok());
  ASSERT_TRUE(deactivate().ok());
  const std::string onlyDeletion = create("only deletion");
  EXPECT_EQ(0u, call(onlyDeletion, "Delete"));
  ASSERT_TRUE(deactivate("CIM_InstDeletion", "SELECT * FROM CIM_InstDeletion").ok());
  const std::string after = create("after the last filter");
  EXPECT_EQ(0u, call(after, "Delete"));

  ASSERT_TRUE(activate("CIM_InstCreation", "SELECT * FROM CIM_InstCreation").ok());
  const std::string again = create("again");
  const std::vector<CimInstance> got = listener.first(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(describe(got[0]), "CIM_InstDeletion " + onlyDeletion + " state 2 error null");
  EXPECT_EQ(describe(got[1]), "CIM_InstCreation " + again + " state 2 error null");
  EXPECT_EQ(0u, call(again, "Delete"));
  ASSERT_TRUE(deactivate("CIM_InstCreation", "SELECT * FROM CIM_InstCreation").ok());
}

// The broker shuts down while indications still wait to be sent: the module
// stops its sender and drops them, neither hanging nor sending afterwards.
TEST_F(JobIndications, ShutdownWithIndicationsQueued) {
  ASSERT_TRUE(activate().ok());
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(create());
  for (const std::string& id : ids) call(id, "Delete");
  broker->shutdown();
  const size_t received = listener.nameSpaces().size();
  EXPECT_LE(received, 40u);
  broker.reset();
  EXPECT_EQ(listener.nameSpaces().size(), received);
}

}  // namespace
