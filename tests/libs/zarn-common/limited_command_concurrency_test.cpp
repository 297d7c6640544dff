#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ProcessRuns.h"
#include "support/TempDir.h"
#include "zarn/Exec.h"
#include "zarn/LimitedCommand.h"

namespace {

using std::chrono::milliseconds;
using ZARN::Util::endLimitedCommands;
using ZARN::Util::executeLimited;
using ZARN::Util::LimitedCommandResult;

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Job threads run commands at once: each call gets its own output and status.
TEST(LimitedCommandConcurrency, CallsOnSeveralThreadsStayApart) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 10;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string id = std::to_string(t) + "-" + std::to_string(r);
        std::string output;
        const LimitedCommandResult result =
            executeLimited("echo " + id + "; exit " + std::to_string(t), output, milliseconds(20000));
        if (result.status != t * 256 || output != id + "\n" || result.timedOut || result.ended) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// Two runs on threads of their own, one with no limit and one that ignores
// SIGTERM; ending them from a third returns once both groups are gone.
TEST(LimitedCommandConcurrency, EndLimitedCommandsEndsRunsOnOtherThreads) {
  zarn_test::TempDir dir;
  struct Run {
    std::string command;
    milliseconds limit;
    int endedBy;
    LimitedCommandResult result;
    std::string output;
  };
  // Each run tells the pid of the process it started through a file (its
  // output is only seen once it has returned).
  auto tell = [&](int i) {
    const std::string file = ZARN::Util::shellQuote(dir.file("started-" + std::to_string(i)));
    return "echo $!; echo $! > " + file + ".new && mv " + file + ".new " + file + "; wait";
  };
  Run runs[] = {
      {"sleep 60 & " + tell(0), milliseconds(0), SIGTERM, {}, {}},
      {"trap '' TERM; sleep 60 & " + tell(1), milliseconds(60000), SIGKILL, {}, {}},
  };
  std::vector<std::thread> threads;
  for (Run& run : runs) {
    threads.emplace_back([&run] { run.result = executeLimited(run.command, run.output, run.limit); });
  }
  std::vector<pid_t> grandchildren;
  for (int i = 0; i < 2; ++i) {
    const std::string file = dir.file("started-" + std::to_string(i));
    // Only a hang takes a minute to start a shell.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exists(file) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
    grandchildren.push_back(zarn_test::lastPrintedPid(zarn_test::readFile(file)));
    EXPECT_GT(grandchildren.back(), 1);
  }

  EXPECT_EQ(endLimitedCommands(milliseconds(400)), 2u);
  // Gone when the call returns, before the runs' threads are even joined.
  for (pid_t grandchild : grandchildren) EXPECT_FALSE(zarn_test::processRuns(grandchild)) << grandchild;
  for (auto& thread : threads) thread.join();
  for (const Run& run : runs) {
    SCOPED_TRACE(run.command);
    EXPECT_TRUE(run.result.ended);
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_TRUE(WIFSIGNALED(run.result.status) && WTERMSIG(run.result.status) == run.endedBy)
        << run.result.status;
    const pid_t grandchild = zarn_test::lastPrintedPid(run.output);
    ASSERT_GT(grandchild, 1) << run.output;
    EXPECT_FALSE(zarn_test::processRuns(grandchild));
  }
  EXPECT_EQ(endLimitedCommands(milliseconds(400)), 0u);
}

// An end that comes while a run is being started still reaches it: none of
// these runs, which have no limit, may be missed.
TEST(LimitedCommandConcurrency, EndReachesRunsThatAreJustStarting) {
  constexpr int kRuns = 5;
  std::atomic<int> endedRuns{0};
  std::atomic<bool> finished{false};
  std::thread runner([&] {
    for (int i = 0; i < kRuns; ++i) {
      std::string output;
      if (executeLimited("sleep 60", output, milliseconds(0), milliseconds(1000)).ended) ++endedRuns;
    }
    finished = true;
  });
  while (!finished) {
    endLimitedCommands(milliseconds(1000));
    std::this_thread::sleep_for(milliseconds(2));
  }
  runner.join();
  EXPECT_EQ(endedRuns.load(), kRuns);
}

}  // namespace
