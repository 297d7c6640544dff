// Crash safety of the job store: a process creating and deleting jobs
// through the in-house broker is killed with SIGKILL at random moments, many
// times over, and after each kill a new process loads the store. The runtime
// file always parses, every job whose Create had returned before the kill is
// there with its InstanceID, no job whose Delete had returned comes back, and
// no InstanceID is handed out twice. The same with the process killed while
// job runs are in progress.
//
// ZARN_FAULT_CRASH_ITERATIONS and ZARN_FAULT_RUN_ITERATIONS set the number of
// kills (defaults fit CI); ZARN_FAULT_SEED repeats a run. Each iteration's
// child log is kept in <root>/fault/ while the test runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "JobClient.h"
#include "StoreFile.h"
#include "StubTool.h"
#include "TmpfsMount.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"

namespace {

using fault_test::appendLine;
using fault_test::ChildProcess;
using fault_test::JobClient;
using fault_test::readStore;
using fault_test::StoreFile;

const char kRole[] = "ZARN_FAULT_ROLE";
const char kEvents[] = "ZARN_FAULT_EVENTS";
const char kPrefix[] = "ZARN_ScheduledJob:";

int setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

bool isRole(const char* role) {
  const char* value = std::getenv(kRole);
  return value != nullptr && std::string(value) == role;
}

long numberOf(const std::string& id) {
  return id.compare(0, sizeof kPrefix - 1, kPrefix) == 0 ? std::atol(id.c_str() + sizeof kPrefix - 1) : -1;
}

std::string faultDir() { return ZARN::installPath("fault"); }

// What a killed worker said it had done: one line per event, "C <id>" after
// a Create returned it, "d <id>" before a Delete was sent and "D <id>" after
// it returned 0, "ready" once the store was loaded.
struct Events {
  bool ready = false;
  std::vector<std::string> created;
  std::set<std::string> deleting;
  std::set<std::string> deleted;
  std::map<std::string, int> runs;  // created with this JobRunTimes
  std::map<std::string, std::string> paths;  // and this ObjectPath
};

Events readEvents(const std::string& path) {
  Events events;
  std::ifstream in(path);
  std::string kind, id;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    fields >> kind >> id;
    if (kind == "ready") events.ready = true;
    if (kind == "C") {
      events.created.push_back(id);
      int runs = 1;
      std::string path;
      if (fields >> runs) events.runs[id] = runs;
      if (fields >> path) events.paths[id] = path;
    }
    if (kind == "d") events.deleting.insert(id);
    if (kind == "D") events.deleted.insert(id);
  }
  return events;
}

bool waitForReady(const std::string& events, ChildProcess& child, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (readEvents(events).ready) return true;
    if (!child.running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Files that say a load found damage and set something aside.
std::vector<std::string> setAside() {
  std::vector<std::string> found;
  const std::string listing = fault_test::listDirectory(ZARN::installPath("var/lib/zarn/core/provider"));
  std::istringstream names(listing);
  for (std::string name; names >> name;) {
    if (name.find("unloadable") != std::string::npos || name.find("unreadable") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

size_t temporaryFiles() {
  size_t count = 0;
  const std::string listing = fault_test::listDirectory(ZARN::installPath("var/lib/zarn/core/provider"));
  std::istringstream names(listing);
  for (std::string name; names >> name;) count += name.find(".tmp") != std::string::npos;
  return count;
}

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv(kRole) != nullptr) GTEST_SKIP() << "a child's role";
    sched_test::layOutCoreService(ZARN::installRoot());
    zarn_test::writeFile(faultDir() + "/.keep", "");
    const char* seed = std::getenv("ZARN_FAULT_SEED");
    m_seed = seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : std::random_device()();
    m_random.seed(m_seed);
    std::printf("ZARN_FAULT_SEED=%u\n", m_seed);
  }

  // A failure shows what the last children and the module said, since the
  // private root goes with the test.
  void TearDown() override {
    if (std::getenv(kRole) != nullptr || !HasFailure()) return;
    std::vector<std::pair<long long, std::string>> logs;  // by time of the last write
    std::istringstream names(fault_test::listDirectory(faultDir()));
    for (std::string name; names >> name;) {
      struct stat status {};
      const std::string path = faultDir() + "/" + name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0 && stat(path.c_str(), &status) == 0)
        logs.emplace_back(status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec, path);
    }
    std::sort(logs.begin(), logs.end());
    if (logs.size() > 4) logs.erase(logs.begin(), logs.end() - 4);  // the last two workers and loads
    logs.emplace_back(0, ZARN::installPath("var/log/zarn/zarn.log"));
    for (const auto& log : logs) std::printf("--- end of %s ---\n%s\n", log.second.c_str(), tail(log.second).c_str());
  }

  static std::string tail(const std::string& path) {
    const std::string text = zarn_test::readFile(path);
    size_t from = text.size();
    for (int lines = 0; from > 0 && lines <= 60; --from) lines += text[from - 1] == '\n';
    return text.substr(from);
  }

  // Loads the store in a new process and returns the jobs it holds, after
  // checking the runtime file as it lies on disk.
  std::set<std::string> loadInNewProcess(int iteration, const std::string& what) {
    if (access(fault_test::runtimeFilePath().c_str(), F_OK) == 0) {  // none before the first start
      const StoreFile store = readStore();
      EXPECT_TRUE(store.intact) << what << ": " << store.problem;
    }
    const std::string events = faultDir() + "/loaded-" + std::to_string(iteration);
    unlink(events.c_str());  // the other test's load of the same number
    ChildProcess verifier("CrashRole.Loader", {{kRole, "loader"}, {kEvents, events}},
                          faultDir() + "/loader-" + std::to_string(iteration) + ".log");
    // A generous bound: under a loaded machine (a parallel test run, sanitizers)
    // a load that catches up many runs starts a process for each.
    const int status = verifier.wait(std::chrono::seconds(300));
    EXPECT_EQ(0, status) << what << ": the loading process failed"
                         << (status < 0 ? ", still running:\n" + verifier.describe() : std::string());
    std::set<std::string> loaded;
    std::ifstream in(events);
    bool complete = false;
    for (std::string line; std::getline(in, line);) {
      if (line.compare(0, 2, "V ") == 0) loaded.insert(line.substr(2));
      if (line == "end") complete = true;
    }
    EXPECT_TRUE(complete) << what << ": the loading process gave no list";
    EXPECT_TRUE(setAside().empty()) << what << ": the load set " << setAside().front() << " aside";
    // The loaded table and the file agree, and the counter is past every ID.
    const StoreFile after = readStore();
    EXPECT_TRUE(after.intact) << what << ", after the load: " << after.problem;
    long highest = -1;
    for (const std::string& id : loaded) highest = std::max(highest, numberOf(id));
    EXPECT_GT(std::atol(after.uniqueId.c_str()), highest) << what << ": uniqueId " << after.uniqueId;
    m_highestEver = std::max(m_highestEver, highest);
    EXPECT_GT(std::atol(after.uniqueId.c_str()), m_highestEver) << what << ": an InstanceID may be handed out again";
    return loaded;
  }

  // The rules every kill must keep, given the jobs loaded before the killed
  // process started and what it said it had done.
  void checkAfterKill(const std::set<std::string>& before, long highestBefore, const Events& events,
                      const std::set<std::string>& after, const std::set<std::string>& mayBeGone,
                      const std::string& what) {
    for (const std::string& id : events.created) {
      if (events.deleting.count(id) != 0 || mayBeGone.count(id) != 0) continue;
      EXPECT_EQ(1u, after.count(id)) << what << ": " << id << " was created and is lost";
    }
    for (const std::string& id : before) {
      if (events.deleting.count(id) != 0 || mayBeGone.count(id) != 0) continue;
      EXPECT_EQ(1u, after.count(id)) << what << ": " << id << " was stored and is lost";
    }
    for (const std::string& id : events.deleted) m_deletedEver.insert(id);
    for (const std::string& id : m_deletedEver) {
      EXPECT_EQ(0u, after.count(id)) << what << ": " << id << " was deleted and came back";
    }
    // At most one job whose Create had not returned (the one in flight), and
    // only with a number no returned Create had.
    long highestCreated = -1;
    for (const std::string& id : events.created) highestCreated = std::max(highestCreated, numberOf(id));
    size_t unknown = 0;
    for (const std::string& id : after) {
      if (before.count(id) != 0 || std::find(events.created.begin(), events.created.end(), id) != events.created.end())
        continue;
      ++unknown;
      EXPECT_GT(numberOf(id), std::max(highestCreated, highestBefore)) << what << ": " << id << " came from nowhere";
    }
    EXPECT_LE(unknown, 1u) << what << ": jobs came from nowhere";
    m_temporaryFiles = temporaryFiles();
  }

  // Every job the runners created, and the finished runs of each object path
  // as the tool recorded them (a run the killed process never saw end counts
  // too, which only lets more jobs be gone).
  std::map<std::string, int> m_runs;
  std::map<std::string, std::string> m_paths;
  std::map<std::string, int> m_finishedRuns;

  unsigned m_seed = 0;
  std::mt19937 m_random;
  long m_highestEver = -1;
  std::set<std::string> m_deletedEver;
  size_t m_temporaryFiles = 0;
};

TEST_F(CrashSafety, KilledWhileCreatingAndDeletingJobsLosesNothing) {
  const int iterations = setting("ZARN_FAULT_CRASH_ITERATIONS", 150);
  std::set<std::string> stored = loadInNewProcess(0, "at the start");
  size_t kills = 0, createdTotal = 0, deletedTotal = 0;
  for (int i = 1; i <= iterations && !HasFailure(); ++i) {
    const std::string events = faultDir() + "/events-" + std::to_string(i);
    const std::string what = "kill " + std::to_string(i) + " (seed " + std::to_string(m_seed) + ")";
    ChildProcess worker("CrashRole.Churner", {{kRole, "churner"}, {kEvents, events}, {"ZARN_FAULT_SEED", std::to_string(m_random())}},
                        faultDir() + "/churner-" + std::to_string(i) + ".log");
    ASSERT_TRUE(worker.started());
    // Now and then the kill comes while the module loads and initialises.
    if (std::uniform_int_distribution<int>(0, 4)(m_random) != 0) {
      ASSERT_TRUE(waitForReady(events, worker, std::chrono::seconds(300))) << what << ": the worker did not start";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150000)(m_random)));
    ASSERT_TRUE(worker.running()) << what << ": the worker ended on its own";
    worker.kill();
    ++kills;
    const Events done = readEvents(events);
    createdTotal += done.created.size();
    deletedTotal += done.deleted.size();
    const long highestBefore = m_highestEver;
    const std::set<std::string> loaded = loadInNewProcess(i, what);
    checkAfterKill(stored, highestBefore, done, loaded, {}, what);
    stored = loaded;
  }
  std::printf("crash test: %zu kills survived, %zu creates and %zu deletes returned before them, %zu jobs stored at "
              "the end, %zu temporary files of interrupted saves left\n",
              kills, createdTotal, deletedTotal, stored.size(), m_temporaryFiles);
  RecordProperty("kills", static_cast<int>(kills));
}

TEST_F(CrashSafety, KilledWhileJobsRunLosesNothing) {
  const int iterations = setting("ZARN_FAULT_RUN_ITERATIONS", 5);
  sched_test::installRecordingTool();
  std::set<std::string> stored = loadInNewProcess(0, "at the start");
  size_t kills = 0, runsBegun = 0;
  for (int i = 1; i <= iterations && !HasFailure(); ++i) {
    sched_test::clearToolCalls();
    const bool holdRuns = std::uniform_int_distribution<int>(0, 1)(m_random) == 0;
    sched_test::holdTool(holdRuns);
    const std::string events = faultDir() + "/run-events-" + std::to_string(i);
    const std::string what = "run kill " + std::to_string(i) + " (seed " + std::to_string(m_seed) + ")";
    ChildProcess worker("CrashRole.Runner", {{kRole, "runner"}, {kEvents, events}},
                        faultDir() + "/runner-" + std::to_string(i) + ".log");
    ASSERT_TRUE(waitForReady(events, worker, std::chrono::seconds(300))) << what << ": the worker did not start";
    // The jobs fall due within seconds and run at the next check of the
    // scheduling thread; only a hang takes minutes. Only a run of this
    // worker's own jobs counts: a tool started by an earlier process may
    // still be starting up.
    const auto ownRunBegan = [&events]() {
      const Events said = readEvents(events);
      for (const auto& call : sched_test::toolCalls()) {
        for (const auto& job : said.paths) {
          if (call.size() > 1 && call[1] == job.second) return true;
        }
      }
      return false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ownRunBegan() && std::chrono::steady_clock::now() < end && worker.running())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ownRunBegan()) << what << ": no run began";
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 200000)(m_random)));
    ASSERT_TRUE(worker.running()) << what << ": the worker ended on its own";
    worker.kill();
    ++kills;
    runsBegun += sched_test::toolCalls().size();

    // A job whose runs have all ended may be gone, whichever process ran
    // them (a job of an earlier worker may still have been due); every other
    // job stays. A run ends for the process once the tool has finished.
    const Events done = readEvents(events);
    for (const auto& job : done.runs) m_runs[job.first] = job.second;
    for (const auto& job : done.paths) m_paths[job.first] = job.second;
    for (const auto& call : sched_test::toolCalls(true)) {
      if (call.size() > 1) ++m_finishedRuns[call[1]];
    }
    std::set<std::string> mayBeGone;
    for (const auto& job : m_runs) {
      if (job.second > 0 && m_finishedRuns[m_paths[job.first]] >= job.second) mayBeGone.insert(job.first);
    }
    // The loading process's own catch-up runs wait and never finish.
    sched_test::holdTool(true);
    const long highestBefore = m_highestEver;
    const std::set<std::string> loaded = loadInNewProcess(i, what);
    sched_test::holdTool(false);
    checkAfterKill(stored, highestBefore, done, loaded, mayBeGone, what);
    stored = loaded;
  }
  std::printf("crash test with runs: %zu kills survived while %zu runs were in progress or done\n", kills, runsBegun);
}

// --- the children's roles ---------------------------------------------------

// Creates and deletes jobs as fast as it can, saying what returned.
TEST(CrashRole, Churner) {
  if (!isRole("churner")) GTEST_SKIP() << "runs only as a child of the crash test";
  const std::string events = std::getenv(kEvents);
  std::mt19937 random(static_cast<unsigned>(std::strtoul(std::getenv("ZARN_FAULT_SEED"), nullptr, 10)));
  JobClient client;
  ASSERT_TRUE(client.ready());
  std::vector<std::string> live = client.ids();
  appendLine(events, "ready");
  const uint32_t later = fault_test::secondsOfDayAhead(12 * 3600);
  for (;;) {
    if (live.empty() || std::uniform_int_distribution<int>(0, 9)(random) < 6) {
      const uint32_t runs = std::uniform_int_distribution<uint32_t>(0, 3)(random);
      const std::string id = client.create("root/cimv2:ZARN_Backup.Name=\"churn\"", runs, later);
      if (!id.empty()) {
        appendLine(events, "C " + id);
        live.push_back(id);
      }
    } else {
      const size_t at = std::uniform_int_distribution<size_t>(0, live.size() - 1)(random);
      const std::string id = live[at];
      live.erase(live.begin() + static_cast<long>(at));
      appendLine(events, "d " + id);
      if (client.remove(id)) appendLine(events, "D " + id);
    }
  }
}

// Creates jobs due within seconds, each with its own object path, and waits
// while their runs go on.
TEST(CrashRole, Runner) {
  if (!isRole("runner")) GTEST_SKIP() << "runs only as a child of the crash test";
  const std::string events = std::getenv(kEvents);
  JobClient client;
  ASSERT_TRUE(client.ready());
  client.ids();
  appendLine(events, "ready");
  const uint32_t counts[] = {1, 2, 0, 1};
  int n = 0;
  for (uint32_t runs : counts) {
    // The path names the job, so that the test can tell whose run the tool saw.
    const std::string path = "root/cimv2:ZARN_Backup.Name=\"" + std::to_string(::getpid()) + "-" + std::to_string(n++) + "\"";
    // On a loaded machine a Create of a large store can take longer than
    // the lead; the job it made is then due tomorrow, and deleted.
    const std::string id = client.createDueSoon(path, runs, [&](const std::string& slipped) {
      appendLine(events, "C " + slipped + " " + std::to_string(runs) + " " + path);
      appendLine(events, "d " + slipped);
    });
    ASSERT_FALSE(id.empty());
    appendLine(events, "C " + id + " " + std::to_string(runs) + " " + path);
  }
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Loads the store as a new process does and lists the jobs it holds.
TEST(CrashRole, Loader) {
  if (!isRole("loader")) GTEST_SKIP() << "runs only as a child of the crash test";
  const std::string events = std::getenv(kEvents);
  JobClient client;
  ASSERT_TRUE(client.ready());
  bool answered = false;
  const std::vector<std::string> ids = client.ids(&answered);
  ASSERT_TRUE(answered);
  for (const std::string& id : ids) appendLine(events, "V " + id);
  appendLine(events, "end");
  // Runs this load caught up may still go on: leave without tearing down.
  // Not fflush(nullptr): it would wait for the lock of a held run's pipe.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

}  // namespace
