// What a user steers through the provider (RequestStateChange, KillJob,
// Delete) and what a run leaves: every transition from every state, the
// refused ones, run now, suspend and resume, the outcome of a run that
// worked, failed or hit the time limit, hanging runs ended with their whole
// process group, changes that cannot be stored, and restarts in between.
// The scheduler's clock is the fixture's; runs are started by the tests
// (run now) or by explicit checks.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "JobOutputLimit.h"
#include "JobRun.h"
#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"
#include "ZARN_ScheduledJob_Provider.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

using cimple::Datetime;
using cimple::Property;
using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

const cimple::uint16 START = 2, SUSPEND = 3, TERMINATE = 4, KILL = 5;

// True while `pid` exists and is no zombie.
bool alive(int pid) {
  if (pid <= 1 || kill(pid, 0) != 0) return false;
  const std::string stat = zarn_test::readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z' && stat[name + 2] != 'X';
}

void writeSettings(const std::string& properties) {
  zarn_test::writeFile(root() + "/etc/zarn/zarn.xml",
                       "<ZARN-service><properties>"
                       "<property name=\"log_level\" value=\"info\"/>"
                       "<property name=\"log_file\" value=\"" + root() + "/var/log/zarn/zarn.log\"/>" +
                           properties + "</properties></ZARN-service>\n");
}

class JobControl : public SchedulerTest {
 public:
  void SetUp() override {
    SchedulerTest::SetUp();
    writeSettings("");
  }
  void TearDown() override {
    hangTool(false);
    SchedulerTest::TearDown();
  }

  // Creates through the provider a daily job at 10:31 (a minute after the
  // fixture's clock) with `runs` runs; its InstanceID.
  std::string create(cimple::uint32 runs, const char* keep = nullptr) {
    Property<cimple::String> path, method, id;
    path.set("root/cimv2:ZARN_Backup.Name=\"nightly\"");
    method.set("Start");
    Property<cimple::uint32> runTimes, result;
    runTimes.set(runs);
    Property<cimple::sint8> day, weekday;
    Property<cimple::uint8> month;
    Property<Datetime> at, removal;
    Datetime time;
    time.set_interval(0, 10, 31, 0, 0);
    at.set(time);
    if (keep != nullptr) removal.set(Datetime(keep));
    EXPECT_EQ(0, provider.Create(path, method, runTimes, day, weekday, month, at, removal, id, result));
    EXPECT_EQ(0u, result.value);
    return id.value.str();
  }
  // The job as the provider hands it out; null when it is not listed.
  ZARN_ScheduledJob* job(const std::string& id) {
    ZARN_ScheduledJob* found = nullptr;
    std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
    for (ZARN_ScheduledJob*& j : jobs)
      if (j->InstanceID.value.str() == id) std::swap(found, j);
    destroyJobs(jobs);
    return found;
  }
  int state(const std::string& id) {
    ZARN_ScheduledJob* j = job(id);
    const int s = j == nullptr ? -1 : j->JobState.value;
    ZARN_ScheduledJob::destroy(j);
    return s;
  }
  ZARN_ScheduledJob* key(const std::string& id) {
    ZARN_ScheduledJob* k = ZARN_ScheduledJob::create(false);
    k->InstanceID.set(id);
    return k;
  }
  // RequestStateChange on job `id`: the provider's status and return value.
  int request(const std::string& id, cimple::uint16 requested, cimple::uint32* returned,
              const Property<Datetime>& timeout = Property<Datetime>()) {
    ZARN_ScheduledJob* k = key(id);
    Property<cimple::uint16> r;
    r.set(requested);
    Property<cimple::uint32> result;
    const int status = provider.RequestStateChange(k, r, timeout, result);
    ZARN_ScheduledJob::destroy(k);
    *returned = result.null ? 99999 : result.value;
    return status;
  }
  cimple::uint32 change(const std::string& id, cimple::uint16 requested) {
    cimple::uint32 returned = 0;
    EXPECT_EQ(0, request(id, requested, &returned));
    return returned;
  }
  cimple::uint32 killJob(const std::string& id, bool deleteOnKill) {
    ZARN_ScheduledJob* k = key(id);
    Property<bool> d;
    d.set(deleteOnKill);
    Property<cimple::uint32> result;
    EXPECT_EQ(0, provider.KillJob(k, d, result));
    ZARN_ScheduledJob::destroy(k);
    return result.value;
  }
  bool stateIs(const std::string& id, int wanted) {
    return waitFor([&] { return state(id) == wanted; }, std::chrono::seconds(60));
  }
  // A job with a run in progress that never ends by itself.
  std::string hanging(cimple::uint32 runs) {
    const std::string id = create(runs);
    hangTool(true);
    EXPECT_EQ(0u, change(id, START));
    EXPECT_EQ(4, state(id));
    EXPECT_TRUE(waitFor([] { return hangingPids().size() == 2; }, std::chrono::seconds(60)));
    return id;
  }

  cimple::ZARN_ScheduledJob_Provider provider;
};

TEST_F(JobControl, EveryRequestFromEveryState) {
  struct Case {
    int from;
    cimple::uint16 requested;
    cimple::uint32 returned;
    int to;
  } const cases[] = {
      // waiting
      {2, START, 0, 4},  // runs now (held, so it is still running)
      {2, SUSPEND, 0, 5},
      {2, TERMINATE, 0, 8},
      {2, KILL, 0, 9},
      // running: Start makes no sense, the rest take effect with the run's end
      {4, START, 4097, 4},
      {4, SUSPEND, 4096, 4},
      {4, TERMINATE, 4096, 8},
      {4, KILL, 4096, 9},
      // suspended
      {5, START, 0, 2},
      {5, SUSPEND, 0, 5},
      {5, TERMINATE, 0, 8},
      {5, KILL, 0, 9},
      // ended: nothing makes sense any more
      {7, START, 4097, 7},   {7, SUSPEND, 4097, 7},   {7, TERMINATE, 4097, 7},   {7, KILL, 4097, 7},
      {10, START, 4097, 10}, {10, SUSPEND, 4097, 10}, {10, TERMINATE, 4097, 10}, {10, KILL, 4097, 10},
      {8, START, 4097, 8},   {8, SUSPEND, 4097, 8},   {8, TERMINATE, 4097, 8},   {8, KILL, 4097, 8},
      {9, START, 4097, 9},   {9, SUSPEND, 4097, 9},   {9, TERMINATE, 4097, 9},   {9, KILL, 4097, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from) + " request " + std::to_string(c.requested));
    clearToolCalls();
    std::string id;
    if (c.from == 4) {
      id = create(0);
      holdTool(true);
      ASSERT_EQ(0u, change(id, START));
      ASSERT_TRUE(waitFor([] { return toolCalls().size() == 1; }));  // the tool runs
    } else if (c.from == 7 || c.from == 10) {
      id = create(1);
      setToolStatus(c.from == 7 ? 0 : 1);
      ASSERT_EQ(0u, change(id, START));
      ASSERT_TRUE(stateIs(id, c.from));
    } else {
      id = create(0);
      if (c.from == 5) { ASSERT_EQ(0u, change(id, SUSPEND)); }
      if (c.from == 8) { ASSERT_EQ(0u, change(id, TERMINATE)); }
      if (c.from == 9) { ASSERT_EQ(0u, change(id, KILL)); }
    }
    ASSERT_EQ(c.from, state(id));
    if (c.from != 4) holdTool(c.to == 4);  // a run started now stays visible as running
    // A run's end shows in the table just before its save returns.
    ASSERT_TRUE(waitFor([] { return SchedulerImpl::getDefaultScheduler()->createSettingsFromJobs() == storedJobList(); }));
    const std::string stored = storedJobList();
    EXPECT_EQ(c.returned, change(id, c.requested));
    EXPECT_EQ(c.to, state(id));
    if (c.returned == 4097) { EXPECT_EQ(stored, storedJobList()) << "a refused request changed the store"; }
    holdTool(false);
    // A run in progress ends; the job then takes the state asked for, or waits again.
    const int after = c.from == 4 && c.requested == SUSPEND ? 5 : c.to == 4 ? 2 : c.to;
    EXPECT_TRUE(stateIs(id, after));
    ASSERT_TRUE(waitFor([&] { return state(id) != 4; }, std::chrono::seconds(60)));
    SchedulerImpl::destroyDefaultScheduler();  // waits for every run
    writeStore("", "");
  }
}

TEST_F(JobControl, RefusedParametersAndJobsThatDoNotExist) {
  const std::string id = create(0);
  const std::string stored = storedJobList();
  Property<Datetime> zero, some, stamp;
  zero.set(Datetime(cimple::uint64(0)));
  some.set(Datetime(cimple::uint64(5 * cimple::Time::SEC)));
  stamp.set(Datetime("20240515103000.000000+120"));
  struct Case {
    const char* what;
    cimple::uint16 requested;
    Property<Datetime> timeout;
    cimple::uint32 returned;
  } const cases[] = {
      {"Service", 6, Property<Datetime>(), 5},
      {"Defer", 8, Property<Datetime>(), 5},
      {"Enabled", 0, Property<Datetime>(), 5},
      {"Offline", 7, Property<Datetime>(), 5},
      {"a timeout", SUSPEND, some, 4098},
      {"a timestamp as timeout", SUSPEND, stamp, 4098},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cimple::uint32 returned = 0;
    EXPECT_EQ(0, request(id, c.requested, &returned, c.timeout));
    EXPECT_EQ(c.returned, returned);
    EXPECT_EQ(2, state(id));
    EXPECT_EQ(stored, storedJobList());
  }
  // A zero timeout is no timeout.
  cimple::uint32 returned = 0;
  EXPECT_EQ(0, request(id, SUSPEND, &returned, zero));
  EXPECT_EQ(0u, returned);
  EXPECT_EQ(5, state(id));
  // No such job: no instance, no answer.
  EXPECT_EQ(cimple::NOT_FOUND, request("ZARN_ScheduledJob:77", START, &returned));
  EXPECT_EQ(99999u, returned);
}

TEST_F(JobControl, RunNowCountsAsARunAndKeepsTheNextTime) {
  const std::string id = create(2);
  ZARN_ScheduledJob* before = job(id);
  const std::string next = before->ScheduledStartTime.value.ascii(false);
  ZARN_ScheduledJob::destroy(before);
  setToolOutput("did it\n");
  EXPECT_EQ(0u, change(id, START));
  ASSERT_TRUE(stateIs(id, 2));
  ZARN_ScheduledJob* after = job(id);
  EXPECT_EQ(1u, after->JobRunTimes.value);
  EXPECT_EQ(next, after->ScheduledStartTime.value.ascii(false));
  EXPECT_EQ(clockNow().ascii(false), after->StartTime.value.ascii(false));
  EXPECT_FALSE(after->ElapsedTime.is_null());
  EXPECT_TRUE(after->ElapsedTime.value.is_interval());
  EXPECT_EQ(0, after->ErrorCode.value);
  EXPECT_EQ("did it\n", after->JobStatus.value.str());
  ZARN_ScheduledJob::destroy(after);
  // The second and last run, now too: the job has ended and is kept.
  EXPECT_EQ(0u, change(id, START));
  ASSERT_TRUE(stateIs(id, 7));
  EXPECT_EQ(2u, toolCalls(true).size());
  // Its time of day comes: nothing runs any more.
  advanceClock(120);
  scheduler()->checkScheduledTimes();
  EXPECT_EQ(2u, toolCalls().size());
}

TEST_F(JobControl, SuspendedJobSkipsWhatFallsDueAndResumesFromNow) {
  const std::string id = create(0);
  EXPECT_EQ(0u, change(id, SUSPEND));
  // Two days pass: its time came twice, nothing runs.
  for (int i = 0; i < 2; ++i) {
    advanceClock(24 * 3600);
    scheduler()->checkScheduledTimes();
  }
  EXPECT_TRUE(toolCalls().empty());
  EXPECT_NE(std::string::npos, storedJobList().find("\"JobState\":5"));
  // Resumed after 10:31 of the third day: nothing is caught up, the next run is tomorrow's.
  advanceClock(24 * 3600 + 120);
  EXPECT_EQ(0u, change(id, START));
  EXPECT_EQ(2, state(id));
  scheduler()->checkScheduledTimes();
  EXPECT_TRUE(toolCalls().empty());
  ZARN_ScheduledJob* j = job(id);
  EXPECT_EQ("20240519103100.000000+120", j->ScheduledStartTime.value.ascii(false));
  EXPECT_EQ(clockNow().ascii(false), j->TimeOfLastStateChange.value.ascii(false));
  ZARN_ScheduledJob::destroy(j);
  advanceClock(24 * 3600);
  scheduler()->checkScheduledTimes();
  ASSERT_TRUE(stateIs(id, 2));
  EXPECT_EQ(1u, toolCalls(true).size());
}

// A run that worked, one whose tool exited 1 with its failure line, one that
// hit job_run_timeout: each leaves its outcome, and as the last run the job
// ends Completed or Exception.
TEST_F(JobControl, OutcomesOfTheLastRun) {
  struct Case {
    const char* what;
    const char* output;
    int status;
    bool hang;
    int state;
    int errorCode;
    const char* description;  // null: none
    const char* statusStart;
  } const cases[] = {
      {"worked", "Return value: 0\n", 0, false, 7, 0, nullptr, "Return value: 0\n"},
      {"failed", "connecting\nCIM_ERR_NOT_FOUND: no such instance\nbye\n", 1, false, 10, 1,
       "CIM_ERR_NOT_FOUND: no such instance", "connecting\n"},
      {"time limit", "", 0, true, 10, 256, "did not finish within 1 seconds",
       "The run did not finish within 1 seconds (job_run_timeout) and was ended."},
  };
  writeSettings("<property name=\"job_run_timeout\" value=\"1\"/>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearToolCalls();
    setToolOutput(c.output);
    setToolStatus(c.status);
    hangTool(c.hang);
    const std::string id = create(1);
    EXPECT_EQ(0u, change(id, START));
    ASSERT_TRUE(stateIs(id, c.state));
    ZARN_ScheduledJob* j = job(id);
    EXPECT_EQ(c.errorCode, j->ErrorCode.value);
    EXPECT_EQ(c.description == nullptr, j->ErrorDescription.is_null());
    if (c.description != nullptr) { EXPECT_EQ(c.description, j->ErrorDescription.value.str()); }
    EXPECT_EQ(0u, j->JobStatus.value.str().find(c.statusStart)) << j->JobStatus.value.str();
    EXPECT_FALSE(j->StartTime.is_null());
    EXPECT_FALSE(j->ElapsedTime.is_null());
    if (c.hang) { EXPECT_GE(j->ElapsedTime.value.usec(), cimple::uint64(cimple::Time::SEC)); }
    ZARN_ScheduledJob::destroy(j);
    // The outcome outlives the process.
    EXPECT_TRUE(waitFor([&] {
      return storedJobList().find("\"ErrorCode\":" + std::to_string(c.errorCode)) != std::string::npos;
    }));
    SchedulerImpl::destroyDefaultScheduler();
    j = job(id);
    ASSERT_NE(nullptr, j);
    EXPECT_EQ(c.state, j->JobState.value);
    EXPECT_EQ(c.errorCode, j->ErrorCode.value);
    EXPECT_EQ(c.description == nullptr, j->ErrorDescription.is_null());
    ZARN_ScheduledJob::destroy(j);
    hangTool(false);
    SchedulerImpl::destroyDefaultScheduler();
    writeStore("", "");
  }
}

// Kept for TimeBeforeRemoval from the end, across a restart; a removal time
// that passed while the process was down removes the job at the start; zero
// removes it at once.
TEST_F(JobControl, EndedJobsStayForTheirTimeBeforeRemovalAcrossRestarts) {
  const std::string kept = create(1, "00000000001000.000000:000");  // ten minutes
  const std::string brief = create(1);                              // five, the default
  const std::string none = create(1, "00000000000000.000000:000");
  for (const std::string& id : {kept, brief, none}) EXPECT_EQ(0u, change(id, START));
  ASSERT_TRUE(waitFor([&] { return tableIds().size() == 2 && state(kept) == 7 && state(brief) == 7; }));
  EXPECT_EQ(-1, state(none));
  EXPECT_TRUE(waitFor([&] { return storedIds() == std::vector<std::string>{kept, brief}; })) << storedJobList();

  // Six minutes later in a new process: the five-minute job goes at the start.
  SchedulerImpl::destroyDefaultScheduler();
  advanceClock(6 * 60);
  EXPECT_EQ(std::vector<std::string>{kept}, tableIds());
  EXPECT_EQ(std::vector<std::string>{kept}, storedIds());
  EXPECT_EQ(7, state(kept));
  advanceClock(4 * 60 - 1);
  scheduler()->checkScheduledTimes();
  EXPECT_EQ(7, state(kept));
  advanceClock(1);
  scheduler()->checkScheduledTimes();
  EXPECT_TRUE(tableIds().empty());
  EXPECT_TRUE(storedIds().empty());

  // A store from before the outcome was kept loads as waiting jobs without one.
  writeStore(
      "{\"jobList\":[{\"InstanceID\":\"ZARN_ScheduledJob:0\",\"ObjectPath\":\"p\",\"MethodName\":\"m\","
      "\"ScheduledStartTime\":\"20240516103100.000000+120\",\"RunStartInterval\":\"00000000103100.000000:000\","
      "\"JobRunTimes\":1,\"JobStatus\":\"old\"}]}",
      "1");
  SchedulerImpl::destroyDefaultScheduler();
  ZARN_ScheduledJob* old = job("ZARN_ScheduledJob:0");
  ASSERT_NE(nullptr, old);
  EXPECT_EQ(2, old->JobState.value);
  EXPECT_TRUE(old->ErrorCode.is_null() && old->StartTime.is_null() && old->TimeBeforeRemoval.is_null());
  ZARN_ScheduledJob::destroy(old);
}

// Terminate, Kill, KillJob and Delete of a run that hangs end the tool and
// what it started; the job keeps how its run ended.
TEST_F(JobControl, HangingRunsEndWithTheirWholeProcessGroup) {
  struct Case {
    const char* what;
    std::function<cimple::uint32(JobControl&, const std::string&)> end;
    cimple::uint32 returned;
    int state;  // -1: removed
    int errorCode;
  } const cases[] = {
      {"Terminate", [](JobControl& t, const std::string& id) { return t.change(id, TERMINATE); }, 4096, 8, 257},
      {"Kill", [](JobControl& t, const std::string& id) { return t.change(id, KILL); }, 4096, 9, 258},
      {"KillJob", [](JobControl& t, const std::string& id) { return t.killJob(id, false); }, 0, 9, 258},
      {"KillJob(DeleteOnKill)", [](JobControl& t, const std::string& id) { return t.killJob(id, true); }, 0, -1, 0},
      {"Delete",
       [](JobControl& t, const std::string& id) {
         ZARN_ScheduledJob* k = t.key(id);
         Property<cimple::uint32> result;
         EXPECT_EQ(0, t.provider.Delete(k, result));
         ZARN_ScheduledJob::destroy(k);
         return result.value;
       },
       0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearToolCalls();
    const std::string id = hanging(0);
    const std::vector<int> pids = hangingPids();
    ASSERT_EQ(2u, pids.size());
    EXPECT_TRUE(alive(pids[0]) && alive(pids[1]));
    EXPECT_EQ(c.returned, c.end(*this, id));
    EXPECT_EQ(c.state, state(id));  // stored before the answer
    EXPECT_TRUE(waitFor([&] { return !alive(pids[0]) && !alive(pids[1]); }, std::chrono::seconds(60)));
    if (c.state != -1) {
      EXPECT_TRUE(waitFor([&] {
        ZARN_ScheduledJob* j = job(id);
        const bool done = j != nullptr && !j->ErrorCode.null && j->ErrorCode.value == c.errorCode;
        ZARN_ScheduledJob::destroy(j);
        return done;
      }));
      EXPECT_EQ(c.state, state(id));
      EXPECT_EQ(0u, toolCalls(true).size());
    } else {
      EXPECT_TRUE(storedIds().empty());
    }
    SchedulerImpl::destroyDefaultScheduler();
    writeStore("", "");
  }
}

// A suspend asked for while a run is in progress is stored at once: a
// restart before the run's end finds the job suspended.
TEST_F(JobControl, SuspendDuringARunIsStoredBeforeTheRunEnds) {
  const std::string id = create(0);
  holdTool(true);
  EXPECT_EQ(0u, change(id, START));
  EXPECT_EQ(4096u, change(id, SUSPEND));
  EXPECT_NE(std::string::npos, storedJobList().find("\"JobState\":5"));
  holdTool(false);
  SchedulerImpl::destroyDefaultScheduler();  // the run ends, the process goes
  EXPECT_EQ(5, state(id));
}

// When the change cannot be stored the answer is 4 and nothing changes,
// in memory or on disk.
TEST_F(JobControl, ChangesThatCannotBeStoredChangeNothing) {
  const std::string waiting = create(0);
  const std::string suspended = create(0);
  ASSERT_EQ(0u, change(suspended, SUSPEND));
  const std::string stored = storedJobList();
  struct Case {
    const std::string* id;
    std::function<cimple::uint32(JobControl&, const std::string&)> ask;
    int state;
  } const cases[] = {
      {&waiting, [](JobControl& t, const std::string& id) { return t.change(id, START); }, 2},
      {&waiting, [](JobControl& t, const std::string& id) { return t.change(id, SUSPEND); }, 2},
      {&waiting, [](JobControl& t, const std::string& id) { return t.change(id, TERMINATE); }, 2},
      {&waiting, [](JobControl& t, const std::string& id) { return t.change(id, KILL); }, 2},
      {&waiting, [](JobControl& t, const std::string& id) { return t.killJob(id, true); }, 2},
      {&suspended, [](JobControl& t, const std::string& id) { return t.change(id, START); }, 5},
  };
  for (const Case& c : cases) {
    cimple::uint32 returned;
    {
      zarn_test::FileSizeLimit full(8);
      returned = c.ask(*this, *c.id);
    }
    EXPECT_EQ(4u, returned);
    EXPECT_EQ(c.state, state(*c.id));
    EXPECT_EQ(stored, storedJobList());
  }
  EXPECT_TRUE(toolCalls().empty());
  // With room again, the same requests work.
  EXPECT_EQ(0u, change(suspended, START));
  EXPECT_EQ(2, state(suspended));
}

TEST_F(JobControl, OutputOfThirtyMegabytesIsBoundedInTheJobAndTheStore) {
  const std::string id = create(0);
  setToolBulkOutput(30ull * 1024 * 1024);
  setToolOutput("\nCIM_ERR_FAILED: the end\n");
  setToolStatus(1);
  EXPECT_EQ(0u, change(id, START));
  ASSERT_TRUE(waitFor([&] { return state(id) == 2; }, std::chrono::seconds(120)));
  ZARN_ScheduledJob* j = job(id);
  const std::string status = j->JobStatus.value.str();
  EXPECT_LE(status.size(), 65536u);
  EXPECT_EQ(0u, status.find("xxxx"));
  EXPECT_NE(std::string::npos, status.find(" bytes left out ...]\n"));
  EXPECT_EQ(status.size() - std::string("\nCIM_ERR_FAILED: the end\n").size(), status.rfind("\nCIM_ERR_FAILED"));
  EXPECT_EQ("CIM_ERR_FAILED: the end", j->ErrorDescription.value.str());
  ZARN_ScheduledJob::destroy(j);
  EXPECT_LT(storedJobList().size(), 70u * 1024);
  // A smaller limit from the settings holds for the next run.
  writeSettings("<property name=\"job_output_limit\" value=\"4096\"/>");
  EXPECT_EQ(0u, change(id, START));
  ASSERT_TRUE(waitFor([&] {
    ZARN_ScheduledJob* k = job(id);
    const bool done = k != nullptr && k->JobState.value == 2 && k->JobRunTimes.value == 0 &&
                      k->JobStatus.value.size() <= 4096 && !k->ElapsedTime.is_null();
    ZARN_ScheduledJob::destroy(k);
    return done;
  }, std::chrono::seconds(120)));
}

TEST(JobOutputLimitSetting, ReadsBytesWithinItsRange) {
  struct Case {
    const char* text;
    size_t limit;
    bool usable;
  } const cases[] = {
      {"65536", 65536, true},   {" 1024 ", 1024, true}, {"67108864", 67108864, true},
      {"1023", 65536, false},   {"0", 65536, false},    {"67108865", 65536, false},
      {"64k", 65536, false},    {"-1", 65536, false},   {"", 65536, false},
      {"99999999999999999999999", 65536, false},
  };
  for (const Case& c : cases) {
    bool usable = !c.usable;
    EXPECT_EQ(c.limit, cimple::jobOutputLimitFromText(c.text, usable)) << c.text;
    EXPECT_EQ(c.usable, usable) << c.text;
  }
}

TEST(FailureLine, TheToolsFailureLineElseTheLastLine) {
  struct Case {
    const char* output;
    const char* line;
  } const cases[] = {
      {"CONNECTION_ERROR: connection refused\n", "CONNECTION_ERROR: connection refused"},
      {"progress\nCIM_ERR_NOT_FOUND: no such instance\ntrailer\n", "CIM_ERR_NOT_FOUND: no such instance"},
      {"first\n  last words  \n\n\n", "last words"},
      {"lower: case is no kind\n", "lower: case is no kind"},
      {"", "the tool exited with status 3"},
      {"[... 12 bytes left out ...]\n", "the tool exited with status 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, cimple::failure_line(c.output, 3)) << c.output;
  EXPECT_EQ(512u, cimple::failure_line(std::string(2000, 'y'), 1).size());
}

}  // namespace
