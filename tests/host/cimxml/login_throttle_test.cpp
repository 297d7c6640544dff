// How long the answer to a failed login waits: nothing for a first mistake,
// then doubling up to the cap, counted per user and per address over a
// minute, and nothing any more after a success or once the minute passed.
#include <gtest/gtest.h>

#include <string>

#include "zarn/cimxml/connections/LoginThrottle.h"

using ZARN::CimXml::LoginThrottle;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

const LoginThrottle::Clock::time_point T0{};

TEST(LoginThrottle, DelaysGrowPerUserAndPerAddressUpToTheCap) {
  LoginThrottle throttle(milliseconds(500), seconds(4), seconds(60));
  const long expected[] = {0, 500, 1000, 2000, 4000, 4000, 4000};
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
    EXPECT_EQ(milliseconds(expected[i]), throttle.failed("alice", "10.0.0.1", T0 + seconds(i))) << i;

  // Another user from the same address is slowed as the address is.
  EXPECT_EQ(milliseconds(4000), throttle.failed("bob", "10.0.0.1", T0 + seconds(8)));
  // The same user from another address is slowed as the user is.
  EXPECT_EQ(milliseconds(4000), throttle.failed("alice", "10.0.0.2", T0 + seconds(9)));
  // Someone else elsewhere is not.
  EXPECT_EQ(milliseconds(0), throttle.failed("carol", "10.0.0.3", T0 + seconds(9)));
}

TEST(LoginThrottle, ASuccessAndTheEndOfTheWindowStartAfresh) {
  LoginThrottle throttle(milliseconds(500), seconds(4), seconds(60));
  for (int i = 0; i < 3; ++i) throttle.failed("alice", "10.0.0.1", T0 + seconds(i));
  EXPECT_EQ(3u, throttle.failuresOfUser("alice", T0 + seconds(3)));
  throttle.succeeded("alice", "10.0.0.1");
  EXPECT_EQ(0u, throttle.failuresOfUser("alice", T0 + seconds(3)));
  EXPECT_EQ(0u, throttle.failuresOfAddress("10.0.0.1", T0 + seconds(3)));
  EXPECT_EQ(milliseconds(0), throttle.failed("alice", "10.0.0.1", T0 + seconds(4)));

  for (int i = 5; i < 8; ++i) throttle.failed("alice", "10.0.0.1", T0 + seconds(i));
  // A minute after the first failure the count starts again.
  EXPECT_EQ(milliseconds(0), throttle.failed("alice", "10.0.0.1", T0 + seconds(64)));
  EXPECT_EQ(1u, throttle.failuresOfUser("alice", T0 + seconds(64)));
}

TEST(LoginThrottle, ManyNamesStayWithinTheBound) {
  LoginThrottle throttle(milliseconds(500), seconds(4), seconds(60));
  for (size_t i = 0; i < LoginThrottle::kMaxEntries + 100; ++i)
    throttle.failed("user" + std::to_string(i), "10.0.0.1", T0 + milliseconds(i));
  // The oldest went; the newest is still counted, and so is the address.
  EXPECT_EQ(0u, throttle.failuresOfUser("user0", T0 + seconds(5)));
  EXPECT_EQ(1u, throttle.failuresOfUser("user" + std::to_string(LoginThrottle::kMaxEntries + 99), T0 + seconds(5)));
  EXPECT_GT(throttle.failuresOfAddress("10.0.0.1", T0 + seconds(5)), 64u - 1);
}

}  // namespace
