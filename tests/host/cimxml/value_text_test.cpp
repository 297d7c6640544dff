// CIM values as text: what each type reads and refuses, what is written
// back, and the XML text escaping of everything the host writes.
#include <gtest/gtest.h>

#include "zarn/cimxml/common/ValueText.h"
#include "zarn/cimxml/codec/XmlEscape.h"

using namespace ZARN::CimXml;
using ZARN::Host::CimDateTime;
using ZARN::Host::CimValue;

// Tables of literal cases drive the conversions both ways: parseScalar turns text into a typed
// value or a reason for refusing it, and formatScalar turns the value back into text. The type is
// passed to parseScalar beside the text, which does not carry it. The escaping tests call
// functions that append to a string, so each starts from an empty one.
TEST(ValueText, ReadsEachType) {
  // Many rows sit on the limits of their type. Hexadecimal is read with a sign too: 0x1F is 16 +
  // 15 = 31. Blanks around a boolean are dropped, while a string keeps its own. The interval reads
  // as 0 days and 12 hours, that is 12 * 3600 * 1000000 = 43200000000 microseconds.
  const struct {
    CMPIType type;
    const char* text;
    CimValue expected;
  } cases[] = {
      {CMPI_boolean, "TRUE", CimValue::boolean(true)},
      {CMPI_boolean, " false\n", CimValue::boolean(false)},
      {CMPI_uint8, "255", CimValue::uint8(255)},
      {CMPI_uint16, "0x1F", CimValue::uint16(31)},
      {CMPI_uint32, "4294967295", CimValue::uint32(4294967295u)},
      {CMPI_uint64, "18446744073709551615", CimValue::uint64(18446744073709551615ull)},
      {CMPI_sint8, "-128", CimValue::sint8(-128)},
      {CMPI_sint8, "+127", CimValue::sint8(127)},
      {CMPI_sint16, "-0x10", CimValue::sint16(-16)},
      {CMPI_sint64, "-9223372036854775808", CimValue::sint64(INT64_MIN)},
      {CMPI_real32, "1.5", CimValue::real32(1.5f)},
      {CMPI_real64, "-2.5e-3", CimValue::real64(-2.5e-3)},
      {CMPI_char16, "\xC3\xA9", CimValue::char16(0xE9)},
      {CMPI_string, "  kept as it is  ", CimValue::string("  kept as it is  ")},
      {CMPI_dateTime, "00000000120000.000000:000", CimValue::dateTime(CimDateTime::interval(43200000000ull))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CimValue v;
    std::string why;
    ASSERT_TRUE(parseScalar(c.text, c.type, &v, &why)) << why;
    EXPECT_EQ(v, c.expected);
  }
}

TEST(ValueText, RefusesWhatIsNotAValueOfTheType) {
  // The reason depends on how a number fails: 256 is an integer too large for uint8 and so "out of
  // range", while 18446744073709551616, one above the largest uint64, is "not a uint64". The
  // four-byte character is a single one, but lies above 0xFFFF and does not fit char16.
  const struct {
    CMPIType type;
    const char* text;
    const char* why;
  } cases[] = {
      {CMPI_boolean, "yes", "not a boolean (TRUE or FALSE)"},
      {CMPI_uint8, "256", "out of range for uint8"},
      {CMPI_uint32, "-1", "out of range for uint32"},
      {CMPI_uint32, "abc", "not a uint32"},
      {CMPI_uint32, "", "not a uint32"},
      {CMPI_uint32, "12 34", "not a uint32"},
      {CMPI_uint64, "18446744073709551616", "not a uint64"},
      {CMPI_sint8, "-129", "out of range for sint8"},
      {CMPI_sint32, "0x", "not a sint32"},
      {CMPI_real32, "1e39", "out of range for real32"},
      {CMPI_real64, "1.5x", "not a real64"},
      {CMPI_char16, "ab", "not a single char16 character"},
      {CMPI_char16, "\xF0\x9F\x98\x80", "not a single char16 character"},
      {CMPI_dateTime, "2024-01-01", "not a CIM datetime"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CimValue v;
    std::string why;
    EXPECT_FALSE(parseScalar(c.text, c.type, &v, &why));
    EXPECT_EQ(why, c.why);
  }
}

TEST(ValueText, WritesTextThatReadsBack) {
  // 0.1 has no exact binary form, so the reals come back equal only if enough digits are written.
  // The largest uint64 would lose its last digits on a detour through double.
  const CimValue values[] = {
      CimValue::boolean(true),      CimValue::uint64(18446744073709551615ull),
      CimValue::sint8(-5),          CimValue::real32(0.1f),
      CimValue::real64(0.1),        CimValue::char16(0x20AC),
      CimValue::string("a < b"),    CimValue::dateTime(CimDateTime::timestamp(1700000000123456, -300)),
  };
  for (const CimValue& v : values) {
    SCOPED_TRACE(v.toString());
    CimValue back;
    std::string why;
    ASSERT_TRUE(parseScalar(formatScalar(v), v.type(), &back, &why)) << why;
    EXPECT_EQ(back, v);
  }
  // Null is written as empty text, which would not read back as a number, so it stays out of the
  // round trip above.
  EXPECT_EQ(formatScalar(CimValue::null(CMPI_uint8)), "");
  CMPIType t;
  EXPECT_TRUE(cimTypeFromName("DateTime", &t));
  EXPECT_EQ(t, CMPI_dateTime);
  EXPECT_TRUE(cimTypeFromName("reference", &t));
  EXPECT_EQ(t, CMPI_ref);
  EXPECT_FALSE(cimTypeFromName("int", &t));
}

TEST(XmlEscape, MarkupAndWhatParsersWouldChange) {
  std::string text, attr;
  // A parser turns CR LF into LF, and line breaks and tabs in attributes into spaces. Hence CR is
  // escaped in both outputs, LF and tab only in the attribute.
  const std::string input = "a&b<c>\"d\"\r\n\te";
  appendXmlText(text, input);
  appendXmlAttribute(attr, input);
  EXPECT_EQ(text, "a&amp;b&lt;c&gt;\"d\"&#13;\n\te");
  EXPECT_EQ(attr, "a&amp;b&lt;c&gt;&quot;d&quot;&#13;&#10;&#9;e");
}

TEST(XmlEscape, WhatXmlCannotCarryBecomesTheReplacementCharacter) {
  // Each byte that belongs to no valid sequence is replaced by itself: the two-byte overlong form
  // gives two replacement characters, the three-byte surrogate three. The first row shows that
  // valid sequences of two, three and four bytes pass unchanged.
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"ok \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "ok \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},
      {"lone \x80 byte", "lone \xEF\xBF\xBD byte"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string out;
    appendXmlText(out, c.input);
    EXPECT_EQ(out, c.output);
  }
}
