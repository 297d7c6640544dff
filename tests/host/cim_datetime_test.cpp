// The 25-character CIM datetime text, both ways.
#include <gtest/gtest.h>

#include "zarn/host/CimDateTime.h"

namespace ZARN {
namespace Host {
namespace {

// Microseconds in a second. It is 64-bit, so a case such as 1709251199 * kSec + 999999 is computed
// without overflowing int.
constexpr std::int64_t kSec = 1000000;

// Holds each text against its decoded parts and then writes it back. For an interval the count is
// a plain length: 1 day 02:03:04 is 86400 + 7384 seconds. The last row needs its LL because
// 99999999 * 86400 is multiplied before kSec widens the product.
TEST(CimDateTime, ParsesAndWritesBothKinds) {
  struct Case {
    const char* text;
    bool interval;
    std::int64_t usec;
    int offset;
  };
  const Case cases[] = {
      {"19700101000000.000000+000", false, 0, 0},
      {"20240229235959.999999+000", false, 1709251199 * kSec + 999999, 0},
      // Local 01:30 at UTC+60 min is 00:30 UTC.
      {"20240101013000.000000+060", false, 1704069000 * kSec, 60},
      {"20231231233000.000000-060", false, 1704069000 * kSec, -60},
      {"19691231235959.000000+000", false, -1 * kSec, 0},
      {"00000000000500.000000:000", true, 300 * kSec, 0},
      {"00000001020304.000005:000", true, (86400 + 7384) * kSec + 5, 0},
      {"99999999235959.999999:000", true, 99999999LL * 86400 * kSec + 86399 * kSec + 999999, 0},
  };
  for (const Case& c : cases) {
    CimDateTime dt;
    // A failed parse ends the whole test here, since the checks below would read a value that was
    // never filled in.
    ASSERT_TRUE(CimDateTime::parse(c.text, &dt)) << c.text;
    EXPECT_EQ(dt.isInterval(), c.interval) << c.text;
    EXPECT_EQ(dt.microseconds(), c.usec) << c.text;
    EXPECT_EQ(dt.utcOffsetMinutes(), c.offset) << c.text;
    // Writing back needs the offset as well as the instant: the +060 and -060 rows share
    // 1704069000 seconds but differ in text, even in the year.
    EXPECT_EQ(dt.toString(), c.text);
  }
}

TEST(CimDateTime, RejectsMalformedText) {
  const char* bad[] = {
      "",
      "20240101000000.000000+00",     // 24 characters
      "20240101000000.000000+0000",   // 26 characters
      "20241301000000.000000+000",    // month 13
      "20240230000000.000000+000",    // 30 February
      "20230229000000.000000+000",    // 29 February outside a leap year
      "20240101240000.000000+000",    // hour 24
      "20240101006000.000000+000",    // minute 60
      "20240101000060.000000+000",    // second 60
      "20240101000000,000000+000",    // no dot
      "20240101000000.000000*000",    // neither sign nor colon
      "00000000000500.000000:001",    // interval with an offset
      "2024010100000a.000000+000",    // a letter
      "************.******+000  ",    // wildcards are not supported
  };
  for (const char* text : bad) {
    // Starts from a recognisable value, so a parse that fails halfway and has already stored
    // something shows up in the comparison below.
    CimDateTime dt = CimDateTime::interval(7);
    EXPECT_FALSE(CimDateTime::parse(text, &dt)) << text;
    EXPECT_EQ(dt, CimDateTime::interval(7)) << "left untouched: " << text;
  }
}

// 05:30 at +330 minutes is 00:00 UTC, so both counts agree while equality still tells the two
// values apart by offset. timestamp() takes the UTC count, and toString() adds the 330 minutes
// back.
TEST(CimDateTime, OffsetOnlyChangesTheWrittenForm) {
  CimDateTime utc, east;
  ASSERT_TRUE(CimDateTime::parse("20240101000000.000000+000", &utc));
  ASSERT_TRUE(CimDateTime::parse("20240101053000.000000+330", &east));
  EXPECT_EQ(utc.microseconds(), east.microseconds());
  EXPECT_NE(utc, east);
  EXPECT_EQ(CimDateTime::timestamp(utc.microseconds(), 330).toString(),
            "20240101053000.000000+330");
}

}  // namespace
}  // namespace Host
}  // namespace ZARN
