// Session tokens end to end: the built module in the in-house broker, the
// calling user in the request's "CMPIPrincipal", the session files under the
// test's installation root.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "auth_broker.h"
#include "session_support.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"

extern char** environ;

using ZARN::Host::CallContext;
using ZARN::Host::CimValue;
using zarn_test::AuthBroker;
using zarn_test::exists;
using zarn_test::listDir;
using zarn_test::plantSession;
using zarn_test::sessionDir;
using zarn_test::TokenResult;

namespace {

const std::string kUuid = "0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87";

// The lower-case text form that uuid_unparse writes: 8-4-4-4-12 hex digits.
bool isCanonicalUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Set in the child processes that try one time-out each (see below).
const char* const kChildScenario = "ZARN_AUTH_TEST_SCENARIO";
const char* const kChildExpect = "ZARN_AUTH_TEST_EXPECT";
const char* const kChildMarker = "ZARN_AUTH_TEST_MARKER";

// One broker for the process. The time-out is fixed by the module's first
// cleanup, which must see the default here and the child's value in a child.
AuthBroker& auth() {
  static AuthBroker* broker = [] {
    if (std::getenv(kChildScenario) == nullptr) unsetenv("ZARN_AUTHENTICATION_TIMEOUT");
    return new AuthBroker();
  }();
  return *broker;
}

class AuthenticationTest : public testing::Test {
 protected:
  void SetUp() override {
    zarn_test::emptySessionDir();
    ASSERT_TRUE(auth().ready());
  }
};

}  // namespace

TEST_F(AuthenticationTest, CreateMakesTheCallersEmptySessionFile) {
  TokenResult first = auth().create("alice");
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.returnValue, 0);
  ASSERT_TRUE(first.token.has_value());
  EXPECT_TRUE(isCanonicalUuid(*first.token)) << *first.token;

  TokenResult second = auth().create("alice");
  ASSERT_EQ(second.returnValue, 0);
  EXPECT_NE(*second.token, *first.token);

  EXPECT_EQ(listDir(sessionDir()),
            (std::set<std::string>{"alice-" + *first.token, "alice-" + *second.token}));
  struct stat st;
  ASSERT_EQ(stat((sessionDir() + "alice-" + *first.token).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(AuthenticationTest, MissingDirectoryIsCreatedPrivateAndTheSessionStillMade) {
  zarn_test::resetSessionDir();
  mode_t old = umask(022);
  TokenResult r = auth().create("alice");
  umask(old);
  ASSERT_EQ(r.returnValue, 0);
  struct stat st;
  ASSERT_EQ(stat(sessionDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(listDir(sessionDir()), std::set<std::string>{"alice-" + *r.token});
}

TEST_F(AuthenticationTest, CallerWithoutAUsableNameIsRefusedAndTouchesNothing) {
  std::string stale = plantSession("zed-" + kUuid, 864000);
  std::string dotSession = plantSession(".-" + kUuid, 0);
  struct Case {
    const char* what;
    CallContext ctx;
  };
  const Case cases[] = {
      {"no principal", CallContext()},
      {"authentication off", CallContext::unauthenticated()},
      {"empty name", CallContext::forUser("")},
      {"name with a slash", CallContext::forUser("../zed")},
      {"dot", CallContext::forUser(".")},
      {"dot dot", CallContext::forUser("..")},
      {"not a string", CallContext().set("CMPIPrincipal", CimValue::uint32(7))},
  };
  for (const Case& c : cases) {
    TokenResult made = auth().create(c.ctx);
    EXPECT_TRUE(made.ok) << c.what;
    EXPECT_EQ(made.returnValue, 1) << c.what;
    EXPECT_EQ(made.token, std::optional<std::string>("")) << c.what;
    TokenResult ended = auth().remove(c.ctx, kUuid.c_str());
    EXPECT_TRUE(ended.ok) << c.what;
    EXPECT_EQ(ended.returnValue, 1) << c.what;
  }
  EXPECT_TRUE(exists(stale));  // no cleanup ran either
  EXPECT_TRUE(exists(dotSession));
  EXPECT_EQ(listDir(sessionDir()).size(), 2u);

  zarn_test::resetSessionDir();
  EXPECT_EQ(auth().create(CallContext()).returnValue, 1);
  EXPECT_FALSE(exists(sessionDir()));
}

TEST_F(AuthenticationTest, DeleteEndsOnlyTheCallersOwnSession) {
  std::string alice = *auth().create("alice").token;
  std::string aliceX = *auth().create("alice-x").token;
  std::string bob = *auth().create("bob").token;

  EXPECT_EQ(auth().remove("bob", alice).returnValue, 1);
  // "alice" with the token "x-<token>" would name the session of "alice-x".
  EXPECT_EQ(auth().remove("alice", "x-" + aliceX).returnValue, 1);
  EXPECT_TRUE(exists(sessionDir() + "alice-" + alice));
  EXPECT_TRUE(exists(sessionDir() + "alice-x-" + aliceX));

  EXPECT_EQ(auth().remove("alice", alice).returnValue, 0);
  EXPECT_FALSE(exists(sessionDir() + "alice-" + alice));
  EXPECT_EQ(auth().remove("alice", alice).returnValue, 1);
  EXPECT_EQ(listDir(sessionDir()),
            (std::set<std::string>{"alice-x-" + aliceX, "bob-" + bob}));
}

TEST_F(AuthenticationTest, DeleteRefusesEveryTokenThatIsNotCanonical) {
  const std::string tokens[] = {
      "",
      "x",
      kUuid.substr(1),
      kUuid + "0",
      "d/" + kUuid,
      "../session/alice-" + kUuid,
      kUuid.substr(0, 35) + "g",
  };
  for (const std::string& token : tokens) {
    std::string file = sessionDir() + "alice-" + token;
    if (!token.empty()) {
      ASSERT_TRUE(zarn_test::writeFile(file, "")) << file;
    }
    TokenResult r = auth().remove("alice", token);
    EXPECT_TRUE(r.ok) << token;
    EXPECT_EQ(r.returnValue, 1) << token;
    if (!token.empty()) {
      EXPECT_TRUE(exists(file)) << file;
    }
  }
  TokenResult none = auth().remove(CallContext::forUser("alice"), nullptr);
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.returnValue, 1);
}

TEST_F(AuthenticationTest, CreateExpiresByTheDefaultOfOneDay) {
  const std::string id35(35, 'b'), id36(36, 'c');
  struct Case {
    std::string name;
    int64_t age;
    bool removed;
  };
  const Case cases[] = {
      {"alice-" + kUuid, 86500, true},
      {"bob-" + kUuid, 86000, false},
      {"carol-" + kUuid, 1900, false},
      {"dave-" + kUuid, -3600, true},  // dated in the future
      {id36, 864000, true},
      {id35, 864000, false},
  };
  for (const Case& c : cases) plantSession(c.name, c.age);

  // Ending a session expires nothing.
  EXPECT_EQ(auth().remove("erin", kUuid).returnValue, 1);
  for (const Case& c : cases) EXPECT_TRUE(exists(sessionDir() + c.name)) << c.name;

  TokenResult made = auth().createUntilGone("erin", sessionDir() + cases[0].name);
  ASSERT_EQ(made.returnValue, 0);
  for (const Case& c : cases) EXPECT_EQ(!exists(sessionDir() + c.name), c.removed) << c.name;
  EXPECT_TRUE(exists(sessionDir() + "erin-" + *made.token));
}

TEST_F(AuthenticationTest, SessionFilesArePrivateUnderTheUsualUmask) {
  const mode_t old = umask(022);
  TokenResult made = auth().create("alice");
  umask(old);
  ASSERT_EQ(made.returnValue, 0);
  struct stat st;
  ASSERT_EQ(stat((sessionDir() + "alice-" + *made.token).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// At most 32 sessions per user by default: the 33rd ends the oldest.
TEST_F(AuthenticationTest, TheSessionBeyondTheLimitEndsTheUsersOldest) {
  const std::string bob = *auth().create("bob").token;
  std::vector<std::string> alice;
  for (int i = 0; i < 33; ++i) {
    TokenResult made = auth().create("alice");
    ASSERT_EQ(made.returnValue, 0) << i;
    alice.push_back(*made.token);
  }
  EXPECT_FALSE(exists(sessionDir() + "alice-" + alice[0]));
  EXPECT_EQ(auth().remove("alice", alice[0]).returnValue, 1);
  for (size_t i = 1; i < alice.size(); ++i) EXPECT_TRUE(exists(sessionDir() + "alice-" + alice[i])) << i;
  EXPECT_TRUE(exists(sessionDir() + "bob-" + bob));
  EXPECT_EQ(listDir(sessionDir()).size(), 33u);
}

// ---- Time-outs from the environment, one process each ----------------------
//
// The module fixes the time-out at its first cleanup, so every value needs a
// process of its own: the parent runs this binary again with only the child
// test selected and the variable set. The child writes a marker when its
// scenario ran to the end, so a child that selected nothing cannot pass.

namespace {

// Runs the child test `scenario` with the given time-out variable (null:
// unset) and expectation; true when it ran and passed.
bool runChild(const std::string& scenario, const char* timeout, const std::string& expect) {
  zarn_test::TempDir markers("auth-child");
  std::string marker = markers.file("done");
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.rfind("ZARN_AUTHENTICATION_TIMEOUT=", 0) == 0) continue;
    env.push_back(entry);
  }
  if (timeout != nullptr) env.push_back(std::string("ZARN_AUTHENTICATION_TIMEOUT=") + timeout);
  env.push_back(std::string(kChildScenario) + "=" + scenario);
  env.push_back(std::string(kChildExpect) + "=" + expect);
  env.push_back(std::string(kChildMarker) + "=" + marker);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=AuthenticationTimeoutChild." + scenario;
  char* argv[] = {&self[0], &filter[0], nullptr};
  pid_t pid;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && exists(marker);
}

class AuthenticationTimeoutChild : public testing::Test {
 protected:
  void SetUp() override {
    const char* scenario = std::getenv(kChildScenario);
    if (scenario == nullptr) GTEST_SKIP() << "runs only as a child of AuthenticationTimeout";
    zarn_test::emptySessionDir();
    ASSERT_TRUE(auth().ready());
  }
  void TearDown() override {
    if (!HasFailure() && !IsSkipped()) zarn_test::writeFile(std::getenv(kChildMarker), "done");
  }
};

}  // namespace

// ZARN_AUTH_TEST_EXPECT gives the time-out in seconds, or "all" when every
// session must count as stale.
TEST_F(AuthenticationTimeoutChild, Expiry) {
  const std::string expect = std::getenv(kChildExpect);
  struct Case {
    std::string name;
    int64_t age;
    bool removed;
  };
  std::vector<Case> cases = {{std::string(35, 's'), 864000, false}};
  if (expect == "all") {
    cases.push_back({"alice-" + kUuid, 0, true});
    cases.push_back({"bob-" + kUuid, 100, true});
  } else {
    const int64_t timeout = std::stoll(expect);
    cases.push_back({"alice-" + kUuid, timeout - 100, false});
    cases.push_back({"bob-" + kUuid, timeout + 100, true});
  }
  for (const Case& c : cases) plantSession(c.name, c.age);
  // The child's first call looks over the directory at once.
  ASSERT_EQ(auth().create("carol").returnValue, 0);
  for (const Case& c : cases) EXPECT_EQ(!exists(sessionDir() + c.name), c.removed) << c.name;
}

// Started with the variable at 30 minutes.
TEST_F(AuthenticationTimeoutChild, FixedByTheFirstCall) {
  TokenResult first = auth().create("alice");
  ASSERT_EQ(first.returnValue, 0);
  setenv("ZARN_AUTHENTICATION_TIMEOUT", "-1", 1);  // would expire everything
  std::string young = plantSession("bob-" + kUuid, 1700);
  std::string old = plantSession("carol-" + kUuid, 1900);
  ASSERT_EQ(auth().createUntilGone("dave", old).returnValue, 0);
  EXPECT_TRUE(exists(sessionDir() + "alice-" + *first.token));
  EXPECT_TRUE(exists(young));
  EXPECT_FALSE(exists(old));
}

TEST(AuthenticationTimeout, ComesFromTheEnvironmentInMinutes) {
  if (std::getenv(kChildScenario) != nullptr) GTEST_SKIP();
  struct Case {
    const char* value;
    const char* expect;
  };
  const Case cases[] = {
      {"30", "1800"},
      {"0", "86400"},
      {"soon", "86400"},
      {"-5", "all"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(runChild("Expiry", c.value, c.expect)) << "ZARN_AUTHENTICATION_TIMEOUT=" << c.value;
  }
}

TEST(AuthenticationTimeout, IsFixedByTheFirstCleanupOfTheProcess) {
  if (std::getenv(kChildScenario) != nullptr) GTEST_SKIP();
  EXPECT_TRUE(runChild("FixedByTheFirstCall", "30", ""));
}
