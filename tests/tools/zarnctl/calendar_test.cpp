// Rules in words, as `zarnctl create` and `calendar` take them, through the
// CIM properties they become to their next run times, each checked against
// the scheduler's own calculation at the same "now". Times are local to
// Europe/Berlin, across both changes of daylight-saving time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"
#include "zarnctl/CimTime.h"
#include "zarnctl/RuleOptions.h"
#include "zarnctl/RuleWords.h"
#include "zarnctl/RunCalendar.h"

using cimple::Datetime;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;
using namespace ZARN::Ctl;

namespace {

struct Case {
  RuleArguments words;
  const char* inWords;
  int month, day, weekday;  // the CIM properties, -1: not sent
  const char* interval;
  int from[5];  // local year, month, day, hour, minute
  std::vector<const char*> times;
};

const Case kCases[] = {
    {{"05:00", "Mon", "", ""}, "Mon 05:00", -1, -1, 2, "00000000050000.000000:000", {2024, 5, 15, 10, 30},
     {"20240520050000.000000+120", "20240527050000.000000+120", "20240603050000.000000+120"}},
    {{"12:00", "", "", ""}, "daily 12:00", -1, -1, -1, "00000000120000.000000:000", {2024, 5, 15, 10, 30},
     {"20240515120000.000000+120", "20240516120000.000000+120", "20240517120000.000000+120"}},
    {{"08:00", "monday", "1", ""}, "1st Mon of the month 08:00", -1, 1, 2, "00000000080000.000000:000",
     {2024, 5, 15, 10, 30}, {"20240603080000.000000+120", "20240701080000.000000+120", "20240805080000.000000+120"}},
    {{"", "", "25", "Dec"}, "Dec 25 00:00", 11, 25, -1, "00000000000000.000000:000", {2024, 5, 15, 10, 30},
     {"20241225000000.000000+060", "20251225000000.000000+060", "20261225000000.000000+060"}},
    {{"08:00", "", "29", "feb"}, "Feb 29 08:00", 1, 29, -1, "00000000080000.000000:000", {2024, 5, 15, 10, 30},
     {"20280229080000.000000+060", "20320229080000.000000+060", "20360229080000.000000+060"}},
    {{"09:15:30", "", "20", ""}, "20th of the month 09:15:30", -1, 20, -1, "00000000091530.000000:000",
     {2024, 5, 15, 10, 30}, {"20240520091530.000000+120", "20240620091530.000000+120", "20240720091530.000000+120"}},
    // A day beyond the month's end carries into the next month.
    {{"08:00", "", "31", ""}, "31st of the month 08:00", -1, 31, -1, "00000000080000.000000:000",
     {2024, 1, 31, 10, 30}, {"20240302080000.000000+060", "20240331080000.000000+120", "20240501080000.000000+120"}},
    // Spring forward: 02:30 does not exist on 31 March 2024 and runs at 03:30.
    {{"02:30", "", "", ""}, "daily 02:30", -1, -1, -1, "00000000023000.000000:000", {2024, 3, 30, 12, 0},
     {"20240331033000.000000+120", "20240401023000.000000+120", "20240402023000.000000+120"}},
    {{"02:30", "Sun", "", ""}, "Sun 02:30", -1, -1, 1, "00000000023000.000000:000", {2024, 3, 20, 12, 0},
     {"20240324023000.000000+060", "20240331033000.000000+120", "20240407023000.000000+120"}},
    // Fall back: 02:30 occurs twice on 27 October 2024 and runs once, at the first.
    {{"02:30", "", "", ""}, "daily 02:30", -1, -1, -1, "00000000023000.000000:000", {2024, 10, 26, 12, 0},
     {"20241027023000.000000+120", "20241028023000.000000+060", "20241029023000.000000+060"}},
    // The last Sunday of October, the day of the change itself.
    {{"02:30", "Sun", "25", "Oct"}, "Sun from Oct 25 02:30", 9, 25, 1, "00000000023000.000000:000",
     {2024, 5, 15, 10, 30}, {"20241027023000.000000+120", "20251026023000.000000+120", "20261025023000.000000+120"}},
};

// The scheduler's next time for the rule at the clock's "now".
std::string schedulerNext(cimple::SchedulerImpl* scheduler, const Case& c, const Datetime& now) {
  setClock(now);
  ZARN_ScheduledJob* job = makeJob("p", "m", c.day, c.weekday, c.month);
  job->RunStartInterval.set(Datetime(c.interval));
  job->InstanceID.set("ZARN_ScheduledJob:1");
  bool changed = false;
  scheduler->calculateScheduleTime(job, changed);
  const std::string next = job->ScheduledStartTime.is_null() ? "none" : job->ScheduledStartTime.value.ascii(false);
  ZARN_ScheduledJob::destroy(job);
  return next;
}

Datetime timestampOf(time_t instant) { return Datetime(cimTimestampText(instant).c_str()); }

class RuleCases : public SchedulerTest {};

TEST_F(RuleCases, WordsBecomePropertiesAndTheSchedulersTimes) {
  useTimeZone("Europe/Berlin");
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.inWords) + " from " + std::to_string(c.from[1]) + "/" + std::to_string(c.from[2]));
    Rule rule;
    std::string error;
    ASSERT_TRUE(ruleFromArguments(c.words, rule, error)) << error;
    EXPECT_EQ(ruleInWords(rule), c.inWords);
    EXPECT_EQ(rule.hasMonth ? rule.month : -1, c.month);
    EXPECT_EQ(rule.hasDay ? rule.day : -1, c.day);
    EXPECT_EQ(rule.hasWeekday ? rule.weekday : -1, c.weekday);
    EXPECT_EQ(cimInterval(rule.time), c.interval);

    const Datetime from = localTime(c.from[0], c.from[1], c.from[2], c.from[3], c.from[4]);
    time_t start;
    ASSERT_TRUE(parseCimTimestamp(from.ascii(false), start));
    const std::vector<time_t> times = nextRunTimes(rule, start, static_cast<int>(c.times.size()));
    ASSERT_EQ(times.size(), c.times.size());
    Datetime now = from;
    for (size_t i = 0; i < times.size(); ++i) {
      EXPECT_EQ(cimTimestampText(times[i]), c.times[i]) << "time " << i;
      // The scheduler, asked at the same moment, finds the same time.
      EXPECT_EQ(schedulerNext(scheduler(), c, now), c.times[i]) << "time " << i;
      now = timestampOf(times[i] + 1);
    }
  }
}

TEST_F(RuleCases, ARuleThatNeverRunsHasNoTimes) {
  useTimeZone("Europe/Berlin");
  Rule rule;
  std::string error;
  ASSERT_TRUE(ruleFromArguments({"", "Thu", "29", "Feb"}, rule, error)) << error;
  time_t start;
  ASSERT_TRUE(parseCimTimestamp(localTime(2024, 5, 15, 10, 30).ascii(false), start));
  EXPECT_TRUE(nextRunTimes(rule, start, 3).empty());
}

}  // namespace
