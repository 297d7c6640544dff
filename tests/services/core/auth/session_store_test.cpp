#include "SessionStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "session_support.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"
#include "zarn/SessionFile.h"

using ZARN::isSessionToken;
using cimple::SessionStore;
using zarn_test::exists;
using zarn_test::listDir;
using zarn_test::setFileTime;

namespace {

const char* const kToken = "0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87";

class SessionStoreTest : public testing::Test {
 protected:
  SessionStoreTest() : m_dir("sessions"), m_store(storeWith(1800)) {}

  // A store over the test's directory whose clock stands still at m_now.
  SessionStore storeWith(int64_t timeout) {
    // The clock captures the fixture and not the time, so a later change of m_now moves the clock
    // of every store made here. Such a store must not outlive the fixture.
    return SessionStore(m_dir.path() + "/", timeout, [this] { return m_now; });
  }

  // A file in the session directory dated `age` seconds before m_now.
  std::string plant(const std::string& name, int64_t age) {
    // A negative age dates the file in the future: -10 gives m_now + 10.
    std::string file = m_store.directory() + name;
    // EXPECT and not ASSERT, because a fatal gtest check returns without a value and cannot stand
    // in a function that returns a string.
    EXPECT_TRUE(zarn_test::writeFile(file, ""));
    EXPECT_TRUE(setFileTime(file, m_now - age));
    return file;
  }

  // The order of the members matters: storeWith builds m_store from the path of m_dir, and the
  // store's clock reads m_now, so both must be declared, and thus initialized, before m_store.
  zarn_test::TempDir m_dir;
  int64_t m_now = time(nullptr);
  SessionStore m_store;
};

}  // namespace

TEST(SessionDirectory, LiesBelowTheInstallationRootWithItsSlash) {
  EXPECT_EQ(cimple::sessionDirectory(), ZARN::installRoot() + "/var/lib/zarn/core/session/");
}

TEST_F(SessionStoreTest, CreateMakesAnEmptyFileNamedUserDashToken) {
  std::string first, second;
  ASSERT_TRUE(m_store.create("alice", first));
  ASSERT_TRUE(m_store.create("alice", second));
  EXPECT_TRUE(isSessionToken(first.c_str())) << first;
  EXPECT_EQ(first.size(), 36u);
  EXPECT_NE(first, second);
  EXPECT_EQ(listDir(m_dir.path()), (std::set<std::string>{"alice-" + first, "alice-" + second}));
  struct stat st;
  ASSERT_EQ(stat(m_store.path("alice", first).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(SessionStoreTest, CreateRefusesAUserThatWouldChangeThePath) {
  for (const char* user : {"", ".", "..", "../alice", "a/b"}) {
    // Filled beforehand, so the check below shows that a refused create clears the token and
    // leaves no old one for the caller to use.
    std::string token = "left over";
    EXPECT_FALSE(m_store.create(user, token)) << user;
    EXPECT_EQ(token, "") << user;
  }
  EXPECT_TRUE(listDir(m_dir.path()).empty());
}

TEST_F(SessionStoreTest, CreateFailsWithAnEmptyTokenWhenTheDirectoryCannotBeMade) {
  // Both "none" and "deeper" are absent. The store makes its own last directory when that is gone,
  // as the next test shows, but is not expected to build a whole path.
  SessionStore missing(m_dir.path() + "/none/deeper/", 1800);
  std::string token = "left over";
  EXPECT_FALSE(missing.create("alice", token));
  EXPECT_EQ(token, "");
}

// The directory may be removed under a running broker, between two scans.
TEST_F(SessionStoreTest, CreateMakesARemovedDirectoryAgainPrivate) {
  SessionStore store(m_dir.path() + "/session/", 1800);
  // This scan makes the directory, so that the rmdir below has something to remove.
  store.removeStale();
  ASSERT_EQ(rmdir(store.directory().c_str()), 0);
  std::string token;
  ASSERT_TRUE(store.create("alice", token));
  EXPECT_TRUE(exists(store.path("alice", token)));
  struct stat st;
  ASSERT_EQ(stat(store.directory().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(SessionStoreTest, RemoveEndsOnlyTheCallersOwnSession) {
  std::string alice, bob;
  ASSERT_TRUE(m_store.create("alice", alice));
  ASSERT_TRUE(m_store.create("bob", bob));

  // The file name is built from user and token together, so a token that is valid for bob names no
  // file of alice.
  EXPECT_FALSE(m_store.remove("alice", bob.c_str()));
  EXPECT_TRUE(exists(m_store.path("bob", bob)));

  EXPECT_TRUE(m_store.remove("alice", alice.c_str()));
  EXPECT_FALSE(exists(m_store.path("alice", alice)));
  // Ending a session a second time reports failure, so a caller can tell that nothing was there to
  // end.
  EXPECT_FALSE(m_store.remove("alice", alice.c_str()));
  EXPECT_TRUE(exists(m_store.path("bob", bob)));
}

// A name of the form user "-" anything other than a token must never be
// reachable, even when a file or directory of that name is there: "/" in a
// token would lead into other directories, a plain name into other users'
// files ("alice" with token "x-<uuid>" is the file of user "alice-x").
TEST_F(SessionStoreTest, RemoveRefusesEveryTokenThatIsNotCanonical) {
  const std::string tokens[] = {
      "x",
      std::string("x-") + kToken,
      std::string(kToken) + "0",
      std::string("d/") + kToken,
      std::string("d/../") + kToken,
      "",
  };
  for (const std::string& token : tokens) {
    std::string file = m_store.path("alice", token);
    // The file is really put there, so that the refusal below is due to the form of the token and
    // not to a missing file. An empty token is tried without one.
    if (!token.empty()) {
      ASSERT_TRUE(zarn_test::writeFile(file, "")) << file;
    }
    EXPECT_FALSE(m_store.remove("alice", token.c_str())) << token;
    if (!token.empty()) {
      EXPECT_TRUE(exists(file)) << file;
    }
  }
  EXPECT_FALSE(m_store.remove("alice", nullptr));
}

TEST_F(SessionStoreTest, RemoveRefusesAUserThatWouldChangeThePath) {
  // A session of user "." would be the file ".-<token>"; refused all the same.
  ASSERT_TRUE(zarn_test::writeFile(m_store.path(".", kToken), ""));
  for (const char* user : {"", ".", "..", "x/.."}) {
    EXPECT_FALSE(m_store.remove(user, kToken)) << user;
  }
  EXPECT_TRUE(exists(m_store.path(".", kToken)));
}

TEST_F(SessionStoreTest, RemoveStaleDecidesByAgeAndNameLength) {
  // Neither name has a dash or a user, and id36 is no canonical token, yet it expires: for the
  // time-out a scan goes by the length of the name, not by its form.
  const std::string id36(36, 'a');
  const std::string id35(35, 'b');
  struct Case {
    std::string name;
    int64_t age;
    bool removed;
  };
  const Case cases[] = {
      {std::string("alice-") + kToken, 1801, true},
      {std::string("bob-") + kToken, 1800, false},  // exactly the time-out: still alive
      {std::string("carol-") + kToken, 0, false},
      {std::string("dave-") + kToken, -10, true},   // dated in the future
      {id36, 1801, true},                           // 36 characters are enough
      {id36 + "x", 5, false},
      {id35, 1000000, false},                       // too short to be a session
      {"a", 1000000, false},
  };
  // All files are planted before the one scan, so the names must differ from each other.
  for (const Case& c : cases) plant(c.name, c.age);
  m_store.removeStale();
  for (const Case& c : cases) EXPECT_EQ(!exists(m_store.directory() + c.name), c.removed) << c.name;
}

TEST_F(SessionStoreTest, NegativeTimeOutMakesEverySessionStale) {
  SessionStore store = storeWith(-60);
  // The age must be greater than the time-out for a session to go, and with -60 even an age of 0
  // is. The name "short" stays because its length rules it out before its age counts.
  plant(std::string("alice-") + kToken, 0);
  plant(std::string("bob-") + kToken, 30);
  plant("short", 0);
  store.removeStale();
  EXPECT_EQ(listDir(m_dir.path()), std::set<std::string>{"short"});
}

TEST_F(SessionStoreTest, AgeBeyondTheArithmeticCountsAsStale) {
  m_now = INT64_MAX;
  // plant is no help here: the age that leads from INT64_MAX back to -1 does not fit in an int64_t
  // itself.
  std::string file = m_store.directory() + "alice-" + kToken;
  ASSERT_TRUE(zarn_test::writeFile(file, ""));
  ASSERT_TRUE(setFileTime(file, -1));  // one second before the epoch
  // The age would be INT64_MAX + 1, so a plain subtraction would overflow. The session has to
  // count as stale even against the largest time-out.
  storeWith(LONG_MAX).removeStale();
  EXPECT_FALSE(exists(file));
}

TEST_F(SessionStoreTest, SubdirectoriesAreLeftAlone) {
  // Name and age would both make this a stale session; only its being a directory keeps it.
  std::string sub = m_store.directory() + std::string("alice-") + kToken;
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ASSERT_TRUE(setFileTime(sub, m_now - 100000));
  m_store.removeStale();
  EXPECT_TRUE(exists(sub));
}

TEST_F(SessionStoreTest, MissingDirectoryIsCreatedPrivateAndCleansNothing) {
  SessionStore store(m_dir.path() + "/session/", -60);
  // Under this umask a directory asked for with mode 0777 would come out as 0755, so the 0700
  // below must come from the store. The umask belongs to the whole process and is put back before
  // any check can leave the test.
  mode_t old = umask(022);
  store.removeStale();
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(store.directory().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  std::string token;
  // With a time-out of -60 the next scan would take this session, so its presence shows that
  // create does not expire what it has just made.
  EXPECT_TRUE(store.create("alice", token));
  EXPECT_TRUE(exists(store.path("alice", token)));
}

TEST_F(SessionStoreTest, SessionFilesArePrivateWhateverTheUmask) {
  // A umask of 0 would let through any extra bits asked for, while 0277 would cut 0600 down to
  // 0400. Only a mode that does not depend on the umask gives 0600 for all three.
  for (mode_t mask : {022, 0, 0277}) {
    const mode_t old = umask(mask);
    std::string token;
    const bool made = m_store.create("alice", token);
    // Restored before the ASSERT, which may leave the test and would otherwise pass the odd umask
    // on to later tests.
    umask(old);
    ASSERT_TRUE(made) << "umask " << mask;
    struct stat st;
    ASSERT_EQ(lstat(m_store.path("alice", token).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "umask " << mask;
  }
}

// The names in the directory are the tokens themselves.
TEST_F(SessionStoreTest, ADirectoryOthersMayReadIsMadePrivate) {
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
  m_store.removeStale();
  struct stat st;
  ASSERT_EQ(stat(m_dir.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(SessionStoreTest, TheSessionBeyondTheLimitEndsTheUsersOldest) {
  ASSERT_EQ(cimple::kDefaultSessionsPerUser, 32u);
  std::string bob1, bob2;
  ASSERT_TRUE(m_store.create("bob", bob1));
  std::vector<std::string> alice(33);
  for (std::string& token : alice) ASSERT_TRUE(m_store.create("alice", token));
  ASSERT_TRUE(m_store.create("bob", bob2));

  EXPECT_FALSE(exists(m_store.path("alice", alice[0])));
  for (size_t i = 1; i < alice.size(); ++i) EXPECT_TRUE(exists(m_store.path("alice", alice[i]))) << i;
  EXPECT_TRUE(exists(m_store.path("bob", bob1)));
  EXPECT_TRUE(exists(m_store.path("bob", bob2)));
  EXPECT_EQ(listDir(m_dir.path()).size(), 34u);

  // The order of making holds across a scan, though all were made in one
  // tick of the file system's clock. The files bear the system's time, which
  // may have passed a second since m_now was read, and a session dated after
  // the store's clock counts as stale: the clock catches up first.
  m_now = cimple::wallClockSeconds();
  m_store.removeStale();
  std::string next;
  ASSERT_TRUE(m_store.create("alice", next));
  EXPECT_FALSE(exists(m_store.path("alice", alice[1])));
  EXPECT_TRUE(exists(m_store.path("alice", alice[2])));
}

// Sessions that ended, by DeleteSessionToken or by another process, leave
// room: no live session is ended in their place.
TEST_F(SessionStoreTest, EndedSessionsDoNotCountTowardsTheLimit) {
  SessionStore store(m_dir.path(), 1800, [this] { return m_now; }, 3);
  std::vector<std::string> tokens(3);
  for (std::string& token : tokens) ASSERT_TRUE(store.create("alice", token));
  ASSERT_TRUE(store.remove("alice", tokens[0].c_str()));
  // The store is not told of this removal and has to notice by itself that the file is gone.
  ASSERT_EQ(unlink(store.path("alice", tokens[1]).c_str()), 0);  // elsewhere
  std::string fourth, fifth;
  // One of three sessions is left, tokens[2], so the fourth and fifth bring alice just to the
  // limit of 3 and nothing may be ended.
  ASSERT_TRUE(store.create("alice", fourth));
  ASSERT_TRUE(store.create("alice", fifth));
  EXPECT_EQ(listDir(m_dir.path()),
            (std::set<std::string>{"alice-" + tokens[2], "alice-" + fourth, "alice-" + fifth}));
}

// A pile left from before the limit, or made by another process, is cut to
// the limit by the next scan, the oldest first.
TEST_F(SessionStoreTest, AScanCutsEveryUserToTheLimit) {
  SessionStore store(m_dir.path(), 1800, [this] { return m_now; }, 2);
  const std::string tokens[] = {"00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002",
                                "00000000-0000-4000-8000-000000000003"};
  // The order by age differs from the order by token: the limit of 2 must cost alice tokens[1],
  // aged 300, where sorting by name would pick another. bob has just two and keeps both, though
  // they are older than any of alice's.
  plant("alice-" + tokens[1], 300);
  plant("alice-" + tokens[0], 100);
  plant("alice-" + tokens[2], 200);
  plant("bob-" + tokens[0], 900);
  plant("bob-" + tokens[1], 800);
  plant(std::string(40, 'x'), 0);  // no user's session: not counted
  store.removeStale();
  EXPECT_EQ(listDir(m_dir.path()), (std::set<std::string>{"alice-" + tokens[0], "alice-" + tokens[2],
                                                          "bob-" + tokens[0], "bob-" + tokens[1],
                                                          std::string(40, 'x')}));
}

TEST_F(SessionStoreTest, ExpiryLooksOverTheDirectoryAtMostOnceASecond) {
  const std::string session = std::string("alice-") + kToken;
  m_store.removeStaleWhenDue();  // the first call always looks
  // Already stale when planted, but m_now has not moved since the first look, so the call below
  // must not scan.
  plant(session, 1801);
  m_store.removeStaleWhenDue();
  EXPECT_TRUE(exists(m_dir.path() + "/" + session));
  // One second on, the next look is due.
  m_now += 1;
  m_store.removeStaleWhenDue();
  EXPECT_FALSE(exists(m_dir.path() + "/" + session));

  // A clock set back does not hold expiry off until it catches up again.
  m_now -= 3600;
  // Dated against the clock just set back, so the file is 1801 seconds old on that clock too.
  plant(session, 1801);
  m_store.removeStaleWhenDue();
  EXPECT_FALSE(exists(m_dir.path() + "/" + session));
}

// With the system clock: a store that has just looked looks again once a
// second has passed (the stopped clock above shows when exactly); only a
// hang takes a minute.
TEST(SessionStoreExpiry, WithTheSystemClockAStaleSessionGoesSoon) {
  zarn_test::TempDir dir("sessions");
  SessionStore store(dir.path(), 1800);
  store.removeStaleWhenDue();
  const std::string file = store.directory() + "alice-" + kToken;
  ASSERT_TRUE(zarn_test::writeFile(file, ""));
  ASSERT_TRUE(setFileTime(file, cimple::wallClockSeconds() - 7200));
  const auto start = std::chrono::steady_clock::now();
  while (exists(file) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    store.removeStaleWhenDue();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(exists(file));
}

// A link is judged by its own time and removed as the link: the file it
// points at is never touched, whatever its age.
TEST_F(SessionStoreTest, SymbolicLinksAreNeverFollowed) {
  zarn_test::TempDir outside("outside");
  const std::string target = outside.file("precious");
  ASSERT_TRUE(zarn_test::writeFile(target, "keep"));
  // Old enough to be stale, so a store that followed freshLink would judge it by this time and
  // remove it.
  ASSERT_TRUE(setFileTime(target, m_now - 100000));
  const std::string staleLink = m_store.directory() + "alice-" + kToken;
  const std::string freshLink = m_store.directory() + "bob-" + kToken;
  ASSERT_EQ(symlink(target.c_str(), staleLink.c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), freshLink.c_str()), 0);
  // setFileTime does not follow links, so this dates the link itself and leaves the target's time
  // alone.
  ASSERT_TRUE(setFileTime(staleLink, m_now - 100000));
  ASSERT_TRUE(setFileTime(freshLink, m_now));
  m_store.removeStale();
  EXPECT_FALSE(exists(staleLink));
  EXPECT_TRUE(exists(freshLink));
  EXPECT_EQ(zarn_test::readFile(target), "keep");
}
