/*
 * Checks how untrusted text is made fit for a log line. Control characters and bytes that are not
 * well-formed UTF-8 become \xNN escapes, while valid characters pass unchanged; overlong values
 * are cut and marked with their full length.
 */
#include "zarn/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is appended behind a prefix, as within a real log line, and the prefix is then taken
// off again.
std::string escaped(const std::string& text) {
  std::string line = "> ";
  ZARN::appendLogText(line, text.data(), text.size());
  return line.substr(2);
}

}  // namespace

TEST(LogText, EscapesControlsAndMalformedUtf8ButKeepsTheRest) {
  struct Case {
    std::string text, expected;
  };
  // The text with a NUL needs its explicit length of 7, or it would end at the NUL. The literal
  // before "2J" is split because a hex escape would otherwise swallow the 2.
  const Case cases[] = {
      {"plain text, with \\ and \"quotes\"", "plain text, with \\ and \"quotes\""},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"two\nlines\r\n", "two\\x0alines\\x0d\\x0a"},
      {"tab\tdel\x7f", "tab\\x09del\\x7f"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc2\xa0no-break", "\xc2\xa0no-break"},             // U+00A0 is no control
      {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},                // U+009B, a C1 control
      {"lone \xff and \x80", "lone \\xff and \\x80"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},                     // sequence ends early
      {"\xe2\x82x", "\\xe2\\x82x"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},             // U+10FFFF itself
  };
  for (const Case& c : cases) EXPECT_EQ(escaped(c.text), c.expected) << c.expected;
}

TEST(LogText, LongValuesAreCutAndSayHowLongTheyWere) {
  EXPECT_EQ(ZARN::logValue(std::string(1024, 'a')), std::string(1024, 'a'));
  EXPECT_EQ(ZARN::logValue(std::string(102400, 'a')),
            std::string(1024, 'a') + "\xe2\x80\xa6[cut: 102400 bytes]");
  EXPECT_EQ(ZARN::logValue(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(ZARN::logValue("short"), "short");

  // A character that straddles the cut is left out whole.
  const std::string euro = "\xe2\x82\xac";
  // The euro sign takes bytes 1023 to 1025 and so crosses the 1024-byte limit; the cut moves back
  // to 1022. The mark gives the full length, 1022 + 3 + 4 = 1029.
  const std::string value = std::string(1022, 'b') + euro + "tail";
  EXPECT_EQ(ZARN::logValue(value.c_str()), std::string(1022, 'b') + "\xe2\x80\xa6[cut: 1029 bytes]");
}
