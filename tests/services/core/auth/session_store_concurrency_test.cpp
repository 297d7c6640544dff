// Broker threads make, end and expire sessions at the same time; each thread
// must still see exactly its own sessions come and go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "SessionStore.h"
#include "session_support.h"
#include "support/TempDir.h"
#include "zarn/SessionFile.h"

using cimple::SessionStore;

// The first call fixes the process-wide time-out; threads that arrive
// together must all get the one value. This is the binary's only caller.
TEST(SessionTimeoutConcurrency, FirstCallsFromManyThreadsAgree) {
  setenv("ZARN_AUTHENTICATION_TIMEOUT", "7", 1);
  std::atomic<bool> go{false};
  std::vector<int64_t> seen(8, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = ZARN::sessionTimeout();
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();
  for (int64_t value : seen) EXPECT_EQ(value, 420);
}

// Runs on the real clock and keeps going until the clock's second has
// changed at least once: a cleanup that read the time once for its whole
// scan would then take a session made meanwhile, in the next second, for one
// dated in the future and remove it.
TEST(SessionStoreConcurrency, CreateRemoveAndCleanupRunTogether) {
  zarn_test::TempDir dir("sessions");
  SessionStore store(dir.path(), 3600);
  const int64_t now = cimple::wallClockSeconds();

  // Stale sessions that the cleaners race to remove, and live ones of
  // another user that make every scan long enough to overlap the others.
  const int kStale = 200, kLive = 2000;
  for (int i = 0; i < kStale + kLive; ++i) {
    char name[64];
    // One user each: the limit per user leaves them all alone.
    snprintf(name, sizeof name, "%s%d-00000000-0000-4000-8000-000000000000", i < kStale ? "old" : "live", i);
    std::string file = store.directory() + name;
    ASSERT_TRUE(zarn_test::writeFile(file, ""));
    if (i < kStale) {
      ASSERT_TRUE(zarn_test::setFileTime(file, now - 7200));
    }
  }

  const int kThreads = 6, kMinRounds = 40;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string user = "user" + std::to_string(t);
      for (int round = 0; round < kMinRounds || cimple::wallClockSeconds() == now; ++round) {
        store.removeStale();
        std::string token;
        if (!store.create(user, token)) ++failures[t];
        // The session stays alive across a whole scan of this thread while
        // the other threads' scans pass it as well.
        store.removeStale();
        if (!zarn_test::exists(store.path(user, token))) ++failures[t];
        if (!store.remove(user, token.c_str())) ++failures[t];
        if (store.remove(user, token.c_str())) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(zarn_test::listDir(dir.path()).size(), static_cast<size_t>(kLive));
}
