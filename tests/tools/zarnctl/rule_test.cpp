// zarnctl's words for rules, states and results, its spans of time, and its
// tables cut to the terminal's width.
#include <gtest/gtest.h>

#include <string>

#include "zarnctl/CimTime.h"
#include "zarnctl/Job.h"
#include "zarnctl/JobResult.h"
#include "zarnctl/RuleWords.h"
#include "zarnctl/Table.h"

using namespace ZARN::Ctl;

namespace {

// A sentinel marks an absent part: below 0 for month and weekday, -99 for the day, so that any
// other day, even 0 or a negative one, counts as given. Months count from 0 (11 is Dec). Weekdays
// run from 1 for Sunday to 7 for Saturday, and 0 is still a given weekday that names none.
Rule rule(int month, int day, int weekday, int hours = 8, int minutes = 0) {
  Rule r;
  r.hasMonth = month >= 0;
  r.month = month;
  r.hasDay = day != -99;
  r.day = day;
  r.hasWeekday = weekday >= 0;
  r.weekday = weekday;
  r.hasTime = true;
  r.time.hours = hours;
  r.time.minutes = minutes;
  return r;
}

TEST(RuleWords, EveryKindOfRule) {
  const int none = -1, noDay = -99;
  // Day and weekday together name the nth weekday only where the day starts a block of seven
  // counted from the 1st: 8 gives the 2nd Tue, since days 8 to 14 hold it, and 22 gives the 4th
  // Fri. Day 10 starts no such block and is worded as "Mon from the 10th".
  struct Case {
    Rule rule;
    const char* words;
  } cases[] = {
      {rule(none, noDay, none, 12), "daily 12:00"},
      {rule(none, noDay, 2, 5), "Mon 05:00"},
      {rule(none, noDay, 7), "Sat 08:00"},
      {rule(none, noDay, 0), "weekly 08:00"},
      {rule(none, 15, none), "15th of the month 08:00"},
      {rule(none, 2, none), "2nd of the month 08:00"},
      {rule(none, 23, none), "23rd of the month 08:00"},
      {rule(none, 11, none), "11th of the month 08:00"},
      {rule(none, 1, 2), "1st Mon of the month 08:00"},
      {rule(none, 8, 3), "2nd Tue of the month 08:00"},
      {rule(none, 22, 6), "4th Fri of the month 08:00"},
      {rule(none, 10, 2), "Mon from the 10th of the month 08:00"},
      {rule(none, 1, 0), "1st of the month 08:00"},
      {rule(11, 25, none, 0), "Dec 25 00:00"},
      {rule(0, 1, 2), "1st Mon of Jan 08:00"},
      {rule(2, 25, 1, 2, 30), "Sun from Mar 25 02:30"},
      {rule(1, noDay, none), "Feb, today's day 08:00"},
      // What only an old or foreign store can hold is shown as numbers.
      {rule(12, 1, none), "month 12 1 08:00"},
      {rule(none, noDay, 9), "weekday 9 08:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ruleInWords(c.rule), c.words);
  Rule seconds = rule(none, noDay, none, 6, 30);
  // Seconds are worded only when they are not 0: 08:00 above, 06:30:15 here.
  seconds.time.seconds = 15;
  EXPECT_EQ(ruleInWords(seconds), "daily 06:30:15");
}

TEST(JobWords, ResultsStatesAndIds) {
  EXPECT_EQ(runResultWord(0), "ok");
  EXPECT_EQ(runResultWord(1), "exit 1");
  EXPECT_EQ(runResultWord(255), "exit 255");
  EXPECT_EQ(runResultWord(256), "timed out");
  EXPECT_EQ(runResultWord(257), "terminated");
  EXPECT_EQ(runResultWord(258), "killed");
  EXPECT_EQ(runResultWord(259), "could not start");
  // Codes past the named ones, and negative ones, keep their number.
  EXPECT_EQ(runResultWord(262), "error 262");
  EXPECT_EQ(runResultWord(-3), "error -3");
  EXPECT_EQ(instanceIdOf("7"), "ZARN_ScheduledJob:7");
  EXPECT_EQ(instanceIdOf("ZARN_ScheduledJob:7"), "ZARN_ScheduledJob:7");
  EXPECT_EQ(instanceIdOf("other:7"), "other:7");
  EXPECT_EQ(shortIdOf("ZARN_ScheduledJob:42"), "42");
  // The prefix comes off only before a plain number; otherwise the ID stays whole.
  EXPECT_EQ(shortIdOf("ZARN_ScheduledJob:4x"), "ZARN_ScheduledJob:4x");
  Job job;
  EXPECT_EQ(stateWord(job), "unknown");
  job.hasState = true;
  job.state = 5;
  EXPECT_EQ(stateWord(job), "suspended");
  EXPECT_FALSE(runsAgain(job));
  job.state = 2;
  EXPECT_FALSE(runsAgain(job)) << "waiting without a next time";
  // The state is still 2, so the next time alone turns the answer.
  job.hasNext = true;
  EXPECT_TRUE(runsAgain(job));
}

TEST(CimTimes, SpansAndDatetimes) {
  EXPECT_EQ(spanText(0), "0s");
  EXPECT_EQ(spanText(-5), "0s");
  EXPECT_EQ(spanText(59), "59s");
  EXPECT_EQ(spanText(12 * 60 + 5), "12min 5s");
  // The 40 seconds are dropped once there are hours, and a unit of 0 is left out, as in 1h below.
  EXPECT_EQ(spanText(4 * 3600 + 12 * 60 + 40), "4h 12min");
  EXPECT_EQ(spanText(3600), "1h");
  EXPECT_EQ(spanText(86400 + 3 * 3600), "1 day 3h");
  EXPECT_EQ(spanText(2 * 86400), "2 days");

  time_t instant;
  ASSERT_TRUE(parseCimTimestamp("20240520080000.000000+120", instant));
  // The offset is in minutes east of UTC: 08:00 at +120 is 06:00 UTC, and at -060 it is 09:00 UTC,
  // three hours later.
  EXPECT_EQ(instant, 1716184800);
  ASSERT_TRUE(parseCimTimestamp("20240520080000.000000-060", instant));
  EXPECT_EQ(instant, 1716184800 + 3 * 3600);
  // A colon where the sign would stand marks an interval, which is no instant.
  EXPECT_FALSE(parseCimTimestamp("00000000080000.000000:000", instant));
  EXPECT_FALSE(parseCimTimestamp("2024052008000", instant));
  TimeOfDay time;
  ASSERT_TRUE(parseCimInterval("00000000235930.000000:000", time));
  EXPECT_EQ(timeOfDayText(time), "23:59:30");
  EXPECT_EQ(cimInterval(time), "00000000235930.000000:000");
  EXPECT_FALSE(parseCimInterval("20240520080000.000000+120", time));
}

TEST(Table, ColumnsLineUpAndTheLastIsCutToTheWidth) {
  Table table({"ID", "RULE", "TARGET"});
  table.addRow({"1", "Mon 05:00", "root/cimv2:A.K=\"v\" M"});
  table.addRow({"12", "daily 12:00", "root/cimv2:B M"});
  EXPECT_EQ(table.render(0, false),
            "ID  RULE         TARGET\n"
            "1   Mon 05:00    root/cimv2:A.K=\"v\" M\n"
            "12  daily 12:00  root/cimv2:B M\n");
  // The first two columns take 2 + 2 and 11 + 2, so TARGET starts after 17 and has 8 left of 25:
  // seven characters and the ellipsis, which is three bytes but one column.
  EXPECT_EQ(table.render(25, false),
            "ID  RULE         TARGET\n"
            "1   Mon 05:00    root/ci\xE2\x80\xA6\n"
            "12  daily 12:00  root/ci\xE2\x80\xA6\n");
  // Never narrower than the header.
  EXPECT_EQ(table.render(5, false).substr(0, 24), "ID  RULE         TARGET\n");
  EXPECT_EQ(table.render(0, true).substr(0, 4), "\x1b[1m");
  EXPECT_EQ(cutToWidth("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xA4\xE2\x80\xA6");
  EXPECT_EQ(displayWidth("\xC3\xA4x"), 2u);
}

}  // namespace
