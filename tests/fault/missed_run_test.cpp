// A job that falls due while a check is under way must still run. The
// check starts the jobs that are due at the instant it reads, releases the
// table and then recomputes every job's time from the clock again; a job
// whose time came in between (or that a client added in between) was moved
// to its next period before any check could start it: a daily run skipped.
// The load test (load_concurrency_test.cpp) saw it under contention for the
// table; here a clock that moves on after the check's first reading makes
// the gap as wide as needed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "SchedulerClock.h"
#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"

using cimple::Datetime;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

std::atomic<int> g_reads{0};

// 10:31:30 for the check's scan, 10:32:30 for everything after it.
Datetime clockThatMovesOn() {
  return g_reads.fetch_add(1) == 0 ? localTime(2024, 5, 15, 10, 31, 30) : localTime(2024, 5, 15, 10, 32, 30);
}

class MissedRun : public SchedulerTest {
 protected:
  std::string add(const std::string& path, int hour, int minute) {
    ZARN_ScheduledJob* job = makeJob(path, "Run", -1, -1, -1, hour, minute, 0);
    const cimple::String id = scheduler()->getUniqueInstanceID();
    job->InstanceID.set(id);
    scheduler()->addJobToSchedule(job);
    return id.str();
  }
  Datetime startOf(const std::string& id) {
    Datetime start;
    std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
    for (ZARN_ScheduledJob* job : jobs)
      if (job->InstanceID.value.str() == id) start = job->ScheduledStartTime.value;
    destroyJobs(jobs);
    return start;
  }
};

TEST_F(MissedRun, AJobThatFallsDueDuringACheckThatRunsAnotherKeepsItsTime) {
  add("first", 10, 31);
  const std::string second = add("second", 10, 32);
  ASSERT_EQ(localTime(2024, 5, 15, 10, 32).ascii(true), startOf(second).ascii(true));

  g_reads = 0;
  cimple::set_scheduler_clock(&clockThatMovesOn);
  scheduler()->checkScheduledTimes();  // starts "first"; "second" falls due meanwhile
  setClock(localTime(2024, 5, 15, 10, 32, 30));
  EXPECT_EQ(localTime(2024, 5, 15, 10, 32).ascii(true), startOf(second).ascii(true))
      << "the run of 10:32 was moved to the next day";

  // The next check runs it.
  ASSERT_TRUE(waitFor([] { return toolCalls(true).size() == 1; }));
  scheduler()->checkScheduledTimes();
  ASSERT_TRUE(waitFor([] { return toolCalls(true).size() == 2; })) << "the job due at 10:32 never ran";
  EXPECT_EQ(localTime(2024, 5, 16, 10, 32).ascii(true), startOf(second).ascii(true));
}

}  // namespace
