// The rules of a session file that the provider, zarn-cimd and the PAM
// module share: which names are sessions, and which sessions are live.
#include "zarn/SessionFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <string>

#include "support/TempDir.h"

using ZARN::checkSession;
using ZARN::isSessionToken;
using ZARN::isSessionUser;
using ZARN::SessionState;

namespace {

// 36 characters in hex groups of 8-4-4-4-12. The cases below derive bad tokens from it, so its
// length matters: its first 35 characters must be one short.
const char* const kToken = "0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87";

// Sets the access and modification times to the same whole second. With AT_SYMLINK_NOFOLLOW a link
// would get the times itself, not its target. False when the times could not be set.
bool setFileTime(const std::string& path, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Uses lstat, so a link is described itself. The struct starts zeroed and the result of lstat is
// not checked: for a file that is gone the inode stays 0, which makes a comparison with an earlier
// status fail.
struct stat statusOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

}  // namespace

TEST(SessionToken, OnlyTheCanonicalUuidFormIsAToken) {
  struct Case {
    const char* text;
    bool token;
  };
  // The two rows with ".." are exactly 36 characters long, so a check of the length alone would
  // let them through.
  const Case cases[] = {
      {kToken, true},
      {"0F8C2A44-1B7E-4C3D-9A6F-5E2D1C0B9A87", true},
      {"00000000-0000-0000-0000-000000000000", true},
      {nullptr, false},
      {"", false},
      {"0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a8", false},     // 35
      {"0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a870", false},   // 37
      {"0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87\n", false},
      {"0f8c2a441-b7e-4c3d-9a6f-5e2d1c0b9a87", false},    // dash moved
      {"0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a8g", false},
      {"0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9/..", false},
      {"../../../../../../etc/passwd-xxxxxxx", false},
      {"0f8c2a44/1b7e-4c3d-9a6f-5e2d1c0b9a87", false},
      {"{0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a8}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSessionToken(c.text), c.token) << (c.text ? c.text : "(null)");
    // A std::string cannot be built from a null pointer, so only the pointer overload sees that
    // row.
    if (c.text) {
      EXPECT_EQ(isSessionToken(std::string(c.text)), c.token) << c.text;
    }
  }
  // A string that holds a token and then more after a NUL is no token.
  EXPECT_FALSE(isSessionToken(std::string(kToken) + std::string(1, '\0')));
}

TEST(SessionUser, OnlyNamesThatStayInsideTheDirectory) {
  struct Case {
    // A std::string rather than a char pointer: the row built with an explicit length of 6 keeps
    // its NUL, where a plain literal would end at "al", an acceptable name.
    std::string user;
    bool ok;
  };
  const Case cases[] = {
      {"alice", true}, {"alice-x", true}, {"john.doe", true}, {"a..b", true},
      {"", false},     {".", false},      {"..", false},      {"a/b", false},
      {"/", false},    {"../bob", false}, {std::string("al\0ice", 6), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSessionUser(c.user), c.ok) << c.user;
}

TEST(SessionFileName, IsUserDashTokenBelowTheRoot) {
  EXPECT_EQ(ZARN::sessionDirectoryBelow("/r"), "/r/var/lib/zarn/core/session/");
  EXPECT_EQ(ZARN::sessionFileName("alice", kToken), std::string("alice-") + kToken);
}

TEST(SessionStaleness, AgesOutsideZeroToTheTimeOutAreStale) {
  struct Case {
    int64_t now, modified, timeout;
    bool stale;
  };
  // The age is now minus modified: 1000 - 940 = 60 is still alive, 61 is stale, and -1 is stale
  // too. In the last row a subtraction that wrapped round would give 1, which looks fresh, so the
  // overflow itself has to count as stale.
  const Case cases[] = {
      {1000, 1000, 60, false},           {1000, 940, 60, false},  // exactly the time-out: alive
      {1000, 939, 60, true},             {1000, 1001, 60, true},  // dated in the future
      {1000, 1000, -60, true},           {INT64_MAX, INT64_MIN, 60, true},  // the age overflows
      {INT64_MIN, INT64_MAX, 60, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZARN::isStaleSession(c.now, c.modified, c.timeout), c.stale) << c.now << " " << c.modified;
}

// Each test gets a new temporary directory and one reading of the clock. Planted ages and checks
// both use that reading, so a slow run cannot push a file over the time-out.
class CheckSession : public testing::Test {
 protected:
  // Creates an empty file whose modification time lies `age` seconds before `now`; a negative age
  // dates it in the future. EXPECT is used because ASSERT cannot return from a function that has a
  // result.
  std::string plant(const std::string& name, int64_t age) {
    const std::string file = dir() + name;
    EXPECT_TRUE(zarn_test::writeFile(file, ""));
    EXPECT_TRUE(setFileTime(file, now - age));
    return file;
  }
  SessionState check(const std::string& user, const std::string& token) {
    return checkSession(dir(), user, token, 1800, now);
  }
  // Ends in a slash because names are appended to it directly, the same form that
  // sessionDirectoryBelow returns.
  std::string dir() const { return temp.path() + "/"; }

  zarn_test::TempDir temp{"sessions"};
  int64_t now = time(nullptr);
};

TEST_F(CheckSession, OnlyTheUsersOwnFreshRegularFileIsLive) {
  plant(std::string("alice-") + kToken, 10);
  const std::string bobsToken = "11111111-2222-3333-4444-555555555555";
  // One second past the time-out of 1800 that check() uses; the `edge` file below sits exactly on
  // it and is still live.
  plant("bob-" + bobsToken, 1801);
  const std::string future = "22222222-2222-3333-4444-555555555555";
  plant("alice-" + future, -5);
  const std::string edge = "33333333-2222-3333-4444-555555555555";
  plant("alice-" + edge, 1800);
  const std::string dirToken = "44444444-2222-3333-4444-555555555555";
  // The name is well formed and the directory is new, so only its type can rule it out.
  ASSERT_EQ(mkdir((dir() + "alice-" + dirToken).c_str(), 0700), 0);
  // A link to a live session is not a session: it is never followed.
  const std::string linkToken = "55555555-2222-3333-4444-555555555555";
  ASSERT_EQ(symlink((dir() + "alice-" + kToken).c_str(), (dir() + "alice-" + linkToken).c_str()), 0);

  struct Case {
    std::string user, token;
    SessionState state;
  };
  // Refused rows break the rules for user or token; Missing rows have acceptable names but no such
  // file. "alic" shows that the whole name must match, not a beginning of it.
  const Case cases[] = {
      {"alice", kToken, SessionState::Live},
      {"alice", edge, SessionState::Live},
      {"bob", kToken, SessionState::Missing},  // alice's token is not bob's
      {"alic", kToken, SessionState::Missing},
      {"bob", bobsToken, SessionState::Stale},
      {"alice", future, SessionState::Stale},
      {"alice", dirToken, SessionState::NotAFile},
      {"alice", linkToken, SessionState::NotAFile},
      {"alice", "66666666-2222-3333-4444-555555555555", SessionState::Missing},
      {"alice", std::string(kToken).substr(0, 35), SessionState::Refused},
      {"alice", std::string(kToken) + "/", SessionState::Refused},
      {"alice", "password", SessionState::Refused},
      {"", kToken, SessionState::Refused},
      {"..", kToken, SessionState::Refused},
      {"x/alice", kToken, SessionState::Refused},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.user, c.token), c.state) << c.user << " " << c.token;
}

TEST_F(CheckSession, LooksWithoutChangingAnything) {
  const std::string stale = plant(std::string("alice-") + kToken, 4000);
  const struct stat before = statusOf(stale);
  EXPECT_EQ(check("alice", kToken), SessionState::Stale);
  const struct stat after = statusOf(stale);
  EXPECT_EQ(after.st_ino, before.st_ino);  // still there, not removed
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // The change time moves with any change to the inode and utimensat cannot set it back, so this
  // also catches a modification time that was altered and then restored.
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

TEST_F(CheckSession, AMissingDirectoryHoldsNoSession) {
  // User and token are both acceptable, so the answer can only come from the absent directory.
  EXPECT_EQ(checkSession(temp.path() + "/none/", "alice", kToken, 1800, now), SessionState::Missing);
  struct stat st;
  EXPECT_NE(stat((temp.path() + "/none").c_str(), &st), 0);  // and it is not made
}
