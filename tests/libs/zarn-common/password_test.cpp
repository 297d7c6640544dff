/*
 * Checks the password encoder and decoder for the two supported types, base64 and plaintext. Both
 * report success by return value and write through an output argument, so the tests fill that
 * argument beforehand to tell replaced, emptied and untouched apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "zarn/PasswordUtil.h"

namespace {

using ZARN::PasswordUtil;

TEST(PasswordUtil, TypeNames) {
  EXPECT_EQ(ZARN::g_password_type_base64, "base64");
  EXPECT_EQ(ZARN::g_password_type_plaintext, "plaintext");
}

TEST(PasswordUtil, Base64KnownVectors) {
  // The plain lengths cover both padding forms and none; the other cases hold an embedded NUL and
  // bytes above 0x7f.
  const struct {
    std::string plain, encoded;
  } cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},    {"foobar", "Zm9vYmFy"}, {std::string("a\0b", 3), "YQBi"},
               {"\xff\xfe", "//4="}};
  for (const auto& c : cases) {
    std::string output = "stale";
    EXPECT_TRUE(PasswordUtil::Encode(c.plain, "base64", output));
    EXPECT_EQ(output, c.encoded);
    output = "stale";
    EXPECT_TRUE(PasswordUtil::Decode("base64", c.encoded, output));
    EXPECT_EQ(output, c.plain);
  }
}

TEST(PasswordUtil, LongInputIsOneLine) {
  std::string input;
  // The multiples of 7 wrap past 255, which mixes zero, control and high bytes into the input.
  for (int i = 0; i < 100; ++i) input += static_cast<char>(i * 7);
  std::string output;
  ASSERT_TRUE(PasswordUtil::Encode(input, "base64", output));
  // 100 bytes make 34 groups of three, the last one padded, at 4 characters each: 136. Line breaks
  // would add to that.
  EXPECT_EQ(output.size(), 136u);
  EXPECT_EQ(output.find('\n'), std::string::npos);
  std::string back;
  ASSERT_TRUE(PasswordUtil::Decode("base64", output, back));
  EXPECT_EQ(back, input);

  std::string big(10000, 'x');
  ASSERT_TRUE(PasswordUtil::Encode(big, "base64", output));
  // 10000 bytes make 3334 groups, hence 13336 characters.
  EXPECT_EQ(output.size(), 13336u);
  EXPECT_EQ(output.find('\n'), std::string::npos);
  ASSERT_TRUE(PasswordUtil::Decode("base64", output, back));
  EXPECT_EQ(back, big);
}

TEST(PasswordUtil, PlaintextCopiesBothWays) {
  std::string output = "stale";
  EXPECT_TRUE(PasswordUtil::Encode("se cr=et", "plaintext", output));
  EXPECT_EQ(output, "se cr=et");
  output = "stale";
  EXPECT_TRUE(PasswordUtil::Decode("plaintext", "se cr=et", output));
  EXPECT_EQ(output, "se cr=et");
}

TEST(PasswordUtil, UnknownTypesLeaveTheOutputAlone) {
  // Type names are matched exactly, so a different letter case is as unknown as "hex".
  for (const char* type : {"PLAINTEXT", "Base64", "hex", ""}) {
    std::string output = "kept";
    EXPECT_FALSE(PasswordUtil::Encode("x", type, output)) << type;
    EXPECT_EQ(output, "kept");
    EXPECT_FALSE(PasswordUtil::Decode(type, "eA==", output)) << type;
    EXPECT_EQ(output, "kept");
  }
}

TEST(PasswordUtil, DecodeOfBadTextSucceedsWithWhatItCould) {
  std::string output = "stale";
  // '!' is outside the base64 alphabet, so nothing is decoded; the call still returns true and
  // empties the output.
  EXPECT_TRUE(PasswordUtil::Decode("base64", "!!!!", output));
  EXPECT_EQ(output, "");
  // The text ends at its first NUL byte.
  EXPECT_TRUE(PasswordUtil::Decode("base64", std::string("Zm9v\0YmFy", 9), output));
  EXPECT_EQ(output, "foo");
}

}  // namespace
