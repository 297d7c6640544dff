/*
 * Gives the scheduler tests a world they control: a clock that moves when told, a store they can
 * rewrite and read back, and views of the job table. The clock lives in atomics because the
 * scheduling thread may read it through fixedClock while a test moves it. The installed files are
 * laid down before the module's globals are made. The fixture then drops the old scheduler before
 * each test and resets zone, clock, store, tool and log, so that the next scheduler starts from a
 * known state.
 */
#include "SchedulerTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <zarn/InstallRoot.h>

#include "LocalWallClock.h"
#include "SchedulerClock.h"
#include "support/TempDir.h"

using cimple::Datetime;
using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;

namespace sched_test {

namespace {

std::string logPath() { return root() + "/var/log/zarn/zarn.log"; }

// The core service reads its directory while the module's globals are made,
// before main: lay the installed files down first, in a private root only.
__attribute__((constructor(101))) void layOutBeforeTheModule() {
  const char* env = std::getenv("ZARN_ROOT");
  if (env != nullptr && env[0] != '\0') layOutCoreService(env);
}

// Nothing may outlive main while the service and the log are destroyed.
class TearDownScheduler : public ::testing::Environment {
 public:
  void TearDown() override { SchedulerImpl::destroyDefaultScheduler(); }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new TearDownScheduler);

std::atomic<long long> g_clockUsec{0};
std::atomic<int> g_clockOffset{0};
std::atomic<long> g_clockReadings{0};

Datetime fixedClock() {
  ++g_clockReadings;
  const long long usec = g_clockUsec.load();
  const int offset = g_clockOffset.load();
  // Shifting by the offset lets gmtime_r produce local wall-clock fields without looking at TZ:
  // 08:30 UTC with offset 120 adds 7200 seconds and shows 10:30.
  const time_t shown = static_cast<time_t>(usec / 1000000 + offset * 60);
  struct tm f {};
  gmtime_r(&shown, &f);
  Datetime at;
  at.set_timestamp(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec,
                   static_cast<cimple::uint32>(usec % 1000000), offset);
  return at;
}

// Finds the ids by plain text search, not by parsing: after each match `at` stands on the value's
// first character, and the id runs up to the next quote. The text "InstanceID":"7" yields 7; a
// space after the colon would hide the id.
std::vector<std::string> idsIn(const std::string& jobList) {
  std::vector<std::string> ids;
  const std::string key = "\"InstanceID\":\"";
  for (std::string::size_type at = jobList.find(key); at != std::string::npos; at = jobList.find(key, at)) {
    at += key.size();
    ids.push_back(jobList.substr(at, jobList.find('"', at) - at));
  }
  return ids;
}

class Enumeration {
 public:
  static bool collect(cimple::Instance* instance, cimple::Enum_Instances_Status, void* data) {
    // `data` is the vector that tableJobs hands to the handler. A call without an instance adds
    // nothing, so the vector holds no null pointers.
    if (instance != nullptr)
      static_cast<std::vector<ZARN_ScheduledJob*>*>(data)->push_back(static_cast<ZARN_ScheduledJob*>(instance));
    return true;
  }
};

}  // namespace

std::string root() { return ZARN::installRoot(); }


void useTimeZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

Datetime localTime(int year, int month, int day, int hour, int minute, int second) {
  // Independent of the code under test: the C library's reading of the time.
  struct tm f {};
  f.tm_year = year - 1900;
  f.tm_mon = month - 1;
  f.tm_mday = day;
  f.tm_hour = hour;
  f.tm_min = minute;
  f.tm_sec = second;
  // -1 leaves it to mktime to find out from TZ whether summer time is in force. Reading the result
  // back gives the offset in seconds: 7200 for Berlin in May, stored as 120 minutes.
  f.tm_isdst = -1;
  const time_t at = mktime(&f);
  struct tm shown {};
  localtime_r(&at, &shown);
  Datetime result;
  result.set_timestamp(shown.tm_year + 1900, shown.tm_mon + 1, shown.tm_mday, shown.tm_hour, shown.tm_min,
                       shown.tm_sec, 0, static_cast<int>(shown.tm_gmtoff / 60));
  return result;
}

void setClock(const Datetime& at) {
  g_clockOffset.store(at.offset());
  g_clockUsec.store(static_cast<long long>(at.usec()));
  cimple::set_scheduler_clock(&fixedClock);
}

void advanceClock(long long seconds) {
  const long long usec = g_clockUsec.load() + seconds * 1000000;
  // The offset is looked up again for the new instant, so a move across a clock change shows it:
  // in Berlin, one hour on from 00:30 UTC on 31 March 2024 the offset goes from 60 to 120. A
  // thread waiting in FakeSchedulerTimer is not notified; advanceTo does that.
  g_clockOffset.store(cimple::local_offset_at(static_cast<time_t>(usec / 1000000)));
  g_clockUsec.store(usec);
}

Datetime clockNow() { return cimple::scheduler_now(); }

long clockReadings() { return g_clockReadings.load(); }

void waitForChecks(int readings, std::chrono::milliseconds atLeast) {
  const auto start = std::chrono::steady_clock::now();
  const long from = clockReadings();
  // Running out of time fails the test but does not stop it, so the caller's next lines still run.
  EXPECT_TRUE(waitFor([&] {
    return clockReadings() - from >= readings && std::chrono::steady_clock::now() - start >= atLeast;
  }, std::chrono::milliseconds(60000)));
}

ZARN_ScheduledJob* makeJob(const std::string& path, const std::string& method, int runDay, int runDayOfWeek,
                           int runMonth, int hour, int minute, long long runTimes) {
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
  job->JobState.set(2);
  job->ObjectPath.set(path);
  job->MethodName.set(method);
  if (runTimes >= 0) job->JobRunTimes.set(static_cast<cimple::uint32>(runTimes));
  if (runDay >= 0) job->RunDay.set(static_cast<cimple::sint8>(runDay));
  if (runDayOfWeek >= 0) job->RunDayOfWeek.set(static_cast<cimple::sint8>(runDayOfWeek));
  if (runMonth >= 0) job->RunMonth.set(static_cast<cimple::uint8>(runMonth));
  // `minute` counts only together with an hour: 10 and 30 become an interval of 0 days, 10 hours
  // and 30 minutes, while a negative hour drops both.
  if (hour >= 0) {
    Datetime interval;
    interval.set_interval(0, hour, minute, 0, 0);
    job->RunStartInterval.set(interval);
  }
  job->TimeSubmitted.set(Datetime::now());
  return job;
}

std::vector<ZARN_ScheduledJob*> tableJobs() {
  std::vector<ZARN_ScheduledJob*> jobs;
  cimple::Enum_Instances_Handler<ZARN_ScheduledJob> handler(&Enumeration::collect, &jobs);
  SchedulerImpl::getDefaultScheduler()->populateInstances(&handler);
  return jobs;
}

void destroyJobs(std::vector<ZARN_ScheduledJob*>& jobs) {
  for (ZARN_ScheduledJob* job : jobs) ZARN_ScheduledJob::destroy(job);
  jobs.clear();
}

std::vector<std::string> tableIds() {
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  std::vector<std::string> ids;
  // The ids are copied out first, because destroyJobs frees the instances they are read from.
  for (ZARN_ScheduledJob* job : jobs) ids.push_back(job->InstanceID.value.str());
  destroyJobs(jobs);
  return ids;
}

std::string storedJobList() {
  std::string text;
  bool found = false;
  g_coreService.getProperty("jobList", text, found);
  return text;
}

std::string storedUniqueId() {
  std::string text;
  bool found = false;
  g_coreService.getProperty("uniqueId", text, found);
  return text;
}

std::vector<std::string> storedIds() { return idsIn(storedJobList()); }

void writeStore(const std::string& jobList, const std::string& uniqueId) {
  g_coreService.setProperty("jobList", jobList);
  g_coreService.setProperty("uniqueId", uniqueId);
}

std::string logText() { return zarn_test::readFile(logPath()); }

void clearLog() { unlink(logPath().c_str()); }

// Tests the condition before the time, so one that already holds succeeds even with a deadline of
// zero. The steady clock keeps the limit independent of the tests' own clock.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void SchedulerTest::SetUp() {
  // The old scheduler goes first, so that it is not there while its store, clock and tool are
  // replaced. The zone must be set before localTime is called, which reads it through mktime.
  SchedulerImpl::destroyDefaultScheduler();
  SchedulerImpl::setCheckInterval(3600 * cimple::Time::SEC);
  SchedulerImpl::setThreadStarter(nullptr);
  useTimeZone("Europe/Berlin");
  setClock(localTime(2024, 5, 15, 10, 30));
  writeStore("", "");
  clearToolCalls();
  installRecordingTool();
  clearLog();
}

void SchedulerTest::TearDown() {
  // Releases a stub run that is still looping on the hold file, so that it can end, before the
  // scheduler is destroyed.
  holdTool(false);
  SchedulerImpl::destroyDefaultScheduler();
  SchedulerImpl::setThreadStarter(nullptr);
}

SchedulerImpl* SchedulerTest::scheduler() { return SchedulerImpl::getDefaultScheduler(); }

}  // namespace sched_test
