// Session tokens as passwords: a live token logs its own user in, and only
// while its session lasts, with the credential cache in the chain.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "support/TempDir.h"
#include "zarn/cimxml/authentication/CachingAuthenticator.h"
#include "zarn/cimxml/authentication/SessionTokenAuthenticator.h"

using namespace ZARN::CimXml;

namespace {

const char* const kToken = "0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87";

// Answers from a table of "user:password" and counts how often it is asked.
class PasswordChecker : public Authenticator {
 public:
  AuthResult authenticate(const std::string& user, const std::string& password, const std::string&,
                          std::string* detail) override {
    ++calls;
    if (answers.count(user + ":" + password)) return AuthResult::Accepted;
    if (detail) *detail = "wrong password";
    return AuthResult::Refused;
  }
  std::map<std::string, bool> answers;
  int calls = 0;
};

class TokenLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    passwords.answers["alice:alice-pw"] = true;
    // A password that merely looks like a token is still a password.
    passwords.answers[std::string("carol:") + kUuidPassword] = true;
    ASSERT_TRUE(zarn_test::writeFile(session("alice", kToken), ""));
  }
  std::string session(const std::string& user, const std::string& token) const {
    return dir.path() + "/" + user + "-" + token;
  }
  void age(const std::string& file, int64_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(now - seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  AuthResult login(const std::string& user, const std::string& password, std::string* detail = nullptr) {
    std::string ignored;
    return tokens.authenticate(user, password, "127.0.0.1", detail ? detail : &ignored);
  }

  static constexpr const char* kUuidPassword = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
  zarn_test::TempDir dir{"sessions"};
  int64_t now = time(nullptr);
  PasswordChecker passwords;
  CachingAuthenticator::Clock::time_point clock{};
  CachingAuthenticator cache{passwords, std::chrono::seconds(60), std::string(), [this] { return clock; }};
  SessionTokenAuthenticator tokens{dir.path() + "/", 1800, cache, [this] { return now; }};
};

TEST_F(TokenLogin, ALiveTokenLogsInItsOwnUserOnly) {
  EXPECT_EQ(login("alice", kToken), AuthResult::Accepted);
  EXPECT_EQ(passwords.calls, 0);  // no password check for a token

  struct Case {
    const char* user;
    std::string password;
    AuthResult expected;
  };
  const std::string upper = "0F8C2A44-1B7E-4C3D-9A6F-5E2D1C0B9A87";  // another name on this file system
  const Case cases[] = {
      {"bob", kToken, AuthResult::Refused},                         // alice's token, not bob's
      {"alic", kToken, AuthResult::Refused},
      {"alice", std::string(kToken).substr(0, 35), AuthResult::Refused},
      {"alice", std::string(kToken) + " ", AuthResult::Refused},
      {"alice", upper, AuthResult::Refused},
      {"../alice", kToken, AuthResult::Refused},                    // never a path
      {"alice", "alice-pw", AuthResult::Accepted},                  // passwords still work
      {"carol", kUuidPassword, AuthResult::Accepted},               // checked as a password
  };
  for (const Case& c : cases) EXPECT_EQ(login(c.user, c.password), c.expected) << c.user << " " << c.password;

  std::string detail;
  EXPECT_EQ(login("bob", kToken, &detail), AuthResult::Refused);
  EXPECT_NE(detail.find("no live session token"), std::string::npos) << detail;
  EXPECT_EQ(detail.find(kToken), std::string::npos) << detail;  // never the token itself
}

TEST_F(TokenLogin, EndsTheMomentItsSessionDoes) {
  ASSERT_EQ(login("alice", kToken), AuthResult::Accepted);
  ASSERT_EQ(login("alice", kToken), AuthResult::Accepted);
  // DeleteSessionToken removes the file: the very next request is refused,
  // though the cache's lifetime has not passed.
  ASSERT_EQ(unlink(session("alice", kToken).c_str()), 0);
  EXPECT_EQ(login("alice", kToken), AuthResult::Refused);

  // Expiry: past the time-out, or dated in the future.
  const std::string second = "11111111-2222-3333-4444-555555555555";
  ASSERT_TRUE(zarn_test::writeFile(session("alice", second), ""));
  age(session("alice", second), 1800);
  EXPECT_EQ(login("alice", second), AuthResult::Accepted);
  age(session("alice", second), 1801);
  EXPECT_EQ(login("alice", second), AuthResult::Refused);
  age(session("alice", second), -1);
  EXPECT_EQ(login("alice", second), AuthResult::Refused);
  // And nothing was taken into the cache on the way.
  EXPECT_EQ(cache.size(), 0u);
}

TEST_F(TokenLogin, OnlyARegularFileIsASession) {
  const std::string linked = "22222222-2222-3333-4444-555555555555";
  ASSERT_EQ(symlink(session("alice", kToken).c_str(), session("alice", linked).c_str()), 0);
  EXPECT_EQ(login("alice", linked), AuthResult::Refused);
  const std::string directory = "33333333-2222-3333-4444-555555555555";
  ASSERT_EQ(mkdir(session("alice", directory).c_str(), 0700), 0);
  EXPECT_EQ(login("alice", directory), AuthResult::Refused);
}

}  // namespace
