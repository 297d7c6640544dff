// Shared pieces of the scheduler tests: an installation root with the core
// service laid down, a stub method-invocation tool, a fixed clock, and a
// fixture that gives each test a fresh scheduler over an empty store.
#ifndef ZARN_TESTS_SCHEDULER_SUPPORT_H
#define ZARN_TESTS_SCHEDULER_SUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SchedulerImpl.h"
#include "StubTool.h"

namespace sched_test {

// The test's installation root (ZARN_ROOT).
std::string root();

// --- time -----------------------------------------------------------------
// Sets TZ for the process.
void useTimeZone(const char* zone);
// A local wall-clock time (one that exists once) as a timestamp with the
// offset in force then, as the C library reads it.
cimple::Datetime localTime(int year, int month, int day, int hour, int minute, int second = 0);
// Makes the scheduler's clock stand at `at` / move by `seconds`.
void setClock(const cimple::Datetime& at);
void advanceClock(long long seconds);
cimple::Datetime clockNow();
// How often the scheduler has read the clock so far; each check of the
// scheduling thread reads it.
long clockReadings();
// Waits until the scheduler has read the clock `readings` more times and at
// least `atLeast` has passed: on a busy machine the scheduling thread may
// wake up less often than its interval says.
void waitForChecks(int readings, std::chrono::milliseconds atLeast);

// --- jobs and the store ---------------------------------------------------
// A job as the provider builds it; negative numbers leave a property null.
cimple::ZARN_ScheduledJob* makeJob(const std::string& path, const std::string& method, int runDay = -1,
                                   int runDayOfWeek = -1, int runMonth = -1, int hour = 0, int minute = 0,
                                   long long runTimes = 1);
// Clones of the table's jobs, in table order; the caller owns them.
std::vector<cimple::ZARN_ScheduledJob*> tableJobs();
void destroyJobs(std::vector<cimple::ZARN_ScheduledJob*>& jobs);
std::vector<std::string> tableIds();
std::string storedJobList();
std::string storedUniqueId();
std::vector<std::string> storedIds();
// Replaces the store's two properties (empty text: no value).
void writeStore(const std::string& jobList, const std::string& uniqueId);

// --- misc -----------------------------------------------------------------
std::string logText();
void clearLog();
// Polls `condition` until it holds or the deadline passes (only a hang
// reaches the default).
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::milliseconds(60000));

// Each test starts without a scheduler, with an empty store, a recording
// tool, no log, and the clock at Wednesday 15 May 2024 10:30 in Europe/Berlin.
// The scheduling thread checks only every hour unless a test says otherwise,
// so the tests drive the checks themselves.
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  cimple::SchedulerImpl* scheduler();
};

}  // namespace sched_test

#endif
