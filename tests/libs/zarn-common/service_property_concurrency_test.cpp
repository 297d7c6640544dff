// Property reads and writes of one service from several threads at once, as
// the scheduler's threads and the broker's request threads make them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "zarn/Config.h"
#include "zarn/Service.h"

namespace {

using zarn_test::TempDir;
using zarn_test::writeFile;

// A service of its own directory, initialised.
class ServicePropertyConcurrency : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use m_service without
  // checking it.
  void SetUp() override {
    ASSERT_TRUE(writeFile(m_dir.file("service.xml"), "<ZARN-service/>"));
    ASSERT_TRUE(writeFile(m_dir.file("provider/provider.xml"),
                          "<ZARN-service><properties/></ZARN-service>"));
    m_service.reset(new ZARN::Service("core", m_dir.path(), true));
    ASSERT_TRUE(m_service->isInitialized());
  }

  // Declared before the service, so it is destroyed after it and the directory outlives the object
  // that uses it.
  TempDir m_dir;
  std::unique_ptr<ZARN::Service> m_service;
};

TEST_F(ServicePropertyConcurrency, EveryWriteLandsAndEveryReadSeesAWholeValue) {
  ZARN::Service& service = *m_service;

  const int kThreads = 4;
  const int kRounds = 25;
  std::vector<std::thread> threads;
  // One slot for each thread, so the counts need no lock; they are read only after the joins.
  std::vector<int> torn(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&service, &torn, t] {
      const std::string own = "counter" + std::to_string(t);
      // Length and letter identify the writer: thread 2 writes 1002 times 'c'. A mixture of two
      // texts fails the letter check, and a shortened one fails the length check.
      const std::string shared(1000 + t, static_cast<char>('a' + t));
      for (unsigned long round = 1; round <= kRounds; ++round) {
        service.setProperty(own, round);
        service.setProperty("jobList", shared);
        std::string value;
        bool found = false;
        service.getProperty("jobList", value, found);
        // Whichever thread wrote last, the value is one of the whole texts.
        if (!found || value.empty() || value != std::string(value.size(), value[0]) ||
            value.size() != 1000u + static_cast<unsigned>(value[0] - 'a')) {
          ++torn[t];
        }
        unsigned long read = 0;
        service.getProperty(own, read, std::dec, found);
        // No other thread writes this counter, so it must read back exactly the round just stored.
        if (read != round) ++torn[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(torn[t], 0) << "thread " << t;

  // A separate Config reads the file from disk, so the check covers what was saved and not what
  // the service holds in memory. Each counter must be 25; a save based on an outdated copy could
  // bring back an older number.
  ZARN::Config reread;
  ASSERT_TRUE(reread.addFile(m_dir.file("provider/provider-runtime.xml"), true));
  for (int t = 0; t < kThreads; ++t) {
    std::string value;
    EXPECT_TRUE(reread.get("counter" + std::to_string(t), value));
    EXPECT_EQ(value, std::to_string(kRounds));
  }
}

TEST_F(ServicePropertyConcurrency, PropertiesSetTogetherReachTheFileTogether) {
  ZARN::Service& service = *m_service;

  const int kThreads = 3;
  const int kRounds = 20;
  std::atomic<bool> done{false};
  std::atomic<int> looks{0}, apart{0};
  // Reads the file again and again while the writers run, looking for a moment when one half of a
  // pair is there without the other.
  std::thread reader([&] {
    while (!done.load()) {
      ZARN::Config file;
      // The file may not be loadable yet, so such a round is not counted as a look.
      if (!file.addFile(m_dir.file("provider/provider-runtime.xml"), true)) continue;
      ++looks;
      for (int t = 0; t < kThreads; ++t) {
        std::string first, second;
        const bool hasFirst = file.get("first" + std::to_string(t), first);
        const bool hasSecond = file.get("second" + std::to_string(t), second);
        // Both missing is fine, as both strings are then equal. One missing, or "7" beside "8",
        // counts as apart.
        if (hasFirst != hasSecond || first != second) ++apart;
      }
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&service, t] {
      for (int round = 1; round <= kRounds; ++round) {
        const std::string value = std::to_string(round);
        service.setProperties({{"first" + std::to_string(t), value}, {"second" + std::to_string(t), value}});
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Set only after the writers have finished, so the reader covers their whole run; without it the
  // join below would not return.
  done = true;
  reader.join();
  // Without a single successful look, the zero below would prove nothing.
  EXPECT_GT(looks.load(), 0);
  EXPECT_EQ(apart.load(), 0);
  std::string value;
  bool found = false;
  EXPECT_TRUE(service.getProperty("second0", value, found));
  EXPECT_EQ(value, std::to_string(kRounds));
}

}  // namespace
