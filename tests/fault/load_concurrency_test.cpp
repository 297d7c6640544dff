// Many clients at once: 16 threads send mixed requests through the CMPI
// entry points of the built module (loaded by the in-house broker) while
// jobs run: Create and Delete of jobs, enumeration, StartService and
// StopService, CreateSessionToken and DeleteSessionToken. Nothing may
// crash or hang, every request answers, and at the end the store on disk
// equals the table, every session that was deleted is gone and every other
// one is there.
//
// ZARN_FAULT_LOAD_OPS sets the requests per thread: 10,000 by default; 1,000
// under ThreadSanitizer (which CI runs this test under) and 1,500 under
// AddressSanitizer, where each request costs many times more (the full size
// takes some 20 minutes under ThreadSanitizer).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "JobClient.h"
#include "StoreFile.h"
#include "StubTool.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"

#if defined(__SANITIZE_THREAD__)
#define ZARN_UNDER_TSAN 1
#elif defined(__SANITIZE_ADDRESS__)
#define ZARN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZARN_UNDER_TSAN 1
#elif __has_feature(address_sanitizer)
#define ZARN_UNDER_ASAN 1
#endif
#endif

namespace {

using fault_test::JobClient;

const int kThreads = 16;

int opsPerThread() {
  const char* value = std::getenv("ZARN_FAULT_LOAD_OPS");
  if (value != nullptr && std::atoi(value) > 0) return std::atoi(value);
#if defined(ZARN_UNDER_TSAN)
  return 1000;
#elif defined(ZARN_UNDER_ASAN)
  return 1500;
#else
  return 10000;
#endif
}

std::string sessionFile(const std::string& user, const std::string& token) {
  return ZARN::installPath("var/lib/zarn/core/session/") + user + "-" + token;
}

struct Tally {
  std::atomic<long> requests{0};
  std::atomic<long> created{0};
  std::atomic<long> deleted{0};
  std::atomic<long> enumerations{0};
  std::atomic<long> serviceCalls{0};
  std::atomic<long> tokensMade{0};
  std::atomic<long> tokensDeleted{0};
  std::atomic<long> failures{0};
};

struct Sessions {
  std::vector<std::pair<std::string, std::string>> kept;
  std::vector<std::pair<std::string, std::string>> deleted;
  std::vector<std::string> dueSoon;  // jobs of one run that fall due during the load
};

void client(JobClient& jobs, int number, int ops, Tally& tally, Sessions& sessions) {
  std::mt19937 random(static_cast<unsigned>(number * 7919 + 17));
  const std::string user = "user" + std::to_string(number);
  const uint32_t later = fault_test::secondsOfDayAhead(12 * 3600);
  std::vector<std::string> mine;
  std::vector<std::string> tokens;
  for (int op = 0; op < ops; ++op) {
    int pick = std::uniform_int_distribution<int>(0, 99)(random);
    // Each client keeps a few jobs and sessions, so the store and the
    // session directory stay the size of a busy system's.
    if (pick < 25 && mine.size() >= 8) pick = 25;
    if (pick >= 75 && pick < 90 && tokens.size() >= 8) pick = 90;
    bool ok = true;
    if (pick < 25) {
      // Every 250th job falls due at the next check and runs once.
      const bool soon = op % 250 == 0;
      const std::string id = jobs.create("root/cimv2:ZARN_Backup.Name=\"" + user + "\"", soon ? 1 : 0,
                                         soon ? fault_test::secondsOfDayAhead(1) : later);
      ok = !id.empty();
      if (ok) (soon ? sessions.dueSoon : mine).push_back(id);
      ++tally.created;
    } else if (pick < 45) {
      if (mine.empty()) continue;
      const size_t at = std::uniform_int_distribution<size_t>(0, mine.size() - 1)(random);
      ok = jobs.remove(mine[at]);
      mine.erase(mine.begin() + static_cast<long>(at));
      ++tally.deleted;
    } else if (pick < 65) {
      jobs.ids(&ok);
      ++tally.enumerations;
    } else if (pick < 75) {
      ok = pick < 70 ? jobs.startService() : jobs.stopService();
      ++tally.serviceCalls;
    } else if (pick < 90) {
      const std::string token = jobs.createToken(user);
      ok = token.size() == 36;
      if (ok) tokens.push_back(token);
      ++tally.tokensMade;
    } else {
      if (tokens.empty()) continue;
      ok = jobs.deleteToken(user, tokens.back());
      if (ok) sessions.deleted.emplace_back(user, tokens.back());
      tokens.pop_back();
      ++tally.tokensDeleted;
    }
    ++tally.requests;
    if (!ok) ++tally.failures;
  }
  for (const std::string& token : tokens) sessions.kept.emplace_back(user, token);
}

TEST(ManyClients, MixedRequestsWhileJobsRunKeepTheStoreEqualToTheTable) {
  sched_test::layOutCoreService(ZARN::installRoot());
  sched_test::installRecordingTool();
  sched_test::clearToolCalls();
  sched_test::setToolOutput("ReturnValue=0\n");
  JobClient jobs;
  ASSERT_TRUE(jobs.ready());

  // A run in progress from the start to the middle of the load. It begins at
  // the first check after its time; only a hang takes minutes.
  sched_test::holdTool(true);
  ASSERT_FALSE(jobs.createDueSoon("root/cimv2:ZARN_Backup.Name=\"held\"", 1).empty());
  ASSERT_TRUE(jobs.startService());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (sched_test::toolCalls().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(sched_test::toolCalls().empty()) << "the held run did not begin";

  const int ops = opsPerThread();
  Tally tally;
  std::vector<Sessions> sessions(kThreads);
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back(client, std::ref(jobs), t, ops, std::ref(tally), std::ref(sessions[t]));
  std::thread release([&] {
    while (tally.requests.load() < kThreads * ops / 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sched_test::holdTool(false);
  });
  for (std::thread& thread : threads) thread.join();
  release.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(0, tally.failures.load()) << "requests that did not answer as they should";
  std::printf("load: %d threads x %d requests = %ld in %.1f s: %ld creates, %ld deletes, %ld enumerations, "
              "%ld service starts and stops, %ld tokens made, %ld deleted; %zu runs\n",
              kThreads, ops, tally.requests.load(), seconds, tally.created.load(), tally.deleted.load(),
              tally.enumerations.load(), tally.serviceCalls.load(), tally.tokensMade.load(),
              tally.tokensDeleted.load(), sched_test::toolCalls().size());

  // Quiet: every job that fell due has run its one run and gone, and no run
  // is in progress.
  std::vector<std::string> dueSoon = {};
  for (const Sessions& s : sessions) dueSoon.insert(dueSoon.end(), s.dueSoon.begin(), s.dueSoon.end());
  ASSERT_TRUE(jobs.startService());
  // Each due job runs at the next check; only a hang takes minutes.
  const auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  // A job whose time passed while its Create waited for its turn is due
  // tomorrow; only one due now and not run counts.
  for (;;) {
    const int64_t now = static_cast<int64_t>(time(nullptr)) * 1000000;
    size_t waiting = 0;
    std::string missed;
    for (const JobClient::Job& job : jobs.jobs()) {
      if (std::find(dueSoon.begin(), dueSoon.end(), job.id) == dueSoon.end()) continue;
      if (job.state == 4 || (job.hasStart && job.start <= now)) {
        ++waiting;
        missed += " " + job.id;
      }
    }
    const bool runsDone = sched_test::toolCalls(true).size() == sched_test::toolCalls().size();
    if (waiting == 0 && runsDone) break;
    if (std::chrono::steady_clock::now() > quiet) {
      ADD_FAILURE() << waiting << " jobs that fell due did not run:" << missed;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(jobs.stopService());
  const fault_test::StoreFile store = fault_test::readStore();
  ASSERT_TRUE(store.intact) << store.problem;
  EXPECT_EQ(jobs.ids(), store.ids);

  size_t kept = 0, deleted = 0;
  for (const Sessions& s : sessions) {
    for (const auto& session : s.deleted) {
      EXPECT_NE(0, access(sessionFile(session.first, session.second).c_str(), F_OK))
          << "deleted session " << session.second << " of " << session.first << " is still there";
      ++deleted;
    }
    for (const auto& session : s.kept) {
      EXPECT_EQ(0, access(sessionFile(session.first, session.second).c_str(), F_OK))
          << "session " << session.second << " of " << session.first << " is lost";
      ++kept;
    }
  }
  std::printf("load: %zu jobs stored at the end, %zu sessions kept, %zu deleted\n", store.ids.size(), kept, deleted);
}

}  // namespace
