/*
 * Checks how the limit of sessions per user is read, first from bare text and then from a settings
 * file that is rewritten for each step. Both ways fall back to kDefaultSessionsPerUser when there
 * is no usable number; the text form reports that through its flag, the file form through a logged
 * warning.
 */
#include "SessionLimit.h"

#include <gtest/gtest.h>

#include <string>

#include "support/LogCapture.h"
#include "support/TempDir.h"

using cimple::kDefaultSessionsPerUser;

TEST(SessionsPerUserFromText, TakesOnlyAWholeNumberFromOneUp) {
  struct Case {
    const char* text;
    size_t limit;
    bool usable;
  };
  // 1000000 is the highest number taken and 1000001 the first refused. White space around the
  // digits passes, but a sign does not, not even a plus.
  const Case cases[] = {
      {"32", 32, true},          {" 5\n", 5, true},       {"1", 1, true},
      {"1000000", 1000000, true}, {"1000001", kDefaultSessionsPerUser, false},
      {"0", kDefaultSessionsPerUser, false},  {"", kDefaultSessionsPerUser, false},
      {"-3", kDefaultSessionsPerUser, false}, {"+3", kDefaultSessionsPerUser, false},
      {"4.5", kDefaultSessionsPerUser, false}, {"many", kDefaultSessionsPerUser, false},
      {"99999999999999999999999", kDefaultSessionsPerUser, false},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of what is expected, so a call that leaves it untouched
    // fails for good and bad text alike.
    bool usable = !c.usable;
    EXPECT_EQ(cimple::sessionsPerUserFromText(c.text, usable), c.limit) << c.text;
    EXPECT_EQ(usable, c.usable) << c.text;
  }
}

TEST(SessionsPerUserIn, TheSettingsFileGivesTheLimitAndAnUnusableOneIsReported) {
  zarn_test::TempDir dir;
  const std::string path = dir.file("zarn.xml");
  EXPECT_EQ(cimple::sessionsPerUserIn(path), kDefaultSessionsPerUser);  // no file

  // Replaces the whole file, so no step inherits the setting of the one before; an empty value
  // gives a valid file without the setting.
  auto settings = [&](const std::string& value) {
    return zarn_test::writeFile(path, "<ZARN>\n  <properties>\n    <property name=\"log_level\" value=\"warn\"/>\n" +
                                          value + "  </properties>\n</ZARN>\n");
  };
  ASSERT_TRUE(settings(""));
  EXPECT_EQ(cimple::sessionsPerUserIn(path), kDefaultSessionsPerUser);
  ASSERT_TRUE(settings("    <property name=\"sessions_per_user\" value=\"4\"/>\n"));
  EXPECT_EQ(cimple::sessionsPerUserIn(path), 4u);

  ASSERT_TRUE(settings("    <property name=\"sessions_per_user\" value=\"none\"/>\n"));
  zarn_test::LogCapture log;
  EXPECT_EQ(cimple::sessionsPerUserIn(path), kDefaultSessionsPerUser);
  EXPECT_TRUE(log.has("[WARN] The setting sessions_per_user \"none\" is no number from 1 up; a user keeps at most 32 "
                      "sessions"))
      << log.text();
}
