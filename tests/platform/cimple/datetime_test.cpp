/*
 * Pins down how Datetime converts between its 25-character text, separate calendar fields and a
 * count of microseconds, for both timestamps and intervals. Parsing is strict and leaves a cleared
 * value on failure, whereas setting fields is lenient: overflow is carried into the next field and
 * values beyond the limits are clamped. A timestamp counts from the 1970 epoch in UTC and keeps
 * its own offset in minutes, which the text and the fields apply again. Most expectations rest on
 * one of these forms being turned into another and compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "cimple/Datetime.h"
#include "cimple/Time.h"

using cimple::Datetime;
using cimple::sint32;
using cimple::uint32;
using cimple::uint64;

namespace {

// The members stand in the argument order of set_timestamp, so the case tables can fill them
// positionally. The offset is signed and in minutes east of UTC.
struct Fields {
  uint32 year, month, day, hours, minutes, seconds, usec;
  sint32 offset;
};

// The getter writes through its reference arguments; the result is wall-clock time at the value's
// own offset, not UTC.
Fields split(const Datetime& t) {
  Fields f{};
  t.get_timestamp(f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.usec, f.offset);
  return f;
}

Datetime make(uint32 y, uint32 mo, uint32 d, uint32 h, uint32 mi, uint32 s, uint32 us, sint32 off) {
  Datetime t;
  t.set_timestamp(y, mo, d, h, mi, s, us, off);
  return t;
}

TEST(DatetimeText, ValidTextsRoundTrip) {
  // The list covers both kinds and their limits: a leap day, the first and last year, the largest
  // offsets, the moment just before the epoch and the longest interval.
  const char* texts[] = {
      "20240515103000.000000+120", "20240229235959.999999-300", "19700101000000.000000+000",
      "00010101000000.000000+000", "99991231235959.999999+999", "19691231235959.000001-999",
      "00000000000500.000000:000", "99999999235959.999999:000", "00000001000000.000001:000",
  };
  for (const char* text : texts) {
    Datetime t;
    ASSERT_TRUE(t.set(text)) << text;
    EXPECT_EQ(t.ascii(), text);
    EXPECT_EQ(Datetime(text), t) << text;
  }
}

TEST(DatetimeText, InvalidTextsGiveAClearedValue) {
  const char* texts[] = {
      nullptr,
      "",
      "2024051510300.000000+120",    // 24 characters
      "20240515103000.000000+1200",  // 26 characters
      "20240515103000,000000+120",   // no dot
      "2024051510300a.000000+120",   // not a digit
      "20241315103000.000000+120",   // month 13
      "20240015103000.000000+120",   // month 0
      "20240431103000.000000+120",   // 31 April
      "20230229103000.000000+120",   // 29 February of a common year
      "20240500103000.000000+120",   // day 0
      "20240515243000.000000+120",   // hour 24
      "20240515106000.000000+120",   // minute 60
      "20240515103060.000000+120",   // second 60
      "20240515103000.000000*120",   // no sign
      "00000000000500.000000:001",   // interval tail other than 000
      "00000000240000.000000:000",   // interval hour 24
      "2024051510****.******+120",   // wildcards are not values
  };
  for (const char* text : texts) {
    // Starting from five seconds makes the clearing visible; a default value would equal the
    // expected one even if a failed set left it untouched.
    Datetime t(5 * cimple::Time::SEC);
    EXPECT_FALSE(t.set(text)) << (text ? text : "(null)");
    EXPECT_EQ(t, Datetime()) << (text ? text : "(null)");
    EXPECT_TRUE(t.is_interval());
    EXPECT_EQ(t.usec(), 0u);
  }
}

TEST(DatetimeText, OffsetMovesTheInstantNotTheWallClock) {
  Datetime utc("19700101000000.000000+000");
  // One o'clock at 60 minutes east is midnight UTC. In the next line, 19:00 on the day before at
  // 300 minutes west is the same midnight, so all three count 0.
  Datetime east("19700101010000.000000+060");
  Datetime west("19691231190000.000000-300");
  EXPECT_TRUE(utc.is_timestamp());
  EXPECT_EQ(utc.usec(), 0u);
  EXPECT_EQ(east.usec(), 0u);
  EXPECT_EQ(west.usec(), 0u);
  EXPECT_EQ(east.offset(), 60);
  EXPECT_EQ(west.offset(), -300);
  // Same instant, different offsets: not equal.
  EXPECT_NE(utc, east);

  Datetime t("20240515103000.250000+120");
  // 10:30 at 120 minutes east is 08:30 UTC, which is 1715761800 seconds after the epoch; the
  // fraction .25 adds 250000 microseconds.
  EXPECT_EQ(t.usec(), uint64(1715761800) * cimple::Time::SEC + 250000);
}

TEST(DatetimeText, IntervalLength) {
  Datetime five("00000000000500.000000:000");
  EXPECT_TRUE(five.is_interval());
  EXPECT_EQ(five.usec(), 5 * 60 * cimple::Time::SEC);
  EXPECT_EQ(five.offset(), 0);
  EXPECT_EQ(five, Datetime(uint64(300000000)));
  // A timestamp at the epoch and the zero interval have the same count.
  EXPECT_NE(Datetime("19700101000000.000000+000"), Datetime(uint64(0)));
}

TEST(DatetimeFields, SetTimestampCarriesFieldsBeyondTheirRange) {
  // Carrying runs from the smallest field up. In the row with 10:90:61 and 1000001 microseconds,
  // one second carries and makes 62, which is one minute and 2 seconds; 91 minutes are one hour
  // and 31, giving 11:31:02.000001. Days use the real month lengths: day 46 of May is 46 - 31 = 15
  // June, and day 0 of March 2024 is 29 February.
  struct Case {
    Fields in;
    const char* text;
  } cases[] = {
      {{2024, 1, 32, 10, 30, 0, 0, 0}, "20240201103000.000000+000"},    // day 32 of January
      {{2024, 4, 31, 10, 30, 0, 0, 60}, "20240501103000.000000+060"},   // day 31 of April
      {{2023, 2, 29, 0, 0, 0, 0, 0}, "20230301000000.000000+000"},      // common year
      {{2024, 2, 29, 0, 0, 0, 0, 0}, "20240229000000.000000+000"},      // leap year
      {{2024, 12, 32, 0, 0, 0, 0, 0}, "20250101000000.000000+000"},     // into the next year
      {{2024, 13, 1, 0, 0, 0, 0, 0}, "20250101000000.000000+000"},      // month 13
      {{2024, 3, 0, 0, 0, 0, 0, 0}, "20240229000000.000000+000"},       // day 0
      {{2024, 5, 15, 24, 0, 0, 0, 0}, "20240516000000.000000+000"},     // hour 24
      {{2024, 5, 15, 10, 90, 61, 1000001, -300}, "20240515113102.000001-300"},
      {{2024, 5, 46, 0, 0, 0, 0, 0}, "20240615000000.000000+000"},      // 31 + 15
  };
  for (const Case& c : cases) {
    Datetime t = make(c.in.year, c.in.month, c.in.day, c.in.hours, c.in.minutes, c.in.seconds,
                      c.in.usec, c.in.offset);
    EXPECT_TRUE(t.is_timestamp());
    EXPECT_EQ(t.ascii(), c.text);
  }
}

TEST(DatetimeFields, GetTimestampGivesTheWallClockOfTheOwnOffset) {
  // This is 01:30 UTC, but the fields must show the 00:30 of the text.
  Datetime t("20240101003000.123456-060");
  Fields f = split(t);
  EXPECT_EQ(f.year, 2024u);
  EXPECT_EQ(f.month, 1u);
  EXPECT_EQ(f.day, 1u);
  EXPECT_EQ(f.hours, 0u);
  EXPECT_EQ(f.minutes, 30u);
  EXPECT_EQ(f.seconds, 0u);
  EXPECT_EQ(f.usec, 123456u);
  EXPECT_EQ(f.offset, -60);

  // Splitting and rebuilding gives the same value.
  Datetime back = make(f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.usec, f.offset);
  EXPECT_EQ(back, t);
}

TEST(DatetimeFields, OutOfRangeValuesAreClamped) {
  // A year past 9999 does not just lose its excess: the whole value becomes the last microsecond
  // that the text form can hold.
  EXPECT_EQ(make(12000, 1, 1, 0, 0, 0, 0, 0).ascii(), "99991231235959.999999+000");
  EXPECT_EQ(make(2024, 1, 1, 0, 0, 0, 0, 5000).offset(), 999);
  EXPECT_EQ(make(2024, 1, 1, 0, 0, 0, 0, -5000).offset(), -999);
  // The largest 64-bit count is about 213 million days, more than the eight day digits can show.
  EXPECT_EQ(Datetime(~uint64(0)).ascii(), "99999999235959.999999:000");
  Datetime big;
  // 4000000000 days in microseconds exceed 64 bits, so the limit must hold without the product
  // wrapping round to a small interval.
  big.set_interval(4000000000u, 4000000000u, 0, 0, 0);
  EXPECT_EQ(big.ascii(), "99999999235959.999999:000");
}

TEST(DatetimeFields, Intervals) {
  Datetime t;
  t.set_interval(1, 2, 3, 4, 5);
  EXPECT_EQ(t.ascii(), "00000001020304.000005:000");
  uint32 d, h, m, s, us;
  t.get_interval(d, h, m, s, us);
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(m, 3u);
  EXPECT_EQ(s, 4u);
  EXPECT_EQ(us, 5u);

  // 23 hours and 90 minutes are 24 hours and 30 minutes, hence one day and 00:30.
  t.set_interval(0, 23, 90, 0, 0);  // carries into the day
  EXPECT_EQ(t.ascii(), "00000001003000.000000:000");
  EXPECT_EQ(t.usec(), uint64(24 * 60 + 30) * 60 * cimple::Time::SEC);
}

TEST(DatetimePretty, ReadableTextParsesWithStrptimeAndGivesTheWeekday) {
  struct Case {
    const char* text;
    int wday;
    const char* pretty;
  } cases[] = {
      {"20240515103000.000000+120", 3, "2024/05/15 10:30:00.000000 +02:00"},
      {"20240229235959.999999-330", 4, "2024/02/29 23:59:59.999999 -05:30"},
      {"20000101000000.000000+000", 6, "2000/01/01 00:00:00.000000 +00:00"},
  };
  for (const Case& c : cases) {
    Datetime t(c.text);
    std::string pretty = t.ascii(true);
    EXPECT_EQ(pretty, c.pretty);
    struct tm tm {};
    // The format ends at the seconds, so parsing stops at the fraction and returns a pointer to
    // it; null would mean that the text did not fit the format.
    const char* rest = strptime(pretty.c_str(), "%Y/%m/%d %H:%M:%S", &tm);
    ASSERT_NE(rest, nullptr) << pretty;
    Fields f = split(t);
    // struct tm counts years from 1900 and months from 0, hence the added amounts. Its weekday
    // starts at 0 for Sunday, so the expected 3 is a Wednesday.
    EXPECT_EQ(tm.tm_year + 1900, int(f.year));
    EXPECT_EQ(tm.tm_mon + 1, int(f.month));
    EXPECT_EQ(tm.tm_mday, int(f.day));
    EXPECT_EQ(tm.tm_hour, int(f.hours));
    EXPECT_EQ(tm.tm_min, int(f.minutes));
    EXPECT_EQ(tm.tm_sec, int(f.seconds));
    EXPECT_EQ(tm.tm_wday, c.wday) << pretty;
  }
  // An interval reads as a day count followed by the time, with no offset.
  EXPECT_EQ(Datetime("00000012103000.000500:000").ascii(true), "12 days 10:30:00.000500");
}

TEST(DatetimeNow, CarriesTheLocalOffset) {
  // A zone given by rule needs no zone files: five and a half hours east.
  const char* saved = std::getenv("TZ");
  // The text is copied because changing the variable may invalidate the pointer from getenv.
  std::string old = saved ? saved : "";
  // POSIX zone rules count hours west of UTC as positive, so -5:30 means east and gives 330
  // minutes. The tzset call makes the C library take up the change.
  setenv("TZ", "XST-5:30", 1);
  tzset();

  uint64 before = cimple::Time::now();
  Datetime t = Datetime::now();
  uint64 after = cimple::Time::now();
  EXPECT_TRUE(t.is_timestamp());
  EXPECT_EQ(t.offset(), 330);
  // The clock is read before and after, so the check needs no tolerance however long the call
  // takes.
  EXPECT_GE(t.usec(), before);
  EXPECT_LE(t.usec(), after);
  // The wall clock is the local one.
  time_t secs = static_cast<time_t>(t.usec() / cimple::Time::SEC);
  struct tm local {};
  localtime_r(&secs, &local);
  Fields f = split(t);
  EXPECT_EQ(int(f.hours), local.tm_hour);
  EXPECT_EQ(int(f.day), local.tm_mday);

  // A variable that was not set before is removed, not set to an empty text. The checks above are
  // all EXPECT, which do not leave the test early, so the zone is restored even when one fails.
  if (saved) setenv("TZ", old.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(DatetimeValue, ClearAndEquality) {
  Datetime t("20240515103000.000000+120");
  Datetime same("20240515103000.000000+120");
  EXPECT_EQ(t, same);
  EXPECT_NE(t, Datetime("20240515103000.000001+120"));
  t.clear();
  // Clearing drops the timestamp kind and the offset as well as the count, leaving the zero
  // interval that a default Datetime holds.
  EXPECT_TRUE(t.is_interval());
  EXPECT_EQ(t.usec(), 0u);
  EXPECT_EQ(t.ascii(), "00000000000000.000000:000");
  EXPECT_EQ(t, Datetime());
}

}  // namespace
