// The credential cache in front of a checker: what it remembers (only
// acceptances, per user, password and address), for how long, and what
// makes it forget (its lifetime, a change of the password file, its bound).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

#include "support/TempDir.h"
#include "zarn/cimxml/authentication/CachingAuthenticator.h"

using namespace ZARN::CimXml;

namespace {

// Answers from a table of "user:password" and counts how often it is asked.
class CountingChecker : public Authenticator {
 public:
  AuthResult authenticate(const std::string& user, const std::string& password, const std::string&,
                          std::string* detail) override {
    ++calls;
    auto it = answers.find(user + ":" + password);
    if (it == answers.end()) {
      if (detail) *detail = "wrong password";
      return AuthResult::Refused;
    }
    return it->second;
  }
  std::map<std::string, AuthResult> answers;
  int calls = 0;
};

class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    checker.answers["alice:a-pw"] = AuthResult::Accepted;
    checker.answers["bob:b-pw"] = AuthResult::Unavailable;
    ASSERT_TRUE(zarn_test::writeFile(file, "alice\n"));
  }
  CachingAuthenticator::Clock::time_point now() const { return clock; }
  AuthResult check(CachingAuthenticator& cache, const std::string& user, const std::string& password,
                   const std::string& address = "127.0.0.1") {
    std::string detail;
    return cache.authenticate(user, password, address, &detail);
  }

  zarn_test::TempDir dir;
  std::string file = dir.file("users");
  CountingChecker checker;
  CachingAuthenticator::Clock::time_point clock{};
  CachingAuthenticator cache{checker, std::chrono::seconds(60), file, [this] { return now(); }};
};

TEST_F(Cache, RemembersOnlyWhatWasAcceptedForThoseCredentials) {
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  EXPECT_EQ(checker.calls, 1);

  // Anything else about the request is a new question for the checker.
  const struct {
    const char* user;
    const char* password;
    const char* address;
    AuthResult expected;
  } others[] = {
      {"alice", "wrong", "127.0.0.1", AuthResult::Refused},
      {"alice", "a-pw ", "127.0.0.1", AuthResult::Refused},
      {"alicea", "-pw", "127.0.0.1", AuthResult::Refused},  // the same characters, split elsewhere
      {"alice", "a-pw", "10.0.0.1", AuthResult::Accepted},   // PAM may answer by address
      {"bob", "b-pw", "127.0.0.1", AuthResult::Unavailable},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(std::string(o.user) + ":" + o.password + "@" + o.address);
    for (int i = 0; i < 2; ++i) {
      const int before = checker.calls;
      EXPECT_EQ(check(cache, o.user, o.password, o.address), o.expected);
      // Refusals and failures are asked again every time.
      EXPECT_EQ(checker.calls, before + (o.expected == AuthResult::Accepted && i == 1 ? 0 : 1));
    }
  }
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(Cache, ForgetsAfterItsLifetime) {
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  clock += std::chrono::seconds(59);
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  EXPECT_EQ(checker.calls, 1);
  clock += std::chrono::seconds(1);
  checker.answers.erase("alice:a-pw");  // the password changed meanwhile
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Refused);
  EXPECT_EQ(checker.calls, 2);
}

// Each rewrite changes the file's size, so it is seen even within one tick
// of the file system's clock.
TEST_F(Cache, ForgetsEverythingWhenThePasswordFileChanges) {
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  ASSERT_TRUE(zarn_test::writeFile(file, "alice, with a new password\n"));
  checker.answers.erase("alice:a-pw");
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Refused);
  EXPECT_EQ(cache.size(), 0u);

  checker.answers["alice:a-pw"] = AuthResult::Accepted;
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  EXPECT_EQ(checker.calls, 3);
  ASSERT_EQ(::unlink(file.c_str()), 0);  // a removed file is a change too
  EXPECT_EQ(check(cache, "alice", "a-pw"), AuthResult::Accepted);
  EXPECT_EQ(checker.calls, 4);
}

TEST_F(Cache, HoldsAtMostItsBoundAndKeepsTheNewest) {
  const int users = static_cast<int>(CachingAuthenticator::kMaxEntries) + 50;
  for (int i = 0; i < users; ++i) {
    const std::string user = "user" + std::to_string(i);
    checker.answers[user + ":pw"] = AuthResult::Accepted;
    clock += std::chrono::milliseconds(1);
    ASSERT_EQ(check(cache, user, "pw"), AuthResult::Accepted);
  }
  EXPECT_EQ(cache.size(), CachingAuthenticator::kMaxEntries);
  const int before = checker.calls;
  EXPECT_EQ(check(cache, "user" + std::to_string(users - 1), "pw"), AuthResult::Accepted);
  EXPECT_EQ(checker.calls, before);  // the newest stayed
  EXPECT_EQ(check(cache, "user0", "pw"), AuthResult::Accepted);
  EXPECT_EQ(checker.calls, before + 1);  // the oldest went
}

}  // namespace
