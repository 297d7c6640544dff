// Broker threads of different users call the provider at once: each request
// must see its own principal, so every session file carries its caller's name.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "auth_broker.h"
#include "session_support.h"

using ZARN::Host::CallContext;
using zarn_test::AuthBroker;
using zarn_test::sessionDir;

TEST(AuthenticationConcurrency, EachRequestActsForItsOwnCaller) {
  zarn_test::emptySessionDir();
  AuthBroker auth;
  ASSERT_TRUE(auth.ready());

  const int kUsers = 6, kRounds = 25;
  std::vector<int> failures(kUsers + 1, 0);
  std::vector<std::thread> threads;
  for (int u = 0; u < kUsers; ++u) {
    threads.emplace_back([&, u] {
      const std::string user = "user" + std::to_string(u);
      for (int round = 0; round < kRounds; ++round) {
        zarn_test::TokenResult made = auth.create(user);
        if (made.returnValue != 0 || !made.token) {
          ++failures[u];
          continue;
        }
        if (!zarn_test::exists(sessionDir() + user + "-" + *made.token)) ++failures[u];
        if (auth.remove(user, *made.token).returnValue != 0) ++failures[u];
      }
    });
  }
  // An anonymous caller in between is refused every time.
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) {
      if (auth.create(CallContext::unauthenticated()).returnValue != 1) ++failures[kUsers];
    }
  });
  for (std::thread& t : threads) t.join();
  for (int u = 0; u <= kUsers; ++u) EXPECT_EQ(failures[u], 0) << "thread " << u;
  EXPECT_TRUE(zarn_test::listDir(sessionDir()).empty());
}
