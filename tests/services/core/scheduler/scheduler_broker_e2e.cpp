// The scheduler as a client meets it: the built module, loaded by the
// in-house broker, with the stub tool in place of the method-invocation tool
// and the real clock. A job scheduled a few seconds ahead runs within one
// period of the scheduling thread (5 seconds); job control starts runs at
// once (RequestStateChange(Start), "run now").
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <signal.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "StubTool.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"
#include "zarn/host/Broker.h"

using namespace ZARN::Host;
using namespace sched_test;

namespace {

// The test program plays two roles. With this variable set it is the second process of the restart
// test, where SchedulerEndToEnd skips itself; without it, SecondProcess does.
const char SECOND_PROCESS[] = "ZARN_SCHEDULER_E2E_SECOND_PROCESS";
// Has no keys, which suits Create and enumeration. Delete acts on one job and needs a copy with
// its InstanceID added.
const CimObjectPath JOBS("root/cimv2", "ZARN_ScheduledJob");
const CimObjectPath SERVICE("root/cimv2", "ZARN_SchedulerService");

bool waitFor(const std::function<bool()>& condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tried at least once, even with a limit of 0 seconds. The steady clock keeps
  // the limit right if the wall clock is set meanwhile.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The local time of day `ahead` seconds from now, as the interval Create
// takes; waits past midnight rather than wrap into tomorrow.
CimValue timeOfDayAhead(int ahead) {
  for (;;) {
    const time_t at = time(nullptr) + ahead;
    struct tm now {}, then {};
    const time_t current = time(nullptr);
    localtime_r(&current, &now);
    localtime_r(&at, &then);
    // At 23:59:59 with 2 seconds ahead, `then` falls on the next day; the loop sleeps a second and
    // then gets 00:00:02.
    if (then.tm_mday == now.tm_mday) {
      // Seconds since midnight: 10:30:02 gives 37,802. The largest value, for 23:59:59, is 86,399
      // and so stays below the full day that Create refuses.
      const uint64_t seconds = then.tm_hour * 3600 + then.tm_min * 60 + then.tm_sec;
      return CimValue::dateTime(CimDateTime::interval(seconds * 1000000));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

class SchedulerBroker {
 public:
  SchedulerBroker() : m_broker({ZARN_MODULE_DIR}) {
    for (const char* name : {"ZARN_ScheduledJob", "ZARN_SchedulerService"}) {
      ProviderRegistration reg;
      reg.className = name;
      reg.providerName = std::string(name) + "_Provider";
      reg.location = "ZARN_Internal_Module";
      reg.nameSpaces = {"root/cimv2"};
      // The registration stands left of &&, so it is made even after an earlier one failed, and
      // one failure keeps m_ready false.
      m_ready = m_broker.registerProvider(reg).ok() && m_ready;
    }
  }
  bool ready() const { return m_ready; }

  // Create; the InstanceID, or the empty text with the return value in `refused`.
  std::string create(const MethodArgs& args, uint64_t* returned = nullptr) {
    MethodResult r = m_broker.invokeMethod(CallContext::unauthenticated(), JOBS, "Create", args);
    EXPECT_TRUE(r.ok()) << r.status.message;
    if (returned) *returned = r.returnValue.isNull() ? 99 : r.returnValue.asUnsigned();
    const CimValue* id = r.outArg("InstanceID");
    return id && !id->isNull() && !r.returnValue.isNull() && r.returnValue.asUnsigned() == 0 ? id->asString()
                                                                                                : std::string();
  }
  std::vector<CimInstance> jobs() {
    RequestResult r = m_broker.enumerateInstances(CallContext::unauthenticated(), JOBS);
    EXPECT_TRUE(r.ok()) << r.status.message;
    return r.instances;
  }
  const CimValue* property(const std::string& id, const char* name) {
    m_last = jobs();
    for (const CimInstance& job : m_last) {
      const CimValue* key = job.get("InstanceID");
      if (key && key->asString() == id) return job.get(name);
    }
    return nullptr;
  }
  uint64_t invoke(const CimObjectPath& path, const char* method) {
    MethodResult r = m_broker.invokeMethod(CallContext::unauthenticated(), path, method);
    EXPECT_TRUE(r.ok()) << method << ": " << r.status.message;
    return r.returnValue.isNull() ? 99 : r.returnValue.asUnsigned();
  }
  // RequestStateChange (or KillJob when `state` is negative: -1 without,
  // -2 with DeleteOnKill) of job `id` as `context`: the return value, or
  // 1000 + the CMPI status when it failed.
  uint64_t control(const std::string& id, int state, const CallContext& context = CallContext::unauthenticated()) {
    CimObjectPath target = JOBS;
    target.addKey("InstanceID", CimValue::string(id));
    MethodResult r = state < 0 ? m_broker.invokeMethod(context, target, "KillJob",
                                                       {{"DeleteOnKill", CimValue::boolean(state == -2)}})
                               : m_broker.invokeMethod(context, target, "RequestStateChange",
                                                       {{"RequestedState", CimValue::uint16(static_cast<uint16_t>(state))}});
    if (!r.ok()) return 1000 + static_cast<uint64_t>(r.status.rc);
    return r.returnValue.isNull() ? 99 : r.returnValue.asUnsigned();
  }
  std::string state(const std::string& id) {
    const CimValue* s = property(id, "JobState");
    return s == nullptr ? "gone" : s->isNull() ? "null" : std::to_string(s->asUnsigned());
  }
  std::string text(const std::string& id, const char* name) {
    const CimValue* v = property(id, name);
    return v == nullptr || v->isNull() ? "null" : v->asString();
  }
  Broker& broker() { return m_broker; }

 private:
  Broker m_broker;
  bool m_ready = true;
  std::vector<CimInstance> m_last;
};

MethodArgs jobArgs(const std::string& path, const CimValue& at, uint32_t runs) {
  return {{"ObjectPath", CimValue::string(path)},
          {"MethodName", CimValue::string("Run")},
          {"JobRunTimes", CimValue::uint32(runs)},
          {"RunStartInterval", at}};
}

std::string runtimeFile() {
  return zarn_test::readFile(ZARN::installPath("var/lib/zarn/core/provider/provider-runtime.xml"));
}

class SchedulerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second process has to find the store and the recorded calls as the first left them, so
    // nothing is laid out again there.
    if (std::getenv(SECOND_PROCESS) != nullptr) GTEST_SKIP();
    layOutCoreService(ZARN::installRoot());
    installRecordingTool();
  }
};

TEST_F(SchedulerEndToEnd, CreateRunEnumerateDeleteAndTheService) {
  // The recorded calls and the tool's output are prepared before the broker exists, because the
  // scheduling thread runs the tool on its own time.
  clearToolCalls();
  setToolOutput("invoked; all is well\n");
  SchedulerBroker b;
  ASSERT_TRUE(b.ready());

  uint64_t returned = 0;
  EXPECT_EQ("", b.create({{"ObjectPath", CimValue::string("p")}, {"MethodName", CimValue::string("m")},
                          {"RunMonth", CimValue::uint8(3)}},
                         &returned));
  EXPECT_EQ(1u, returned);

  // A shell would act on the quotes, the semicolon and the $( ). The path is expected below as one
  // unchanged argument after -c.
  const std::string path = "root/cimv2:ZARN_Backup.Name=\"it's; $(reboot)\"";
  const std::string id = b.create(jobArgs(path, timeOfDayAhead(2), 0));
  // The number is still 0, so the refused request before it has used none up.
  ASSERT_EQ("ZARN_ScheduledJob:0", id);
  const CimValue* start = b.property(id, "ScheduledStartTime");
  ASSERT_TRUE(start && !start->isNull());
  EXPECT_FALSE(start->asDateTime().isInterval());

  // Runs within the next period of the scheduling thread; its output is the status.
  ASSERT_TRUE(waitFor(
      [&] {
        const CimValue* status = b.property(id, "JobStatus");
        return status && !status->isNull() && status->asString() == "invoked; all is well\n";
      },
      15));
  const std::vector<std::vector<std::string>> calls = toolCalls(true);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ((std::vector<std::string>{"-c", path, "-m", "Run"}), calls[0]);
  // With a run count of 0 the job stays in the store after its run, until Delete removes it.
  EXPECT_NE(std::string::npos, runtimeFile().find(id));

  CimObjectPath target = JOBS;
  target.addKey("InstanceID", CimValue::string(id));
  EXPECT_EQ(0u, b.invoke(target, "Delete"));
  EXPECT_TRUE(b.jobs().empty());
  EXPECT_EQ(std::string::npos, runtimeFile().find(id));
  EXPECT_EQ(1u, b.invoke(target, "Delete"));  // no such job any more

  RequestResult services = b.broker().enumerateInstances(CallContext::unauthenticated(), SERVICE);
  ASSERT_TRUE(services.ok());
  ASSERT_EQ(1u, services.instances.size());
  const CimObjectPath& service = services.instances[0].path();
  ASSERT_NE(nullptr, service.key("Name"));
  EXPECT_EQ("Scheduler Service", service.key("Name")->asString());
  EXPECT_EQ(0u, b.invoke(service, "StopService"));
  // Stopping a service that is already stopped also counts as success.
  EXPECT_EQ(0u, b.invoke(service, "StopService"));
  EXPECT_EQ(0u, b.invoke(service, "StartService"));
}

int runSecondProcess(const char* filter = "--gtest_filter=SecondProcess.CatchesUpOnceAndReschedules") {
  const pid_t child = fork();
  if (child == 0) {
    setenv(SECOND_PROCESS, "1", 1);
    execl("/proc/self/exe", "scheduler_broker_e2e", filter, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SchedulerEndToEnd, RestartLoadsTheStoreAndCatchesUpAMissedRunOnce) {
  clearToolCalls();
  setToolOutput("");
  SchedulerBroker b;
  ASSERT_TRUE(b.ready());
  RequestResult services = b.broker().enumerateInstances(CallContext::unauthenticated(), SERVICE);
  ASSERT_EQ(1u, services.instances.size());
  const CimObjectPath service = services.instances[0].path();
  const std::string id = b.create(jobArgs("missed while down", timeOfDayAhead(2), 0));
  ASSERT_FALSE(id.empty());
  // Stopped before its first check, the scheduler never runs the job here:
  // this process is down as far as the job is concerned.
  EXPECT_EQ(0u, b.invoke(service, "StopService"));
  // Three seconds carry the clock past the run time set two seconds ahead, and with the scheduler
  // stopped that run is missed.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  ASSERT_EQ(0, runSecondProcess());
  const std::vector<std::vector<std::string>> calls = toolCalls(true);
  ASSERT_EQ(1u, calls.size());
  // Index 0 is "-c", so index 1 is the object path.
  EXPECT_EQ("missed while down", calls[0][1]);
}

// The second process: a new broker and module over the store the first left.
TEST(SecondProcess, CatchesUpOnceAndReschedules) {
  if (std::getenv(SECOND_PROCESS) == nullptr) GTEST_SKIP() << "runs as the second process of the restart test";
  SchedulerBroker b;
  ASSERT_TRUE(b.ready());
  std::vector<CimInstance> jobs = b.jobs();  // the first request makes the scheduler
  ASSERT_EQ(1u, jobs.size());
  // Ten seconds span two periods of the scheduling thread.
  ASSERT_TRUE(waitFor([] { return toolCalls(true).size() == 1; }, 10));
  // Read again, because the first list may still show the missed time instead of the next one.
  jobs = b.jobs();
  const CimValue* start = jobs[0].get("ScheduledStartTime");
  ASSERT_TRUE(start && !start->isNull());
  // The next run is tomorrow's, so the next checks start nothing.
  EXPECT_GT(start->asDateTime().microseconds(),
            static_cast<int64_t>(time(nullptr) + 12 * 3600) * 1000000);
  // Six seconds outlast one period of five, so at least one more check falls within the wait.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  EXPECT_EQ(1u, toolCalls().size());
}

// The stack's settings file with `properties` besides the logging ones.
void writeSettings(const std::string& properties) {
  zarn_test::writeFile(ZARN::installPath("etc/zarn/zarn.xml"),
                       "<ZARN-service><properties><property name=\"log_level\" value=\"info\"/>"
                       "<property name=\"log_file\" value=\"" + ZARN::installPath("var/log/zarn/zarn.log") + "\"/>" +
                           properties + "</properties></ZARN-service>\n");
}

MethodArgs onceArgs(const std::string& path, const char* timeBeforeRemoval = nullptr, uint32_t runs = 1) {
  MethodArgs args = jobArgs(path, timeOfDayAhead(12 * 3600), runs);
  if (timeBeforeRemoval != nullptr) {
    CimDateTime keep;
    EXPECT_TRUE(CimDateTime::parse(timeBeforeRemoval, &keep));
    args.push_back({"TimeBeforeRemoval", CimValue::dateTime(keep)});
  }
  return args;
}

bool alive(int pid) {
  if (pid <= 1 || kill(pid, 0) != 0) return false;
  const std::string stat = zarn_test::readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z' && stat[name + 2] != 'X';
}

// A run that worked, one whose tool exited 1, one ended at the time limit,
// each a job's last run: Completed or Exception with the outcome, then gone
// after a TimeBeforeRemoval of one second (the host's periodic check).
TEST_F(SchedulerEndToEnd, OutcomesOfLastRunsKeptThenRemoved) {
  writeSettings("<property name=\"job_run_timeout\" value=\"1\"/>");
  struct Case {
    const char* what;
    const char* output;
    int status;
    bool hang;
    const char* state;
    uint64_t errorCode;
    const char* description;
  } const cases[] = {
      {"worked", "Return value: 0\n", 0, false, "7", 0, "null"},
      {"exit 1", "CIM_ERR_NOT_FOUND: no such instance\n", 1, false, "10", 1, "CIM_ERR_NOT_FOUND: no such instance"},
      {"time limit", "", 0, true, "10", 256, "did not finish within 1 seconds"},
  };
  SchedulerBroker b;
  ASSERT_TRUE(b.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearToolCalls();
    setToolOutput(c.output);
    setToolStatus(c.status);
    hangTool(c.hang);
    const std::string id = b.create(onceArgs("p", "00000000000001.000000:000"));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(0u, b.control(id, 2));
    ASSERT_TRUE(waitFor([&] { return b.state(id) == c.state; }, 60)) << b.state(id);
    const CimValue* code = b.property(id, "ErrorCode");
    ASSERT_TRUE(code && !code->isNull());
    EXPECT_EQ(c.errorCode, code->asUnsigned());
    EXPECT_EQ(c.description, b.text(id, "ErrorDescription"));
    const CimValue* elapsed = b.property(id, "ElapsedTime");
    ASSERT_TRUE(elapsed && !elapsed->isNull());
    EXPECT_TRUE(elapsed->asDateTime().isInterval());
    ASSERT_TRUE(waitFor([&] { return b.state(id) == "gone"; }, 60));
    hangTool(false);
  }
  writeSettings("");
}

// Ended, then the host restarts: the new process shows the kept outcome.
TEST_F(SchedulerEndToEnd, AKeptOutcomeOutlivesTheProcess) {
  clearToolCalls();
  setToolOutput("CONNECTION_ERROR: connection refused\n");
  setToolStatus(4);
  {
    SchedulerBroker b;
    ASSERT_TRUE(b.ready());
    for (const CimInstance& job : b.jobs()) b.invoke(job.path(), "Delete");
    const std::string id = b.create(onceArgs("kept"));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(0u, b.control(id, 2));
    ASSERT_TRUE(waitFor([&] { return b.state(id) == "10"; }, 60));
  }
  EXPECT_EQ(0, runSecondProcess("--gtest_filter=SecondProcess.ShowsTheKeptOutcome"));
  setToolStatus(0);
}

TEST(SecondProcess, ShowsTheKeptOutcome) {
  if (std::getenv(SECOND_PROCESS) == nullptr) GTEST_SKIP() << "runs as the second process of a restart test";
  SchedulerBroker b;
  ASSERT_TRUE(b.ready());
  std::vector<CimInstance> jobs = b.jobs();
  ASSERT_EQ(1u, jobs.size());
  const std::string id = jobs[0].get("InstanceID")->asString();
  EXPECT_EQ("10", b.state(id));
  EXPECT_EQ(4u, b.property(id, "ErrorCode")->asUnsigned());
  EXPECT_EQ("CONNECTION_ERROR: connection refused", b.text(id, "ErrorDescription"));
  EXPECT_EQ(0u, b.invoke(jobs[0].path(), "Delete"));
}

// Every request on a waiting job and the refused ones; another user may
// change nothing; the owner and an administrator may.
TEST_F(SchedulerEndToEnd, RequestsRefusalsAndRights) {
  writeSettings("<property name=\"job_users\" value=\"alice bob\"/><property name=\"job_admins\" value=\"keeper\"/>");
  clearToolCalls();
  const CallContext alice = CallContext::forUser("alice"), bob = CallContext::forUser("bob"),
                    keeper = CallContext::forUser("keeper");
  SchedulerBroker b;
  ASSERT_TRUE(b.ready());
  for (const CimInstance& job : b.jobs()) b.invoke(job.path(), "Delete");
  MethodResult created = b.broker().invokeMethod(alice, JOBS, "Create", onceArgs("mine", nullptr, 0));
  ASSERT_TRUE(created.ok());
  const std::string id = created.outArg("InstanceID")->asString();
  const std::string stored = runtimeFile();
  for (int request : {2, 3, 4, 5, -1, -2}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(1000u + CMPI_RC_ERR_ACCESS_DENIED, b.control(id, request, bob));
  }
  EXPECT_EQ(stored, runtimeFile());
  EXPECT_EQ("2", b.state(id));
  struct Step {
    int request;
    const CallContext* who;
    uint64_t returned;
    const char* state;
  } const steps[] = {
      {3, &alice, 0, "5"},  {3, &keeper, 0, "5"}, {6, &alice, 5, "5"},   {2, &keeper, 0, "2"},
      {4, &alice, 0, "8"},  {2, &alice, 4097, "8"}, {3, &alice, 4097, "8"}, {-1, &alice, 4097, "8"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.request);
    EXPECT_EQ(s.returned, b.control(id, s.request, *s.who));
    EXPECT_EQ(s.state, b.state(id));
  }
  EXPECT_TRUE(toolCalls().empty());
  EXPECT_EQ(1000u + CMPI_RC_ERR_NOT_FOUND, b.control("ZARN_ScheduledJob:999", 3, alice));
  writeSettings("");
}

// Terminate and Kill of a run that hangs end the tool and the child it
// started; 30 MB of output reach the instance and the store bounded.
TEST_F(SchedulerEndToEnd, HangingRunsEndAndHugeOutputIsBounded) {
  SchedulerBroker b;
  ASSERT_TRUE(b.ready());
  for (const CimInstance& job : b.jobs()) b.invoke(job.path(), "Delete");
  for (int request : {4, 5}) {
    SCOPED_TRACE(request);
    clearToolCalls();
    hangTool(true);
    const std::string id = b.create(onceArgs("hangs", nullptr, 0));
    EXPECT_EQ(0u, b.control(id, 2));
    ASSERT_TRUE(waitFor([] { return hangingPids().size() == 2; }, 60));
    const std::vector<int> pids = hangingPids();
    EXPECT_EQ(4096u, b.control(id, request));
    EXPECT_EQ(request == 4 ? "8" : "9", b.state(id));
    EXPECT_TRUE(waitFor([&] { return !alive(pids[0]) && !alive(pids[1]); }, 60));
    EXPECT_TRUE(waitFor([&] {
      const CimValue* code = b.property(id, "ErrorCode");
      return code && !code->isNull() && code->asUnsigned() == (request == 4 ? 257u : 258u);
    }, 60));
    hangTool(false);
  }
  clearToolCalls();
  setToolBulkOutput(30ull * 1024 * 1024);
  setToolOutput("\nthe end\n");
  const std::string id = b.create(onceArgs("talks", nullptr, 0));
  EXPECT_EQ(0u, b.control(id, 2));
  ASSERT_TRUE(waitFor([&] { return b.text(id, "JobStatus").find("the end") != std::string::npos; }, 120));
  const std::string status = b.text(id, "JobStatus");
  EXPECT_LE(status.size(), 65536u);
  EXPECT_NE(std::string::npos, status.find(" bytes left out ...]"));
  EXPECT_LT(runtimeFile().size(), 200u * 1024);
  setToolBulkOutput(0);
}

}  // namespace
