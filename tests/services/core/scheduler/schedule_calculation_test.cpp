// When a job runs: the calendar rules, the carry over a month's end, yearly
// rules that wait years for their date, the cases without a time, and local
// wall-clock times across daylight-saving changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"
#include "ZARN_ScheduledJob_Provider.h"

using cimple::Datetime;
using cimple::Property;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

// In microseconds, the unit calculateScheduleTime returns its delta in. From 10:30 to 12:00 is 90
// * MINUTE, or 5,400,000,000, which is more than 32 bits hold, hence the ULL factors.
const unsigned long long MINUTE = 60ULL * 1000000ULL;
// Means a part of the rule that is left out. It must stay distinct from 0, since month 0 is
// January, hour 0 is midnight and weekday 0 has rows of its own in the table.
const int NONE = -1;

// One rule, the clock it is calculated from and the result. The months differ in base: now[1]
// counts from 1, while `month` goes to the job as it is and counts from 0, so 11 is December.
// Weekdays count from 1 for Sunday, so 2 is Monday.
struct Case {
  const char* name;
  int now[5];  // local year, month, day, hour, minute
  int month, day, weekday;
  int hour, minute;      // time of day, NONE: no RunStartInterval
  const char* expected;  // CIM text of ScheduledStartTime, null: no time
  // Microseconds from `now` to `expected`, written out by hand where the sum is easy. 0 means the
  // row gives no figure of its own; the delta is then checked against the clock alone.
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
    {"29 February waits for the next leap year", {2024, 5, 15, 10, 30}, 1, 29, NONE, 8, 0, "20280229080000.000000+060", 0},
    {"29 February from a common year", {2025, 5, 15, 10, 30}, 1, 29, NONE, 8, 0, "20280229080000.000000+060", 0},
    {"29 February from 1 March of a leap year", {2024, 3, 1, 10, 30}, 1, 29, NONE, 8, 0, "20280229080000.000000+060", 0},
    {"29 February ahead this year", {2024, 1, 10, 10, 30}, 1, 29, NONE, 8, 0, "20240229080000.000000+060", 0},
    {"29 February across 2100, no leap year", {2096, 3, 1, 10, 30}, 1, 29, NONE, 8, 0, "21040229080000.000000+060", 0},
    {"29 February on a Tuesday", {2024, 5, 15, 10, 30}, 1, 29, 3, 8, 0, "20280229080000.000000+060", 0},
    {"29 February on a Thursday: not before 2052", {2024, 5, 15, 10, 30}, 1, 29, 5, 8, 0, nullptr, 0},
    {"31 December on a Monday runs past the year until 2029", {2024, 5, 15, 10, 30}, 11, 31, 2, 8, 0, "20291231080000.000000+060", 0},
    {"30 February from the store: no time", {2024, 5, 15, 10, 30}, 1, 30, NONE, 8, 0, nullptr, 0},
    {"month only from the store: today's day in that month", {2024, 5, 15, 10, 30}, 1, NONE, NONE, 8, 0, "20250215080000.000000+060", 0},
    {"month only from the store, a day February never has", {2024, 5, 31, 10, 30}, 1, NONE, NONE, 8, 0, nullptr, 0},
    {"last Sunday of March at a skipped 02:30", {2024, 5, 15, 10, 30}, 2, 25, 1, 2, 30, "20250330033000.000000+120", 0},
    {"31 February carries into March", {2024, 1, 31, 10, 30}, NONE, 31, NONE, 8, 0, "20240302080000.000000+060", 0},
    {"31 April carries to 1 May", {2024, 4, 10, 10, 30}, NONE, 31, NONE, 0, 0, "20240501000000.000000+120", 0},
    {"31 April in a month rule: no time", {2024, 4, 10, 10, 30}, 3, 31, NONE, 0, 0, nullptr, 0},
    {"December rule in December rolls the year", {2024, 12, 31, 23, 30}, 11, 31, NONE, 8, 0, "20251231080000.000000+060", 0},
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ScheduleCalculation : public SchedulerTest {};

// Each row calculates a job that is never added to the schedule, so the row has to destroy it
// itself and no row can affect the next through the table.
TEST_F(ScheduleCalculation, RulesFromAFixedNow) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    setClock(localTime(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]));
    ZARN_ScheduledJob* job = makeJob("p", "m", c.day, c.weekday, c.month, c.hour, c.minute);
    job->InstanceID.set("ZARN_ScheduledJob:77");
    // Starts as false for each row, so that a true below can come from this call alone.
    bool changed = false;
    const unsigned long long delta = scheduler()->calculateScheduleTime(job, changed);
    if (c.expected == nullptr) {
      EXPECT_TRUE(job->ScheduledStartTime.is_null());
      EXPECT_EQ(0u, delta);
      // The job had no time before and has none now, so nothing moved. A job that loses an earlier
      // time does report a change; see UndeterminableTimeClearsAnEarlierOneAndWarns.
      EXPECT_FALSE(changed);
    } else {
      // An ASSERT, because the lines below read the value; a missing time ends the whole test
      // here, not just this row.
      ASSERT_FALSE(job->ScheduledStartTime.is_null());
      EXPECT_EQ(c.expected, job->ScheduledStartTime.value.ascii(false));
      // Holds for every row with a time: the delta must be the distance from the test's clock to
      // the stored time, so the two results of the call cannot drift apart.
      EXPECT_EQ(job->ScheduledStartTime.value.usec() - clockNow().usec(), delta);
      if (c.delta != 0) {
        EXPECT_EQ(c.delta, delta);
      }
      EXPECT_TRUE(changed);
    }
    ZARN_ScheduledJob::destroy(job);
  }
}

// The first run of a yearly rule found the slow way: every day from today's
// date to the end of the eighth year after it, read by the C library, the
// first that the rule names whose local time of day is not before `now`.
// `expected` gets its CIM text, `delta` the microseconds until then; false
// when no day within those years fits.
bool firstYearlyRunByDaySearch(time_t now, int month, int day, int weekday, int hour, int minute,
                               std::string& expected, unsigned long long& delta) {
  struct tm today {};
  localtime_r(&now, &today);
  // The local date is carried as noon UTC and walked with timegm and gmtime_r. In UTC each step of
  // 86400 seconds is one calendar day, while a local day may last 23 or 25 hours and could make
  // the walk skip or repeat a date.
  struct tm noon {};
  noon.tm_year = today.tm_year;
  noon.tm_mon = today.tm_mon;
  noon.tm_mday = today.tm_mday;
  noon.tm_hour = 12;
  for (time_t date = timegm(&noon);; date += 86400) {
    struct tm d {};
    gmtime_r(&date, &d);
    // The way out when nothing fits. From 2024 the last year looked at is 2032, so 29 February on
    // a Thursday, asked for in May 2024, gives false: 2028 has a Tuesday and 2032 a Sunday.
    if (d.tm_year > today.tm_year + 8) return false;
    if (d.tm_mon != month) continue;
    // Weekday 0 adds no weekday rule; otherwise the weekday is the first such
    // on or after the day, still in the month.
    const bool named = weekday <= 0 ? d.tm_mday == day
                                    : d.tm_wday == weekday - 1 && d.tm_mday >= day && d.tm_mday < day + 7;
    // For March, day 25 and weekday 1 the window is the 25th to the 31st, and in 2025 the Sunday
    // in it is the 30th. For day 29 the window would reach 35; the month check above cuts it off
    // at the month's end.
    if (!named) continue;
    struct tm local {};
    local.tm_year = d.tm_year;
    local.tm_mon = d.tm_mon;
    local.tm_mday = d.tm_mday;
    local.tm_hour = hour;
    local.tm_min = minute;
    // Leaves it to mktime to find out whether daylight-saving time applies on that date; a fixed 0
    // or 1 would shift the result by an hour for part of the year.
    local.tm_isdst = -1;
    const time_t at = mktime(&local);
    // A time equal to `now` still counts. On 29 February 2024 the 08:00 run is taken when the
    // clock says 06:00, two hours ahead; at 10:30 it has passed and the walk goes on to 2028.
    if (at < now) continue;
    // Read back from the instant found, to get the offset in force then and not the one in force
    // at `now`.
    struct tm shown {};
    localtime_r(&at, &shown);
    // CIM text gives the offset in minutes: 3600 seconds become +060 and 7200 become +120. The
    // sign is printed on its own, so that the number keeps its three digits when the offset is
    // negative.
    const long offset = shown.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.000000%c%03ld", shown.tm_year + 1900,
                  shown.tm_mon + 1, shown.tm_mday, shown.tm_hour, shown.tm_min, shown.tm_sec,
                  offset < 0 ? '-' : '+', offset < 0 ? -offset : offset);
    expected = text;
    // Cannot wrap around: times before `now` were skipped above, so the difference is zero or more
    // when it is cast.
    delta = static_cast<unsigned long long>(at - now) * 1000000ULL;
    return true;
  }
}

// Checks the scheduler's calendar arithmetic against the plain search for 5 clocks, 12 months, 6
// days and 9 weekdays, 3240 rules in all. The two must also agree on where to give up: a change to
// the years the scheduler looks ahead needs the same change in the search.
TEST_F(ScheduleCalculation, YearlyRulesAgreeWithADayByDaySearch) {
  struct Now {
    int year, month, day, hour, minute;
  };
  // Months count from 1 here. The clocks include 29 February both before and after the 08:00 run
  // time, a common year, and the last evening of a year, when every run falls in a later one.
  const Now nows[] = {
      {2024, 1, 10, 10, 30}, {2024, 2, 29, 6, 0}, {2024, 2, 29, 10, 30}, {2025, 5, 15, 10, 30}, {2027, 12, 31, 23, 30},
  };
  // Every month has a 28th, whereas 29, 30 and 31 are each missing from some month; those are the
  // rules that may have to wait or never get a time.
  const int days[] = {1, 25, 28, 29, 30, 31};
  // NONE and 0 must give the same result in a yearly rule, as the search treats both as no
  // weekday; 1 to 7 are Sunday to Saturday.
  const int weekdays[] = {NONE, 0, 1, 2, 3, 4, 5, 6, 7};
  for (const Now& n : nows) {
    setClock(localTime(n.year, n.month, n.day, n.hour, n.minute));
    // The same moment as the clock set above, as the time_t the search takes. Both have to change
    // together, or the deltas no longer match.
    struct tm fields {};
    fields.tm_year = n.year - 1900;
    fields.tm_mon = n.month - 1;
    fields.tm_mday = n.day;
    fields.tm_hour = n.hour;
    fields.tm_min = n.minute;
    fields.tm_isdst = -1;
    const time_t now = mktime(&fields);
    for (int month = 0; month < 12; ++month) {
      for (int day : days) {
        for (int weekday : weekdays) {
          SCOPED_TRACE(std::to_string(n.year) + "-" + std::to_string(n.month) + "-" + std::to_string(n.day) + " " +
                       std::to_string(n.hour) + ":" + std::to_string(n.minute) + ", month " + std::to_string(month) +
                       ", day " + std::to_string(day) + ", weekday " + std::to_string(weekday));
          std::string expected;
          unsigned long long expectedDelta = 0;
          const bool found = firstYearlyRunByDaySearch(now, month, day, weekday, 8, 0, expected, expectedDelta);
          ZARN_ScheduledJob* job = makeJob("p", "m", day, weekday, month, 8, 0);
          bool changed = false;
          const unsigned long long delta = scheduler()->calculateScheduleTime(job, changed);
          if (found) {
            ASSERT_FALSE(job->ScheduledStartTime.is_null());
            EXPECT_EQ(expected, job->ScheduledStartTime.value.ascii(false));
            EXPECT_EQ(expectedDelta, delta);
          } else {
            // The search ran out of years, so the scheduler must leave the job without a time
            // rather than offer a later date.
            EXPECT_TRUE(job->ScheduledStartTime.is_null());
            EXPECT_EQ(0u, delta);
          }
          ZARN_ScheduledJob::destroy(job);
        }
      }
    }
  }
}

// Every month and day a client can name: Create takes the dates some year
// has (29 February among them) and gives each a run time, and refuses the
// rest, keeping nothing of them.
TEST_F(ScheduleCalculation, CreateRefusesMonthsAndDaysThatNeverOccurTogether) {
  // Called directly, yet it works on the same job table as the fixture: the ids counted at the end
  // are those of the jobs made here.
  cimple::ZARN_ScheduledJob_Provider provider;
  provider.load();
  Datetime eight;
  // Zero days and eight hours: a run's time of day is handed over as an interval since midnight,
  // not as a timestamp.
  eight.set_interval(0, 8, 0, 0, 0);
  size_t accepted = 0;
  for (int month = 0; month < 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      SCOPED_TRACE("month " + std::to_string(month) + ", day " + std::to_string(day));
      // 2024 is a leap year: it has every date that ever occurs.
      struct tm date {};
      date.tm_year = 2024 - 1900;
      date.tm_mon = month;
      date.tm_mday = day;
      date.tm_hour = 12;
      // timegm carries a day the month lacks into the next month. 30 February 2024 comes back as 1
      // March, so the month no longer matches and the date does not occur; 29 February comes back
      // unchanged.
      const time_t at = timegm(&date);
      struct tm shown {};
      gmtime_r(&at, &shown);
      const bool occurs = shown.tm_mon == month;

      Property<cimple::String> path, method, id;
      path.set("root/cimv2:ZARN_Backup.Name=\"nightly\"");
      method.set("Start");
      Property<cimple::uint32> runTimes, result;
      Property<cimple::sint8> runDay, runDayOfWeek;
      runDay.set(static_cast<cimple::sint8>(day));
      Property<cimple::uint8> runMonth;
      runMonth.set(static_cast<cimple::uint8>(month));
      Property<Datetime> start, keep;
      start.set(eight);
      // The call itself returns 0 in both cases. A refusal shows in `result`, which is 1 instead
      // of 0, and in an id that stays null.
      EXPECT_EQ(0, provider.Create(path, method, runTimes, runDay, runDayOfWeek, runMonth, start, keep, id, result));
      EXPECT_EQ(occurs ? 0u : 1u, result.value);
      EXPECT_EQ(occurs, !id.is_null());
      if (occurs) ++accepted;
    }
  }
  // One for each day of a leap year.
  EXPECT_EQ(366u, accepted);
  // A refused date must not leave a job behind; the table would then hold more jobs than were
  // accepted.
  EXPECT_EQ(accepted, tableIds().size());
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  for (const ZARN_ScheduledJob* job : jobs) {
    EXPECT_FALSE(job->ScheduledStartTime.is_null()) << job->InstanceID.value.str();
  }
  destroyJobs(jobs);
}

// A delta of 0 has two meanings: no time could be found, or, as here without a time of day, the
// time is the present moment. ScheduledStartTime tells them apart, being null in the first case
// and set in the second.
TEST_F(ScheduleCalculation, NoTimeOfDayMeansNowAndCountsAsNotScheduled) {
  ZARN_ScheduledJob* job = makeJob("p", "m", NONE, NONE, NONE, NONE);
  job->InstanceID.set("ZARN_ScheduledJob:0");
  bool changed = false;
  EXPECT_EQ(0u, scheduler()->calculateScheduleTime(job, changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(clockNow(), job->ScheduledStartTime.value);
  // From here on the schedule has the job, so unlike the other tests this one does not destroy it.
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
  // Reset by hand, so that a true left over from the first call is not taken for an answer of the
  // second. The clock has not moved, so both calls arrive at 08:00 the next day.
  changed = false;
  scheduler()->calculateScheduleTime(job, changed);
  EXPECT_FALSE(changed);
  ZARN_ScheduledJob::destroy(job);
  // A null job is accepted and gives 0.
  EXPECT_EQ(0u, scheduler()->calculateScheduleTime(nullptr, changed));
}

TEST_F(ScheduleCalculation, UndeterminableTimeClearsAnEarlierOneAndWarns) {
  // 29 February on a Thursday: 2024's has passed, the next is 2052's.
  ZARN_ScheduledJob* job = makeJob("p", "m", 29, 5, 1, 8, 0);
  job->InstanceID.set("ZARN_ScheduledJob:5");
  // Without this earlier time the outcome would be null before and after, and `changed` would stay
  // false as in the table's rows without a time.
  job->ScheduledStartTime.set(localTime(2024, 2, 29, 8, 0));  // its last run
  bool changed = false;
  EXPECT_EQ(0u, scheduler()->calculateScheduleTime(job, changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(job->ScheduledStartTime.is_null());
  EXPECT_NE(std::string::npos, logText().find("[WARN] Unable to determine the scheduled time for jobZARN_ScheduledJob:5"
                                              ". Please ensure correct time has been specified"));
  ZARN_ScheduledJob::destroy(job);
}

// Like Case, but with a time zone for each row and without month, day or delta. Weekdays are
// numbered the same way: 4 is Wednesday.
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
    // Has to come before setClock: the row's `now` is local time in this zone, and so is the
    // expected text.
    useTimeZone(c.zone);
    setClock(localTime(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]));
    ZARN_ScheduledJob* job = makeJob("p", "m", NONE, c.weekday, NONE, c.hour, c.minute);
    bool changed = false;
    scheduler()->calculateScheduleTime(job, changed);
    ASSERT_FALSE(job->ScheduledStartTime.is_null());
    // A skipped time is read with the offset from before the change: 02:30 at +060 is 01:30 UTC,
    // which the clocks then show as 03:30 at +120. A repeated 02:30 keeps the summer offset, which
    // makes it the earlier of the two.
    EXPECT_EQ(c.expected, job->ScheduledStartTime.value.ascii(false));
    ZARN_ScheduledJob::destroy(job);
  }
}

TEST_F(ScheduleCalculation, RepeatedHourRunsOnce) {
  // Between the two 02:30s of 27 October (02:40 CEST), the next 02:30 is the
  // next day's, not the second occurrence an hour later.
  Datetime between;
  // The offset of 120 minutes is given outright, because 02:40 happens twice that night and the
  // local fields alone would not say which one is meant. This is 00:40 UTC; the second 02:30 would
  // follow at 01:30 UTC.
  between.set_timestamp(2024, 10, 27, 2, 40, 0, 0, 120);
  setClock(between);
  ZARN_ScheduledJob* job = makeJob("p", "m", NONE, NONE, NONE, 2, 30);
  bool changed = false;
  scheduler()->calculateScheduleTime(job, changed);
  EXPECT_EQ("20241028023000.000000+060", job->ScheduledStartTime.value.ascii(false));
  ZARN_ScheduledJob::destroy(job);
}

}  // namespace
