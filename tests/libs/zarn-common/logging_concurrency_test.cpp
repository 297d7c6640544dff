/*
 * Has several threads write long messages to one log file, then reads it back to show that no line
 * was torn, mixed with another or lost. The log file name and level are process-wide, so they are
 * set before the threads start and changed back only after all have been joined.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "zarn/Logging.h"

namespace {

// Threads log at once into one file: every message lands as one whole line.
TEST(LoggingConcurrency, EveryLineLandsWholeInTheFile) {
  zarn_test::TempDir dir;
  const std::string path = dir.file("zarn.log");
  ZARN::zarn_log_set_filename(path);
  ZARN::g_zarn_log_level = ZARN::ZARN_LOG_DEBUG;

  constexpr int kThreads = 8;
  constexpr int kMessages = 200;
  const std::string padding(3000, 'p');  // longer than a stdio buffer
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int m = 0; m < kMessages; ++m) {
        ZARN_LOG(ZARN::ZARN_LOG_INFO, "thread " << t << " message " << m << " " << padding);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ZARN::zarn_log_set_filename("");
  ZARN::g_zarn_log_level = ZARN::ZARN_LOG_WARN;

  std::istringstream lines(zarn_test::readFile(path));
  std::string line;
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    // A line begins with 19 characters, then the 8 of " [INFO] ", so the message starts at 27.
    ASSERT_GT(line.size(), 27u);
    EXPECT_EQ(line.substr(19, 8), " [INFO] ");
    const std::string text = line.substr(27);
    ASSERT_GE(text.size(), padding.size());
    EXPECT_EQ(text.substr(text.size() - padding.size() - 1), " " + padding);
    // Keeps just "thread T message M", which is unique, so 8 * 200 = 1600 entries prove that none
    // is missing.
    seen.insert(text.substr(0, text.size() - padding.size() - 1));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kMessages));
}

}  // namespace
