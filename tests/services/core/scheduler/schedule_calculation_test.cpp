// When a job runs: the calendar rules, the carry over a month's end, the
// cases without a time, and local wall-clock times across daylight-saving
// changes.
#include <gtest/gtest.h>

#include <string>

#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"

using cimple::Datetime;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

const unsigned long long MINUTE = 60ULL * 1000000ULL;
const int NONE = -1;

struct Case {
  const char* name;
  int now[5];  // local year, month, day, hour, minute
  int month, day, weekday;
  int hour, minute;      // time of day, NONE: no RunStartInterval
  const char* expected;  // CIM text of ScheduledStartTime, null: no time
  unsigned long long delta;
};

// Wednesday 15 May 2024 10:30 in Europe/Berlin (UTC+2) unless said otherwise.
const Case CASES[] = {
    {"daily, time passed: tomorrow", {2024, 5, 15, 10, 30}, NONE, NONE, NONE, 8, 0, "20240516080000.000000+120", (21 * 60 + 30) * MINUTE},
    {"daily, time ahead: today", {2024, 5, 15, 10, 30}, NONE, NONE, NONE, 12, 0, "20240515120000.000000+120", 90 * MINUTE},
    {"weekly on Monday", {2024, 5, 15, 10, 30}, NONE, NONE, 2, 8, 0, "20240520080000.000000+120", 0},
    {"weekly on today's weekday, passed", {2024, 5, 15, 10, 30}, NONE, NONE, 4, 8, 0, "20240522080000.000000+120", 0},
    {"weekday 0: a week on", {2024, 5, 15, 10, 30}, NONE, NONE, 0, 8, 0, "20240522080000.000000+120", 0},
    {"weekday 0, ahead: today", {2024, 5, 15, 10, 30}, NONE, NONE, 0, 11, 0, "20240515110000.000000+120", 30 * MINUTE},
    {"first Monday of the month", {2024, 5, 15, 10, 30}, NONE, 1, 2, 8, 0, "20240603080000.000000+120", 0},
    {"monthly, day ahead", {2024, 5, 15, 10, 30}, NONE, 20, NONE, 9, 15, "20240520091500.000000+120", 0},
    {"monthly, day passed", {2024, 5, 15, 10, 30}, NONE, 3, NONE, 9, 0, "20240603090000.000000+120", 0},
    {"25 December", {2024, 5, 15, 10, 30}, 11, 25, NONE, 0, 0, "20241225000000.000000+060", 0},
    {"1 January: next year", {2024, 5, 15, 10, 30}, 0, 1, NONE, 0, 0, "20250101000000.000000+060", 0},
    {"today's date, time passed: next year", {2024, 5, 15, 10, 30}, 4, 15, NONE, 8, 0, "20250515080000.000000+120", 0},
    {"today's date, time ahead", {2024, 5, 15, 10, 30}, 4, 15, NONE, 12, 0, "20240515120000.000000+120", 90 * MINUTE},
    {"29 February without one next year", {2024, 5, 15, 10, 30}, 1, 29, NONE, 8, 0, nullptr, 0},
    {"31 February carries into March", {2024, 1, 31, 10, 30}, NONE, 31, NONE, 8, 0, "20240302080000.000000+060", 0},
    {"31 April carries to 1 May", {2024, 4, 10, 10, 30}, NONE, 31, NONE, 0, 0, "20240501000000.000000+120", 0},
    {"31 April in a month rule: no time", {2024, 4, 10, 10, 30}, 3, 31, NONE, 0, 0, nullptr, 0},
    {"December rule in December rolls the year", {2024, 12, 31, 23, 30}, 11, 31, NONE, 8, 0, "20251231080000.000000+060", 0},
};

class ScheduleCalculation : public SchedulerTest {};

TEST_F(ScheduleCalculation, RulesFromAFixedNow) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    setClock(localTime(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]));
    ZARN_ScheduledJob* job = makeJob("p", "m", c.day, c.weekday, c.month, c.hour, c.minute);
    job->InstanceID.set("ZARN_ScheduledJob:77");
    bool changed = false;
    const unsigned long long delta = scheduler()->calculateScheduleTime(job, changed);
    if (c.expected == nullptr) {
      EXPECT_TRUE(job->ScheduledStartTime.is_null());
      EXPECT_EQ(0u, delta);
      EXPECT_FALSE(changed);
    } else {
      ASSERT_FALSE(job->ScheduledStartTime.is_null());
      EXPECT_EQ(c.expected, job->ScheduledStartTime.value.ascii(false));
      EXPECT_EQ(job->ScheduledStartTime.value.usec() - clockNow().usec(), delta);
      if (c.delta != 0) {
        EXPECT_EQ(c.delta, delta);
      }
      EXPECT_TRUE(changed);
    }
    ZARN_ScheduledJob::destroy(job);
  }
}

TEST_F(ScheduleCalculation, NoTimeOfDayMeansNowAndCountsAsNotScheduled) {
  ZARN_ScheduledJob* job = makeJob("p", "m", NONE, NONE, NONE, NONE);
  job->InstanceID.set("ZARN_ScheduledJob:0");
  bool changed = false;
  EXPECT_EQ(0u, scheduler()->calculateScheduleTime(job, changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(clockNow(), job->ScheduledStartTime.value);
  scheduler()->addJobToSchedule(job);
  clearLog();
  scheduler()->updateScheduledTimes();
  EXPECT_NE(std::string::npos,
            logText().find("[WARN] Job with job id ZARN_ScheduledJob:0 could not be scheduled. Deleting the Job !!!!!"
                           " Kidding about the delete for now :)"));
}

TEST_F(ScheduleCalculation, ChangedOnlyWhenTheTimeMoves) {
  ZARN_ScheduledJob* job = makeJob("p", "m", NONE, NONE, NONE, 8, 0);
  bool changed = false;
  scheduler()->calculateScheduleTime(job, changed);
  EXPECT_TRUE(changed);
  changed = false;
  scheduler()->calculateScheduleTime(job, changed);
  EXPECT_FALSE(changed);
  ZARN_ScheduledJob::destroy(job);
  EXPECT_EQ(0u, scheduler()->calculateScheduleTime(nullptr, changed));
}

TEST_F(ScheduleCalculation, UndeterminableTimeClearsAnEarlierOneAndWarns) {
  ZARN_ScheduledJob* job = makeJob("p", "m", 29, NONE, 1, 8, 0);
  job->InstanceID.set("ZARN_ScheduledJob:5");
  job->ScheduledStartTime.set(localTime(2024, 2, 29, 8, 0));  // its last run
  bool changed = false;
  EXPECT_EQ(0u, scheduler()->calculateScheduleTime(job, changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(job->ScheduledStartTime.is_null());
  EXPECT_NE(std::string::npos, logText().find("[WARN] Unable to determine the scheduled time for jobZARN_ScheduledJob:5"
                                              ". Please ensure correct time has been specified"));
  ZARN_ScheduledJob::destroy(job);
}

struct DstCase {
  const char* name;
  const char* zone;
  int now[5];
  int weekday;
  int hour, minute;
  const char* expected;
};

// Europe/Berlin: 31 March 2024 02:00 CET becomes 03:00 CEST; 27 October 2024
// 03:00 CEST becomes 02:00 CET. America/New_York: 10 March 2024 02:00 EST
// becomes 03:00 EDT.
const DstCase DST_CASES[] = {
    {"08:00 the day clocks spring forward", "Europe/Berlin", {2024, 3, 30, 10, 30}, NONE, 8, 0, "20240331080000.000000+120"},
    {"08:00 the day clocks fall back", "Europe/Berlin", {2024, 10, 26, 10, 30}, NONE, 8, 0, "20241027080000.000000+060"},
    {"weekly across the change", "Europe/Berlin", {2024, 3, 27, 10, 30}, 4, 8, 0, "20240403080000.000000+120"},
    {"skipped 02:30 runs as far after the change", "Europe/Berlin", {2024, 3, 30, 10, 30}, NONE, 2, 30, "20240331033000.000000+120"},
    {"repeated 02:30 means its first occurrence", "Europe/Berlin", {2024, 10, 26, 10, 30}, NONE, 2, 30, "20241027023000.000000+120"},
    {"New York, 08:00 after spring forward", "America/New_York", {2024, 3, 9, 10, 30}, NONE, 8, 0, "20240310080000.000000-240"},
    {"New York, skipped 02:15", "America/New_York", {2024, 3, 9, 10, 30}, NONE, 2, 15, "20240310031500.000000-240"},
};

TEST_F(ScheduleCalculation, LocalWallClockAcrossDaylightSavingChanges) {
  for (const DstCase& c : DST_CASES) {
    SCOPED_TRACE(c.name);
    useTimeZone(c.zone);
    setClock(localTime(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]));
    ZARN_ScheduledJob* job = makeJob("p", "m", NONE, c.weekday, NONE, c.hour, c.minute);
    bool changed = false;
    scheduler()->calculateScheduleTime(job, changed);
    ASSERT_FALSE(job->ScheduledStartTime.is_null());
    EXPECT_EQ(c.expected, job->ScheduledStartTime.value.ascii(false));
    ZARN_ScheduledJob::destroy(job);
  }
}

TEST_F(ScheduleCalculation, RepeatedHourRunsOnce) {
  // Between the two 02:30s of 27 October (02:40 CEST), the next 02:30 is the
  // next day's, not the second occurrence an hour later.
  Datetime between;
  between.set_timestamp(2024, 10, 27, 2, 40, 0, 0, 120);
  setClock(between);
  ZARN_ScheduledJob* job = makeJob("p", "m", NONE, NONE, NONE, 2, 30);
  bool changed = false;
  scheduler()->calculateScheduleTime(job, changed);
  EXPECT_EQ("20241028023000.000000+060", job->ScheduledStartTime.value.ascii(false));
  ZARN_ScheduledJob::destroy(job);
}

}  // namespace
