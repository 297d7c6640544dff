/*
 * Checks the small text helpers: regular expression matching, case conversion, and conversion
 * between numbers and text. Most tests walk a table of inputs and expected results, and they share
 * no state. The edge cases matter most, since callers rely on a failed number read leaving their
 * value alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "zarn/Util.h"

namespace {

using namespace ZARN::Util;

// The pattern has to cover the text from end to end, so "a+" refuses "baaa" although a search
// would find a match in it. Case counts unless the pattern itself turns it off with (?i).
TEST(Match, WholeTextMustMatch) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {{"a+", "aaa", true},          {"a+", "baaa", false},     {"a+", "aaab", false},
               {"", "", true},               {"", "x", false},          {"\\d{3}-\\w+", "123-abc", true},
               {"(?i)abc", "ABC", true},     {"abc", "ABC", false},     {"a|b", "b", true},
               {"[^/]+\\.xml", "service.xml", true}, {"[^/]+\\.xml", "a/b.xml", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(match(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

// boost::regex_error, which is a std::runtime_error (caught as such here so
// that the test needs no Boost.Regex of its own).
TEST(Match, PatternThatDoesNotCompileThrows) {
  // These are an unclosed group, a repeat whose minimum exceeds its maximum, a range that runs
  // backwards, and a repeat with nothing before it.
  for (const char* bad : {"(", "a{2,1}", "[z-a]", "*a"}) {
    EXPECT_THROW(match(bad, "a"), std::runtime_error) << bad;
  }
}

TEST(CaseConversion, ChangesOnlyAsciiLettersInTheCLocale) {
  EXPECT_EQ(tolowerString("Warn"), "warn");
  EXPECT_EQ(toupperString("service_config-1"), "SERVICE_CONFIG-1");
  EXPECT_EQ(toupperString("$service_data_path"), "$SERVICE_DATA_PATH");
  // Bytes from 0x80 up must pass through unchanged, or text in a multibyte encoding would be
  // damaged. Only the final Z changes.
  const std::string bytes = "\xc3\xa9\xff\x80Z";
  EXPECT_EQ(tolowerString(bytes), "\xc3\xa9\xff\x80z");
  EXPECT_EQ(toupperString(bytes), bytes);
  EXPECT_EQ(tolowerString(""), "");
}

TEST(NumberText, ToStringWritesDecimal) {
  std::string text = "old";
  EXPECT_TRUE(to_string(0UL, text));
  EXPECT_EQ(text, "0");
  EXPECT_TRUE(to_string(ULONG_MAX, text));
  // This is 2^64 - 1, so the test expects a 64-bit unsigned long.
  EXPECT_EQ(text, "18446744073709551615");
  EXPECT_TRUE(to_string(std::string("as is"), text));
  EXPECT_EQ(text, "as is");
}

// Leading blanks are skipped and text after the number is ignored. The base decides what counts as
// a digit: "17" in octal is 1 * 8 + 7 = 15, and "ff" is no number in decimal. One more than
// ULONG_MAX fails and does not wrap to 0.
TEST(NumberText, FromStringReadsALeadingNumber) {
  const struct {
    const char* text;
    std::ios_base& (*base)(std::ios_base&);
    bool ok;
    unsigned long value;
  } cases[] = {{"42abc", std::dec, true, 42},   {"  7", std::dec, true, 7},
               {"ff", std::hex, true, 255},     {"0x1F", std::hex, true, 31},
               {"17", std::oct, true, 15},      {"18446744073709551615", std::dec, true, ULONG_MAX},
               {"", std::dec, false, 99},       {"abc", std::dec, false, 99},
               {"ff", std::dec, false, 99},     {"18446744073709551616", std::dec, false, 99},
               {" ", std::dec, false, 99}};
  for (const auto& c : cases) {
    // A plain stream extraction stores 0 or the largest value when it fails, so 99 surviving shows
    // that the helper shields its caller from that.
    unsigned long value = 99;
    EXPECT_EQ(from_string(value, c.text, c.base), c.ok) << '"' << c.text << '"';
    // A failed read leaves the value as it was: callers keep their default.
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(NumberText, RoundTripForOtherTypes) {
  std::string text;
  int negative = 0;
  ASSERT_TRUE(to_string(-12, text));
  EXPECT_TRUE(from_string(negative, text, std::dec));
  EXPECT_EQ(negative, -12);
}

}  // namespace
