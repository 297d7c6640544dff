#include "zarn/SessionFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

using ZARN::kDefaultSessionTimeout;
using ZARN::sessionTimeoutFromText;

TEST(SessionTimeoutFromText, ReadsMinutesLikeStrtol) {
  const std::string justFits = std::to_string(LONG_MAX / 60);
  const std::string overflows = std::to_string(LONG_MAX / 60 + 1);
  const std::string overflowsBelow = "-" + overflows;
  struct Case {
    const char* text;
    int64_t seconds;
  };
  const Case cases[] = {
      {nullptr, kDefaultSessionTimeout},
      {"30", 1800},
      {"  15", 900},
      {"+2", 120},
      {"10 minutes", 600},
      {"-1", -60},
      {"0", kDefaultSessionTimeout},
      {"", kDefaultSessionTimeout},
      {"soon", kDefaultSessionTimeout},
      {"0x10", kDefaultSessionTimeout},             // base 10: just the "0"
      {"99999999999999999999", kDefaultSessionTimeout},  // rejected by strtol
      {justFits.c_str(), (LONG_MAX / 60) * 60},
      {overflows.c_str(), LONG_MAX},
      {overflowsBelow.c_str(), LONG_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sessionTimeoutFromText(c.text), c.seconds) << (c.text ? c.text : "(null)");
  }
}

// The only test of this binary that asks for the process-wide value, so its
// first call is the one that fixes it.
TEST(SessionTimeout, IsFixedByTheFirstCall) {
  setenv("ZARN_AUTHENTICATION_TIMEOUT", "30", 1);
  EXPECT_EQ(ZARN::sessionTimeout(), 1800);
  setenv("ZARN_AUTHENTICATION_TIMEOUT", "5", 1);
  EXPECT_EQ(ZARN::sessionTimeout(), 1800);
  unsetenv("ZARN_AUTHENTICATION_TIMEOUT");
  EXPECT_EQ(ZARN::sessionTimeout(), 1800);
}
