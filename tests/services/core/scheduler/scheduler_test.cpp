// The job table, identifiers, the scheduling thread and the store as the
// scheduler keeps them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "JobStoreCodec.h"
#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"
#include "support/TempDir.h"
#include "zarn/Logging.h"

using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

const char EMPTY_LIST[] = "{\"jobList\":[]}";

class Scheduler : public SchedulerTest {
 protected:
  // Hour 8 has already passed on the test clock's first day, 15 May 2024, so a job added with it
  // falls due the next morning and waits until then.
  std::string add(const std::string& path, int hour = 8) {
    ZARN_ScheduledJob* job = makeJob(path, "m", -1, -1, -1, hour, 0);
    const cimple::String id = scheduler()->getUniqueInstanceID();
    job->InstanceID.set(id);
    scheduler()->addJobToSchedule(job);
    return id.str();
  }
  // The key is an empty instance with just InstanceID set. It stays with the caller and is
  // destroyed here. The result is 0 for a removed job and 1 when no job matches.
  int remove(const std::string& id) {
    ZARN_ScheduledJob* key = ZARN_ScheduledJob::create(false);
    key->InstanceID.set(id);
    const int result = scheduler()->removeJobFromSchedule(key);
    ZARN_ScheduledJob::destroy(key);
    return result;
  }
  // A new scheduler over the same store, as after a restart.
  void restart() { SchedulerImpl::destroyDefaultScheduler(); }
};

TEST_F(Scheduler, IdentifiersCountFromTheStoredCounter) {
  EXPECT_EQ("ZARN_ScheduledJob:0", add("a"));
  EXPECT_EQ("ZARN_ScheduledJob:1", add("b"));
  // The stored counter is the number of the next identifier: after 0 and 1 were handed out it
  // reads 2.
  EXPECT_EQ("2", storedUniqueId());

  writeStore(storedJobList(), "12");
  restart();
  EXPECT_EQ("ZARN_ScheduledJob:12", add("c"));
  EXPECT_EQ("13", storedUniqueId());

  // A counter that is no number counts as 0, and the empty list holds no job that would raise it.
  writeStore(EMPTY_LIST, "not a number");
  restart();
  EXPECT_EQ("ZARN_ScheduledJob:0", add("d"));
}

// The next number is the larger of the stored counter and the highest loaded number plus one; a
// warning is logged just when the jobs raise it. Loaded 5 and 1 with counter 2 give 6, loaded 4
// with counter 9 gives 9.
TEST_F(Scheduler, IdentifiersStayAboveEveryLoadedJob) {
  auto listOf = [](const std::vector<std::string>& ids) {
    std::string text = "{\"jobList\":[";
    for (size_t i = 0; i < ids.size(); ++i) text += (i ? ",{\"InstanceID\":\"" : "{\"InstanceID\":\"") + ids[i] + "\"}";
    return text + "]}";
  };
  const std::string P = "ZARN_ScheduledJob:";
  // The big numbers test the 64-bit limit. 18446744073709551614 still has a successor,
  // 18446744073709551615, the largest value of an unsigned 64-bit integer. A job with that largest
  // number leaves the counter 3 alone, and 18446744073709551616 does not fit and is treated as a
  // foreign identifier.
  struct Case {
    std::vector<std::string> ids;
    const char* counter;
    const char* next;  // the number of the next identifier
    bool raised;
  } cases[] = {
      {{P + "0", P + "1", P + "2"}, "", "3", true},  // a store without its counter
      {{P + "5", P + "1"}, "2", "6", true},          // a counter edited by hand
      {{P + "0", P + "11"}, "12", "12", false},
      {{P + "4"}, "9", "9", false},
      {{P + "18446744073709551614"}, "3", "18446744073709551615", true},
      {{P + "18446744073709551615"}, "3", "3", false},  // no number above it to go on with
      // Not the form this scheduler hands out: they cannot meet a new identifier.
      {{P + "-7", P + "+7", P + " 7", P + "7x", P, "zarn_scheduledjob:7", "ZARN_ScheduledJob7",
        P + "18446744073709551616", "x:" + P + "7"},
       "1", "1", false},
  };
  for (const Case& c : cases) {
    const std::string label = c.ids.front() + " with counter '" + c.counter + "'";
    writeStore(listOf(c.ids), c.counter);
    restart();
    // The store is loaded at the next use of the scheduler, not by restart(), so the log is
    // cleared between the two: a warning found below belongs to this case and not to an earlier
    // one.
    clearLog();
    const std::string id = add("new");
    EXPECT_EQ(P + c.next, id) << label;
    const bool warned = logText().find("[WARN] The stored identifier counter ") != std::string::npos;
    EXPECT_EQ(c.raised, warned) << label << "\n" << logText();
    EXPECT_EQ(c.ids.size() + 1, tableIds().size()) << label;
  }

  // The collision this prevents: a Delete of the new job took the stored one.
  writeStore(listOf({P + "0"}), "");
  restart();
  const std::string fresh = add("fresh");
  remove(fresh);
  EXPECT_EQ(std::vector<std::string>{P + "0"}, tableIds());
  EXPECT_EQ(std::vector<std::string>{P + "0"}, storedIds());
  // Removal does not give a number back: 1 was handed out and deleted, and the next is still 2.
  EXPECT_EQ("2", storedUniqueId());
}

TEST_F(Scheduler, AddComputesTheTimeAndStoresTheJob) {
  const std::string id = add("root/cimv2:X.Name=\"a\"");
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  ASSERT_EQ(1u, jobs.size());
  // The clock stands after 08:00 on 15 May, so the first run is the next day; +120 is the offset
  // from UTC in minutes, two hours in summer time.
  EXPECT_EQ("20240516080000.000000+120", jobs[0]->ScheduledStartTime.value.ascii(false));
  EXPECT_EQ(2, jobs[0]->JobState.value);
  destroyJobs(jobs);
  EXPECT_EQ(std::vector<std::string>{id}, storedIds());
  EXPECT_NE(std::string::npos, storedJobList().find("\"ScheduledStartTime\":\"20240516080000.000000+120\""));
  // The store is written into the core service's runtime file.
  EXPECT_NE(std::string::npos,
            zarn_test::readFile(root() + "/var/lib/zarn/core/provider/provider-runtime.xml").find("ZARN_ScheduledJob:0"));
}

TEST_F(Scheduler, RemoveTakesTheFirstMatchAndSavesOnlyARemoval) {
  const std::string a = add("a"), b = add("b"), c = add("c");
  EXPECT_EQ(0, remove(b));
  EXPECT_EQ((std::vector<std::string>{a, c}), tableIds());
  EXPECT_EQ((std::vector<std::string>{a, c}), storedIds());

  // Not in the table, also when only the letter case differs: nothing
  // changes and nothing is written.
  writeStore("{\"jobList\":[{\"InstanceID\":\"stale\"}]}", "3");
  // The text written above differs from the table, and the running scheduler does not read it
  // again. A save after a failed removal would replace "stale" with the two jobs of the table, so
  // finding it below shows that nothing was written.
  EXPECT_EQ(1, remove("ZARN_ScheduledJob:99"));
  EXPECT_EQ(1, remove("zarn_scheduledjob:0"));
  EXPECT_EQ((std::vector<std::string>{a, c}), tableIds());
  EXPECT_EQ(std::vector<std::string>{"stale"}, storedIds());
}

// The scheduler keeps the texts of unchanged jobs between saves. After each step the stored list
// must equal one encoded anew from the whole table, so a text left over, missing or misplaced
// shows at the step that caused it.
TEST_F(Scheduler, TheStoredListFollowsEveryKindOfChange) {
  // What the whole table gives, made afresh.
  auto whole = [] {
    std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
    const std::string text = cimple::encode_job_list(jobs);
    destroyJobs(jobs);
    return text;
  };
  const auto byId = [](const std::string& id) {
    ZARN_ScheduledJob* key = ZARN_ScheduledJob::create(false);
    key->InstanceID.set(id);
    return key;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps fill these through references when they run, so a later step can name a job of an
  // earlier one; their order cannot be changed freely.
  std::string a, b, c;
  const Step steps[] = {
      {"first job", [&] { a = add("a"); }},
      {"second job", [&] { b = add("b", 9); }},
      {"status of the second", [&] {
         ZARN_ScheduledJob* key = byId(b);
         scheduler()->updateJobStatus(key, "done");
         ZARN_ScheduledJob::destroy(key);
         scheduler()->saveSettings();
       }},
      {"third job", [&] { c = add("c"); }},
      {"first removed", [&] { remove(a); }},
      {"fourth job", [&] { add("d"); }},
      {"fourth removed again", [&] { remove(tableIds().back()); }},
      {"fourth job anew", [&] { add("d"); }},
      {"restart, then a job", [&] {
         restart();
         add("e");
       }},
      {"last run of the third", [&] {
         ZARN_ScheduledJob* key = byId(c);
         scheduler()->jobRunFinishHandle(key);
         ZARN_ScheduledJob::destroy(key);
       }},
      {"all removed", [&] {
         for (const std::string& id : tableIds()) remove(id);
       }},
      {"a job again", [&] { add("f"); }},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(whole(), storedJobList()) << step.what;
    EXPECT_EQ(whole(), scheduler()->createSettingsFromJobs()) << step.what;
  }
  // Just "f" is left, so the step before it really emptied the table; equal texts alone would not
  // show that.
  EXPECT_EQ(1u, tableIds().size());
}

TEST_F(Scheduler, EnumerationHandsOutClonesInTableOrder) {
  EXPECT_EQ(1, scheduler()->populateInstances(nullptr));
  EXPECT_TRUE(tableIds().empty());
  const std::string a = add("a"), b = add("b");
  std::vector<ZARN_ScheduledJob*> first = tableJobs();
  ASSERT_EQ(2u, first.size());
  first[0]->ObjectPath.set("changed by the client");
  std::vector<ZARN_ScheduledJob*> second = tableJobs();
  EXPECT_EQ("a", second[0]->ObjectPath.value.str());
  EXPECT_EQ(b, second[1]->InstanceID.value.str());
  destroyJobs(first);
  destroyJobs(second);
}

TEST_F(Scheduler, ReloadedJobsWaitAgainAndKeepTheirValues) {
  writeStore(
      "{\"jobList\":[{\"InstanceID\":\"ZARN_ScheduledJob:4\",\"ObjectPath\":\"p\",\"MethodName\":\"m\","
      "\"ScheduledStartTime\":\"20240516080000.000000+120\",\"RunStartInterval\":\"00000000080000.000000:000\","
      "\"JobRunTimes\":3,\"JobStatus\":\"done\"}]}",
      "5");
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  ASSERT_EQ(1u, jobs.size());
  // The stored text has no JobState; a loaded job gets 2, as one just added does, while its run
  // count and status come from the text.
  EXPECT_EQ(2, jobs[0]->JobState.value);
  EXPECT_EQ(3u, jobs[0]->JobRunTimes.value);
  EXPECT_EQ("done", jobs[0]->JobStatus.value.str());
  destroyJobs(jobs);
  EXPECT_TRUE(toolCalls().empty());  // its time lies ahead
  EXPECT_EQ("ZARN_ScheduledJob:5", add("b"));
}

TEST_F(Scheduler, LoadingLogsTheNumberOfJobs) {
  writeStore("{\"jobList\":[{\"InstanceID\":\"x\"},{\"InstanceID\":\"y\"}]}", "");
  // The line is logged at debug level while scheduler() loads the store, so the level is lowered
  // around that call and set to 1 for what follows.
  ZARN::zarn_log_set_level(0);
  scheduler();
  ZARN::zarn_log_set_level(1);
  EXPECT_NE(std::string::npos, logText().find("[DEBUG] Number of jobs is 2"));
}

// A store edited by hand may hold one InstanceID twice: a lookup finds the
// first in table order, and after its removal the other.
TEST_F(Scheduler, LookupByIdFindsTheFirstOfTwinsAndThenTheOther) {
  writeStore("{\"jobList\":[{\"InstanceID\":\"ZARN_ScheduledJob:1\",\"ObjectPath\":\"p\"},"
             "{\"InstanceID\":\"ZARN_ScheduledJob:2\",\"ObjectPath\":\"x\"},"
             "{\"InstanceID\":\"ZARN_ScheduledJob:1\",\"ObjectPath\":\"q\"}]}",
             "3");
  const cimple::String twin("ZARN_ScheduledJob:1");
  auto pathOf = [this, &twin]() {
    // A null owner means no filter. cloneJob() gives a clone that belongs to the caller, or null
    // without a match, which is passed on to destroy() as well.
    ZARN_ScheduledJob* copy = scheduler()->cloneJob(twin, nullptr);
    const std::string path = copy ? copy->ObjectPath.value.str() : std::string("(none)");
    ZARN_ScheduledJob::destroy(copy);
    return path;
  };
  EXPECT_EQ("p", pathOf());
  EXPECT_EQ(0, remove("ZARN_ScheduledJob:1"));
  EXPECT_EQ("q", pathOf());
  EXPECT_EQ(0, remove("ZARN_ScheduledJob:1"));
  EXPECT_EQ("(none)", pathOf());
  EXPECT_EQ(std::vector<std::string>{"ZARN_ScheduledJob:2"}, tableIds());
  // The owner filter of GetInstance: a job without Owner is nobody's own.
  const cimple::String alice("alice");
  EXPECT_EQ(nullptr, scheduler()->cloneJob(cimple::String("ZARN_ScheduledJob:2"), &alice));
}

TEST_F(Scheduler, UnreadableStoreIsSetAsideBeforeItIsReplaced) {
  const std::string damaged = "{\"jobList\":[{\"InstanceID\":\"ZARN_ScheduledJob:1\",\"ObjectPath\":\"p\"},7,"
                              "{\"InstanceID\":\"ZARN_ScheduledJob:2\",\"ObjectPath\":\"q\"}]}";
  writeStore(damaged, "3");
  // The bare 7 between the jobs is no job object; the entries on both sides of it still load.
  EXPECT_EQ((std::vector<std::string>{"ZARN_ScheduledJob:1", "ZARN_ScheduledJob:2"}), tableIds());
  const std::string log = logText();
  const std::string::size_type at = log.find("[ERROR] The stored job list could not be read completely");
  ASSERT_NE(std::string::npos, at) << log;
  const std::string key = "The original text is kept in ";
  const std::string::size_type name = log.find(key, at);
  ASSERT_NE(std::string::npos, name);
  const std::string copy = log.substr(name + key.size(), log.find('\n', name) - name - key.size());
  EXPECT_EQ(root() + "/var/lib/zarn/core/provider/", copy.substr(0, copy.rfind('/') + 1));
  EXPECT_EQ(damaged, zarn_test::readFile(copy));

  // The add saves the table and so replaces the damaged text in the store, which the copy must
  // outlive. Counter 3 is above both loaded jobs, so the new one gets 3.
  add("new");
  EXPECT_EQ((std::vector<std::string>{"ZARN_ScheduledJob:1", "ZARN_ScheduledJob:2", "ZARN_ScheduledJob:3"}),
            storedIds());
  EXPECT_EQ(damaged, zarn_test::readFile(copy));

  // Text that is no JSON at all: nothing loads, the text is kept all the same.
  writeStore("{\"jobList\":[{\"InstanceID\":\"ZARN_ScheduledJob:1\"}, {\"Inst", "");
  restart();
  clearLog();
  // The entry that is complete before the text breaks off is still loaded.
  EXPECT_EQ(std::vector<std::string>{"ZARN_ScheduledJob:1"}, tableIds());
  EXPECT_NE(std::string::npos, logText().find("not valid JSON"));
}

TEST_F(Scheduler, SchedulingThreadStartsOnceAndStopsAtItsNextWakeUp) {
  SchedulerImpl::setCheckInterval(100 * cimple::Time::MSEC);
  SchedulerImpl* s = scheduler();
  EXPECT_EQ(1u, SchedulerImpl::threadValid.get());
  EXPECT_EQ(0, s->startScheduler());
  EXPECT_EQ(1u, SchedulerImpl::threadValid.get());

  EXPECT_EQ(0, s->stopScheduler());
  EXPECT_EQ(0, s->stopScheduler());  // still pending
  ASSERT_TRUE(waitFor([] { return SchedulerImpl::threadValid.get() == 0; }));
  EXPECT_EQ(-1, s->stopScheduler());

  EXPECT_EQ(0, s->startScheduler());
  EXPECT_EQ(1u, SchedulerImpl::threadValid.get());

  // A start before the thread saw the stop keeps it running.
  EXPECT_EQ(0, s->stopScheduler());
  EXPECT_EQ(0, s->startScheduler());
  waitForChecks(6, std::chrono::milliseconds(350));  // three wake-ups or more
  // A stop request left standing would have ended the thread at one of these wake-ups.
  EXPECT_EQ(1u, SchedulerImpl::threadValid.get());
  EXPECT_EQ(0, s->stopScheduler());
  ASSERT_TRUE(waitFor([] { return SchedulerImpl::threadValid.get() == 0; }));
}

// Takes the place of the function that creates a thread: it starts nothing and reports failure
// with a non-zero result.
int failToStart(cimple::Thread&, void* (*)(void*), void*) { return 11; }

TEST_F(Scheduler, SchedulingThreadThatCannotStartIsRetriedByTheNextStart) {
  // Set before scheduler() is called, because that call already tries to start the thread.
  SchedulerImpl::setThreadStarter(&failToStart);
  SchedulerImpl* s = scheduler();
  EXPECT_EQ(0u, SchedulerImpl::threadValid.get());
  EXPECT_NE(std::string::npos, logText().find("[ERROR] Unable to create threads, scheduler will not run"));
  EXPECT_EQ(0, s->startScheduler());
  // startScheduler() returns 0 here too, so the failure shows in threadValid and the log and not
  // in the result.
  EXPECT_EQ(0u, SchedulerImpl::threadValid.get());
  EXPECT_EQ(-1, s->stopScheduler());

  SchedulerImpl::setThreadStarter(nullptr);
  EXPECT_EQ(0, s->startScheduler());
  EXPECT_EQ(1u, SchedulerImpl::threadValid.get());
}

TEST_F(Scheduler, TearDownEndsASleepingThreadAtOnce) {
  SchedulerImpl::setCheckInterval(3600 * cimple::Time::SEC);
  scheduler();
  ASSERT_EQ(1u, SchedulerImpl::threadValid.get());
  SchedulerImpl::destroyDefaultScheduler();  // would hang for an hour otherwise
  // Checked without waiting: destroyDefaultScheduler() returns after the thread has ended.
  EXPECT_EQ(0u, SchedulerImpl::threadValid.get());
}

}  // namespace
