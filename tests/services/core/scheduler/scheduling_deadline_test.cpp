// The scheduling thread sleeps until the next deadline and nothing else: it is
// armed at the earliest due run or removal, re-armed by a change to the
// table, and after a step of the wall clock runs what the step made due once
// and repeats nothing. The timer is a fake driven by the tests' clock.
#include <gtest/gtest.h>

#include <string>

#include "FakeSchedulerTimer.h"
#include "ScheduleCalculation.h"
#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"
#include "SchedulerTimer.h"

using cimple::Datetime;
using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

class SchedulingDeadline : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    SchedulerImpl::setCheckInterval(0);
    m_previous = cimple::set_scheduler_timer(&timer);
  }
  void TearDown() override {
    SchedulerTest::TearDown();
    cimple::set_scheduler_timer(m_previous);
  }

  // A daily job at hour:minute, run `runTimes` times.
  std::string add(int hour, int minute, long long runTimes = 5) {
    ZARN_ScheduledJob* job = makeJob("p", "m", -1, -1, -1, hour, minute, runTimes);
    const cimple::String id = scheduler()->getUniqueInstanceID();
    job->InstanceID.set(id);
    EXPECT_EQ(0, scheduler()->addJobToSchedule(job));
    return id.str();
  }
  void remove(const std::string& id) {
    ZARN_ScheduledJob* key = ZARN_ScheduledJob::create(false);
    key->InstanceID.set(cimple::String(id));
    scheduler()->removeJobFromSchedule(key);
    ZARN_ScheduledJob::destroy(key);
  }
  // The ScheduledStartTime of the table's job `id` (0 without one).
  cimple::uint64 startOf(const std::string& id) {
    cimple::uint64 at = 0;
    std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
    for (ZARN_ScheduledJob* job : jobs)
      if (job->InstanceID.value.str() == id && !job->ScheduledStartTime.null) at = job->ScheduledStartTime.value.usec();
    destroyJobs(jobs);
    return at;
  }
  static cimple::uint64 at(int day, int hour, int minute) { return localTime(2024, 5, day, hour, minute).usec(); }
  bool runsEnded(size_t count) {
    return waitFor([count] { return toolCalls(true).size() == count; });
  }

  FakeSchedulerTimer timer;

 private:
  cimple::Scheduler_Timer* m_previous = nullptr;
};

TEST_F(SchedulingDeadline, SleepsUntilTheEarliestDueTimeAndIsReArmedByChanges) {
  const std::string noon = add(12, 0);
  ASSERT_TRUE(timer.sleepingAt(at(15, 12, 0)));
  // A Create of an earlier job wakes the thread, which sleeps until that one.
  const std::string soon = add(10, 31);
  ASSERT_TRUE(timer.sleepingAt(at(15, 10, 31)));
  EXPECT_EQ(0u, toolCalls().size());

  // At its time it runs, at once and alone; then the thread sleeps until the next.
  timer.advanceTo(localTime(2024, 5, 15, 10, 31));
  ASSERT_TRUE(runsEnded(1));
  ASSERT_TRUE(timer.sleepingAt(at(15, 12, 0)));
  EXPECT_EQ(at(16, 10, 31), startOf(soon));

  // A Delete of the earliest moves the deadline on to the one after it.
  remove(noon);
  ASSERT_TRUE(timer.sleepingAt(at(16, 10, 31)));
  EXPECT_EQ(1u, toolCalls().size());
  EXPECT_EQ(0u, timer.longest());
}

TEST_F(SchedulingDeadline, WithNothingDueItIsNeverArmedAndNeverWakes) {
  scheduler();
  ASSERT_TRUE(timer.sleepingAt(0));
  // Days pass: nothing ends the wait, and no limit was set on it.
  timer.advanceTo(localTime(2024, 5, 18, 10, 30));
  EXPECT_TRUE(timer.sleepingAt(0));
  EXPECT_EQ(0u, timer.returns());
  EXPECT_EQ(0u, timer.longest());
  EXPECT_TRUE(SchedulerImpl::isRunning());
}

TEST_F(SchedulingDeadline, AnEndedJobIsRemovedAtItsTimeBeforeRemoval) {
  const std::string once = add(10, 31, 1);
  ASSERT_TRUE(timer.sleepingAt(at(15, 10, 31)));
  timer.advanceTo(localTime(2024, 5, 15, 10, 31));
  ASSERT_TRUE(runsEnded(1));
  // Completed: it stays five minutes (the default) after its end, then goes.
  ASSERT_TRUE(timer.sleepingAt(at(15, 10, 36)));
  EXPECT_EQ(std::vector<std::string>{once}, tableIds());
  timer.advanceTo(localTime(2024, 5, 15, 10, 36));
  ASSERT_TRUE(timer.sleepingAt(0));
  EXPECT_TRUE(tableIds().empty());
}

TEST_F(SchedulingDeadline, AStepForwardRunsWhatBecameDueOnce) {
  const std::string first = add(10, 31);
  const std::string second = add(11, 0);
  ASSERT_TRUE(timer.sleepingAt(at(15, 10, 31)));
  timer.stepTo(localTime(2024, 5, 15, 12, 0));
  ASSERT_TRUE(runsEnded(2));
  ASSERT_TRUE(timer.sleepingAt(at(16, 10, 31)));
  EXPECT_EQ(at(16, 10, 31), startOf(first));
  EXPECT_EQ(at(16, 11, 0), startOf(second));
  std::vector<std::vector<std::string>> calls = toolCalls(true);
  EXPECT_EQ(2u, calls.size());
}

TEST_F(SchedulingDeadline, AStepBackRepeatsNothing) {
  const std::string daily = add(10, 31);
  ASSERT_TRUE(timer.sleepingAt(at(15, 10, 31)));
  timer.advanceTo(localTime(2024, 5, 15, 10, 31, 30));
  ASSERT_TRUE(runsEnded(1));
  ASSERT_TRUE(timer.sleepingAt(at(16, 10, 31)));

  // Back before the run: today's 10:31 has run and does not come again.
  timer.stepTo(localTime(2024, 5, 15, 10, 20));
  ASSERT_TRUE(timer.sleepingAt(at(16, 10, 31)));
  EXPECT_EQ(at(16, 10, 31), startOf(daily));
  timer.advanceTo(localTime(2024, 5, 15, 10, 45));
  EXPECT_TRUE(timer.sleepingAt(at(16, 10, 31)));
  EXPECT_EQ(1u, toolCalls().size());

  // Tomorrow it runs as ever.
  timer.advanceTo(localTime(2024, 5, 16, 10, 31));
  ASSERT_TRUE(runsEnded(2));
  ASSERT_TRUE(timer.sleepingAt(at(17, 10, 31)));
}

// On the days the clocks change the thread is armed at exactly the time the
// rule's calculation names, before the run and after it.
TEST_F(SchedulingDeadline, DaylightSavingDaysKeepTheCalculatedTimes) {
  struct Case {
    int month, day, hour, minute;  // the job's time of day on a change day
  } cases[] = {{3, 31, 2, 30}, {3, 31, 3, 0}, {10, 27, 2, 30}, {10, 27, 1, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                 std::to_string(c.minute));
    SchedulerImpl::destroyDefaultScheduler();
    writeStore("", "");
    clearToolCalls();
    setClock(localTime(2024, c.month, c.day - 1, 23, 0));
    const std::string id = add(c.hour, c.minute);
    ZARN_ScheduledJob* job = makeJob("p", "m", -1, -1, -1, c.hour, c.minute, 5);
    cimple::Schedule_Rule rule;
    rule.run_month = job->RunMonth;
    rule.run_day = job->RunDay;
    rule.run_day_of_week = job->RunDayOfWeek;
    rule.run_start_interval = job->RunStartInterval;
    ZARN_ScheduledJob::destroy(job);
    Datetime first;
    ASSERT_TRUE(cimple::calculate_next_run_time(rule, clockNow(), "x", first));
    ASSERT_TRUE(timer.sleepingAt(first.usec()));
    EXPECT_EQ(first.usec(), startOf(id));

    timer.advanceTo(first);
    ASSERT_TRUE(runsEnded(1));
    Datetime next;
    ASSERT_TRUE(cimple::calculate_next_run_time(rule, clockNow(), "x", next));
    if (next.usec() == first.usec()) {
      // The calculation allows the same instant again; the run is not repeated.
      ASSERT_TRUE(waitFor([&] { return startOf(id) > first.usec(); }));
    } else {
      ASSERT_TRUE(timer.sleepingAt(next.usec()));
      EXPECT_EQ(next.usec(), startOf(id));
    }
    EXPECT_EQ(1u, toolCalls().size());
  }
}

}  // namespace
