#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "zarn/Exec.h"

namespace {

// Job threads run commands at once (and services their scripts): each call
// gets its own output and status, and no script is held open by another
// thread's child.
TEST(ExecConcurrency, CallsOnSeveralThreadsStayApart) {
  zarn_test::TempDir dir;
  constexpr int kThreads = 6;
  constexpr int kRounds = 15;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string id = std::to_string(t) + "-" + std::to_string(r);
        std::string output;
        if (ZARN::Util::execute("echo " + id + "; exit " + std::to_string(t), output) != t * 256 ||
            output != id + "\n") {
          ++failures;
        }
        if (ZARN::Util::system_env("test \"$ID\" = " + id, dir.path(), {{"ID", id}}) != 0) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
