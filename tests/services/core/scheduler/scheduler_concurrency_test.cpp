// Clients creating, deleting and enumerating jobs while the scheduling thread
// runs them: no job lost or duplicated, and the store ends equal to the table.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <zarn/Config.h>

#include "JobStoreCodec.h"
#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"

using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

class SchedulerConcurrency : public SchedulerTest {};

TEST_F(SchedulerConcurrency, FirstCallsMakeOneSchedulerAndStartsOneThread) {
  std::vector<std::thread> threads;
  std::vector<SchedulerImpl*> seen(8, nullptr);
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] {
      seen[i] = SchedulerImpl::getDefaultScheduler();
      seen[i]->startScheduler();
    });
  for (std::thread& t : threads) t.join();
  for (SchedulerImpl* s : seen) EXPECT_EQ(seen[0], s);
  EXPECT_EQ(1u, SchedulerImpl::threadValid.get());
}

TEST_F(SchedulerConcurrency, ClientsAndRunsKeepTableAndStoreInStep) {
  SchedulerImpl::setCheckInterval(5 * cimple::Time::MSEC);
  scheduler();

  // Every job is due daily at midnight; the clock moves a day at a time.
  std::atomic<bool> stop{false};
  std::thread clock([&stop] {
    while (!stop.load()) {
      advanceClock(24 * 3600);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  const int clients = 4, rounds = 40;
  std::mutex bookMutex;
  std::set<std::string> kept, finite, deleted;
  std::atomic<int> duplicates{0}, unsaved{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      std::vector<std::string> mine;
      for (int r = 0; r < rounds; ++r) {
        const bool once = r % 3 == 0;
        ZARN_ScheduledJob* job = makeJob("client " + std::to_string(c), "m", -1, -1, -1, 0, 0, once ? 1 : 0);
        const cimple::String id = SchedulerImpl::getDefaultScheduler()->getUniqueInstanceID();
        job->InstanceID.set(id);
        SchedulerImpl::getDefaultScheduler()->addJobToSchedule(job);
        // Saves may be shared, but none returns before its change is stored.
        if (!once && storedJobList().find("\"" + id.str() + "\"") == std::string::npos) ++unsaved;
        SchedulerImpl::getDefaultScheduler()->startScheduler();
        {
          std::lock_guard<std::mutex> lock(bookMutex);
          (once ? finite : kept).insert(id.str());
        }
        mine.push_back(id.str());
        if (r % 4 == 3) {
          ZARN_ScheduledJob* key = ZARN_ScheduledJob::create(false);
          key->InstanceID.set(mine[mine.size() - 2]);
          SchedulerImpl::getDefaultScheduler()->removeJobFromSchedule(key);
          ZARN_ScheduledJob::destroy(key);
          if (storedJobList().find("\"" + mine[mine.size() - 2] + "\"") != std::string::npos) ++unsaved;
          std::lock_guard<std::mutex> lock(bookMutex);
          deleted.insert(mine[mine.size() - 2]);
        }
        const std::vector<std::string> ids = tableIds();
        if (std::set<std::string>(ids.begin(), ids.end()).size() != ids.size()) ++duplicates;
      }
    });
  for (std::thread& t : threads) t.join();
  stop = true;
  clock.join();

  // Stop the checks (the last one may still start a job that fell due just
  // before the clock stopped; a run's start is stored too), then let the
  // last runs end.
  SchedulerImpl::getDefaultScheduler()->stopScheduler();
  ASSERT_TRUE(waitFor([] { return SchedulerImpl::threadValid.get() == 0; }));
  ASSERT_TRUE(waitFor([] {
    std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
    bool running = false;
    for (ZARN_ScheduledJob* job : jobs) running = running || job->JobState.value == 4;
    destroyJobs(jobs);
    return !running;
  }));
  // The end of a run reaches the table first and the store right after; a
  // change the store lost would never arrive.
  ASSERT_TRUE(waitFor([] { return SchedulerImpl::getDefaultScheduler()->createSettingsFromJobs() == storedJobList(); }));

  EXPECT_EQ(0, duplicates.load());
  EXPECT_EQ(0, unsaved.load());
  EXPECT_GT(toolCalls(true).size(), 0u);
  const std::vector<std::string> ids = tableIds();
  const std::multiset<std::string> present(ids.begin(), ids.end());
  for (const std::string& id : kept)
    EXPECT_EQ(deleted.count(id) ? 0u : 1u, present.count(id)) << id;
  for (const std::string& id : finite) EXPECT_LE(present.count(id), deleted.count(id) ? 0u : 1u) << id;
  EXPECT_EQ(ids, storedIds());
  EXPECT_EQ(SchedulerImpl::getDefaultScheduler()->createSettingsFromJobs(), storedJobList());
  // The texts kept for unchanged jobs are those the jobs give now.
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  EXPECT_EQ(cimple::encode_job_list(jobs), storedJobList());
  destroyJobs(jobs);
  EXPECT_EQ(std::to_string(clients * rounds), storedUniqueId());
}

TEST_F(SchedulerConcurrency, TheStoreOnDiskNeverHoldsANewCounterBesideAnOlderList) {
  // The store starts as counter 0 with an empty list.
  scheduler()->saveSettings();
  const std::string runtime = root() + "/var/lib/zarn/core/provider/provider-runtime.xml";
  const int jobs = 30;
  std::atomic<bool> done{false};
  std::atomic<int> looks{0}, apart{0};
  std::thread reader([&] {
    while (!done.load()) {
      ZARN::Config file;
      std::string counter, list;
      if (!file.addFile(runtime, true) || !file.get("uniqueId", counter) || !file.get("jobList", list)) continue;
      ++looks;
      // Jobs are only added, one after the other: the counter is the number of jobs listed.
      size_t listed = 0;
      for (size_t at = list.find("\"InstanceID\""); at != std::string::npos; at = list.find("\"InstanceID\"", at + 1))
        ++listed;
      if (counter != std::to_string(listed)) ++apart;
    }
  });
  for (int i = 0; i < jobs; ++i) {
    ZARN_ScheduledJob* job = makeJob("p", "m");
    job->InstanceID.set(scheduler()->getUniqueInstanceID());
    scheduler()->addJobToSchedule(job);
  }
  done = true;
  reader.join();
  EXPECT_GT(looks.load(), 0);
  EXPECT_EQ(0, apart.load());
  EXPECT_EQ(std::to_string(jobs), storedUniqueId());
}

}  // namespace
