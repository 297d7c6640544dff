// Running due jobs: the tool's command line, its output as JobStatus, the
// counting of runs, the end of the last run, and what a run meets on its
// way (a failing or missing tool, a deletion, a thread that cannot start, a
// restart with a missed run).
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <zarn/InstallRoot.h>

#include "JobStoreCodec.h"
#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"
#include "support/TempDir.h"

using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

class JobRun : public SchedulerTest {
 protected:
  // A daily job at 10:31, a minute after the clock.
  std::string add(const std::string& path, const std::string& method, long long runTimes,
                  const std::string& owner = std::string()) {
    ZARN_ScheduledJob* job = makeJob(path, method, -1, -1, -1, 10, 31, runTimes);
    if (!owner.empty()) job->Owner.set(cimple::String(owner));
    const cimple::String id = scheduler()->getUniqueInstanceID();
    job->InstanceID.set(id);
    scheduler()->addJobToSchedule(job);
    return id.str();
  }
  // Moves the clock past the run time and lets the check start due jobs.
  void check() {
    advanceClock(120);
    scheduler()->checkScheduledTimes();
  }
  // Waits until no job of the table is running any more.
  bool settled() {
    return waitFor([] {
      std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
      bool running = false;
      for (ZARN_ScheduledJob* job : jobs) running = running || job->JobState.value == 4;
      destroyJobs(jobs);
      return !running;
    });
  }
  ZARN_ScheduledJob* only() {
    std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
    EXPECT_EQ(1u, jobs.size());
    for (size_t i = 1; i < jobs.size(); ++i) ZARN_ScheduledJob::destroy(jobs[i]);
    return jobs.empty() ? nullptr : jobs[0];
  }
};

TEST_F(JobRun, ToolGetsPathAndMethodAsOneArgumentEachWhateverTheyHold) {
  const std::string hostile[] = {
      "root/cimv2:X.Name=\"a b\"",
      "it's; touch " + root() + "/pwned1",
      "$(touch " + root() + "/pwned2) `touch " + root() + "/pwned3` $HOME",
      "line one\nline two\r\n",
      "-m --help",
  };
  for (const std::string& value : hostile) {
    SCOPED_TRACE(value);
    clearToolCalls();
    setClock(localTime(2024, 5, 15, 10, 30));
    add(value, value + "|&>", 0);
    check();
    ASSERT_TRUE(settled());
    const std::vector<std::vector<std::string>> calls = toolCalls(true);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ((std::vector<std::string>{"-c", value, "-m", value + "|&>"}), calls[0]);
    SchedulerImpl::destroyDefaultScheduler();
    writeStore("", "");
  }
  EXPECT_NE(0, access((root() + "/pwned1").c_str(), F_OK));
  EXPECT_NE(0, access((root() + "/pwned2").c_str(), F_OK));
  EXPECT_NE(0, access((root() + "/pwned3").c_str(), F_OK));
}

TEST_F(JobRun, OutputBecomesTheStatusWhateverTheExitStatus) {
  add("p", "m", 3);
  setToolOutput("first line\nsecond line\n");
  setToolStatus(1);
  clearLog();
  check();
  ASSERT_TRUE(settled());
  ZARN_ScheduledJob* job = only();
  ASSERT_NE(nullptr, job);
  EXPECT_EQ("first line\nsecond line\n", job->JobStatus.value.str());
  EXPECT_EQ(2u, job->JobRunTimes.value);
  EXPECT_EQ(2, job->JobState.value);
  // The failure is told apart from success: the exit status, and the line that says why.
  EXPECT_EQ(1, job->ErrorCode.value);
  EXPECT_EQ("second line", job->ErrorDescription.value.str());
  // The next run was computed when this one started: tomorrow at 10:31.
  EXPECT_EQ("20240516103100.000000+120", job->ScheduledStartTime.value.ascii(false));
  ZARN_ScheduledJob::destroy(job);
  EXPECT_NE(std::string::npos, logText().find("[INFO] Executing job with id : ZARN_ScheduledJob:0"));
  // The log says how the run went, never what it printed.
  EXPECT_NE(std::string::npos,
            logText().find("[INFO] Job ZARN_ScheduledJob:0 ran: the tool exited with status 1; it printed 23 bytes\n"))
      << logText();
  EXPECT_EQ(std::string::npos, logText().find("first line"));

  // No output: the status is this run's, none, and nothing is logged.
  setToolOutput("");
  setToolStatus(0);
  clearLog();
  advanceClock(24 * 3600);
  scheduler()->checkScheduledTimes();
  ASSERT_TRUE(settled());
  job = only();
  EXPECT_TRUE(job->JobStatus.is_null());
  EXPECT_EQ(1u, job->JobRunTimes.value);
  EXPECT_EQ(0, job->ErrorCode.value);
  EXPECT_TRUE(job->ErrorDescription.is_null());
  ZARN_ScheduledJob::destroy(job);
  EXPECT_NE(std::string::npos, logText().find("ran: the tool exited with status 0; it printed 0 bytes"));
}

// What a run prints is its owner's: it goes into the status, within
// job_output_limit, and never into the log, however much there is.
TEST_F(JobRun, OutputStaysOutOfTheLog) {
  add("root/cimv2:X.Name=\"x\"", "m", 2);
  setToolOutput("line\x1b[31m red\n" + std::string(200 * 1024, 'o'));
  clearLog();
  check();
  ASSERT_TRUE(settled());
  const std::string log = logText();
  EXPECT_EQ(std::string::npos, log.find("red")) << log.substr(0, 2000);
  EXPECT_EQ(std::string::npos, log.find("ooooooooooooooooooooooooooooooo"));
  const std::string line = "[INFO] Job ZARN_ScheduledJob:0 ran: the tool exited with status 0; it printed " +
                           std::to_string(14 + 200 * 1024) + " bytes, ";
  const std::string::size_type at = log.find(line);
  ASSERT_NE(std::string::npos, at) << log;
  EXPECT_NE(std::string::npos, log.find(" of them left out of its status\n", at));
  // The status keeps the output's beginning and end, within job_output_limit.
  ZARN_ScheduledJob* job = only();
  ASSERT_NE(nullptr, job);
  EXPECT_EQ(65536u, job->JobStatus.value.size());
  EXPECT_EQ(0u, job->JobStatus.value.str().find("line\x1b[31m red\n"));
  ZARN_ScheduledJob::destroy(job);
}

// A job with an owner runs as the owner: the tool gets the user and the
// descriptor of the token, and the owner has a session of the run for as
// long as it runs, and none after.
TEST_F(JobRun, AJobWithAnOwnerRunsWithASessionOfTheOwner) {
  const std::string sessions = ZARN::installPath("var/lib/zarn/core/session/");
  zarn_test::writeFile(sessions + ".keep", "");
  auto names = [&sessions] {
    std::set<std::string> found;
    DIR* dir = opendir(sessions.c_str());
    while (struct dirent* e = dir ? readdir(dir) : nullptr)
      if (e->d_name[0] != '.') found.insert(e->d_name);
    if (dir) closedir(dir);
    return found;
  };
  add("p", "m", 2, "alice");
  holdTool(true);
  check();
  ASSERT_TRUE(waitFor([] { return toolCalls().size() == 1; }));
  EXPECT_EQ((std::vector<std::string>{"-c", "p", "-m", "m", "--user", "alice", "--password-fd", "3"}), toolCalls()[0]);
  const std::set<std::string> during = names();
  ASSERT_EQ(1u, during.size());
  EXPECT_EQ(0u, during.begin()->rfind("alice-", 0)) << *during.begin();
  holdTool(false);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(names().empty());
  EXPECT_NE(std::string::npos, logText().find("ran as alice: the tool exited with status 0"));
}

TEST_F(JobRun, LastRunEndsTheJobWhichGoesAfterItsTimeBeforeRemovalUnlimitedRunsStay) {
  const std::string once = add("once", "m", 1);
  const std::string forever = add("forever", "m", 0);
  check();
  ASSERT_TRUE(settled());
  // Completed, and kept (with what the run did) for five minutes, the default.
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  ASSERT_EQ(2u, jobs.size());
  EXPECT_EQ(7, jobs[0]->JobState.value);
  EXPECT_EQ(0, jobs[0]->ErrorCode.value);
  EXPECT_TRUE(jobs[0]->ScheduledStartTime.is_null());
  EXPECT_EQ(clockNow().ascii(false), jobs[0]->TimeOfLastStateChange.value.ascii(false));
  destroyJobs(jobs);
  EXPECT_TRUE(waitFor([] { return storedJobList().find("\"JobState\":7") != std::string::npos; })) << storedJobList();
  advanceClock(4 * 60 + 59);
  scheduler()->checkScheduledTimes();
  EXPECT_EQ(2u, tableIds().size());
  advanceClock(1);
  scheduler()->checkScheduledTimes();
  EXPECT_EQ(std::vector<std::string>{forever}, tableIds());
  EXPECT_EQ(std::vector<std::string>{forever}, storedIds()) << storedJobList();
  EXPECT_NE(std::string::npos, logText().find("[INFO] Removing job with id : " + once + " from the schedule"));
  for (int day = 0; day < 3; ++day) {
    advanceClock(24 * 3600);
    scheduler()->checkScheduledTimes();
    ASSERT_TRUE(settled());
  }
  ZARN_ScheduledJob* job = only();
  EXPECT_EQ(0u, job->JobRunTimes.value);
  ZARN_ScheduledJob::destroy(job);
  EXPECT_EQ(5u, toolCalls(true).size());
}

TEST_F(JobRun, StoreTextFollowsEveryChangeOfARun) {
  add("p", "m", 3);
  setToolOutput("report\n");
  check();
  ASSERT_TRUE(settled());
  // The end of the run is stored with its output and count; the texts kept
  // for the next save follow them too.
  const std::string stored = "\"JobRunTimes\":2,\"JobStatus\":\"report\\n\"";
  EXPECT_TRUE(waitFor([&] { return storedJobList().find(stored) != std::string::npos; })) << storedJobList();
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  EXPECT_EQ(cimple::encode_job_list(jobs), scheduler()->createSettingsFromJobs());
  destroyJobs(jobs);
  add("q", "m", 1);
  EXPECT_NE(std::string::npos, storedJobList().find(stored));
}

TEST_F(JobRun, MissingToolAndHugeOutputCountLikeAnyRun) {
  add("p", "m", 3);
  removeTool();
  check();
  ASSERT_TRUE(settled());
  ZARN_ScheduledJob* job = only();
  EXPECT_EQ(2u, job->JobRunTimes.value);
  EXPECT_TRUE(job->JobStatus.is_null());
  // The shell's "not found".
  EXPECT_EQ(127, job->ErrorCode.value);
  EXPECT_EQ("the tool exited with status 127", job->ErrorDescription.value.str());
  ZARN_ScheduledJob::destroy(job);

  installRecordingTool();
  std::string big;
  for (int i = 0; big.size() < 3 * 1024 * 1024; ++i) big += "line " + std::to_string(i) + " of a long report\n";
  setToolOutput(big);
  advanceClock(24 * 3600);
  scheduler()->checkScheduledTimes();
  ASSERT_TRUE(settled());
  job = only();
  EXPECT_EQ(1u, job->JobRunTimes.value);
  // Bounded: the beginning and the end, and a line about the rest.
  const std::string status = job->JobStatus.value.str();
  EXPECT_EQ(65536u, status.size());
  EXPECT_EQ(0u, status.find("line 0 of a long report\n"));
  EXPECT_EQ(big.size() - big.rfind("line ", big.size() - 2), status.size() - status.rfind("line "));
  EXPECT_NE(std::string::npos, status.find(" bytes left out ...]\n"));
  ZARN_ScheduledJob::destroy(job);
  scheduler()->saveSettings();
  EXPECT_LT(storedJobList().size(), 70u * 1024);
}

TEST_F(JobRun, RunningJobIsNotStartedTwiceAndJobsWithoutTimeNever) {
  add("a", "m", 0);
  add("b", "m", 0);
  ZARN_ScheduledJob* untimed = makeJob("never", "m", 30, -1, 1);  // 30 February never occurs
  untimed->InstanceID.set(scheduler()->getUniqueInstanceID());
  scheduler()->addJobToSchedule(untimed);

  holdTool(true);
  check();
  // Both due jobs run at the same time, each in its own thread.
  ASSERT_TRUE(waitFor([] { return toolCalls().size() == 2; }));
  advanceClock(2 * 24 * 3600);
  scheduler()->checkScheduledTimes();
  EXPECT_EQ(2u, toolCalls().size());
  holdTool(false);
  ASSERT_TRUE(settled());
  EXPECT_EQ(2u, toolCalls(true).size());
}

// Deleting a running job ends its run, as Terminate does; what the run
// leaves behind touches nothing.
TEST_F(JobRun, JobDeletedWhileRunningIsNotTouchedByTheRunsEnd) {
  const std::string id = add("p", "m", 1);
  const std::string other = add("q", "m", 0);
  setToolOutput("late output");
  holdTool(true);
  check();
  ASSERT_TRUE(waitFor([] { return toolCalls().size() == 2; }));
  ZARN_ScheduledJob* key = ZARN_ScheduledJob::create(false);
  key->InstanceID.set(id);
  scheduler()->removeJobFromSchedule(key);
  key->InstanceID.set(other);
  scheduler()->removeJobFromSchedule(key);
  ZARN_ScheduledJob::destroy(key);
  const std::string stored = storedJobList();
  SchedulerImpl::destroyDefaultScheduler();  // waits for both runs, which were ended
  EXPECT_EQ(2u, toolCalls().size());
  EXPECT_EQ(0u, toolCalls(true).size());
  EXPECT_EQ(stored, storedJobList());
  EXPECT_TRUE(tableIds().empty());
}

int failToStart(cimple::Thread&, void* (*)(void*), void*) { return 11; }

TEST_F(JobRun, RunThreadThatCannotStartLeavesTheJobWaiting) {
  const std::string id = add("p", "m", 2);
  SchedulerImpl::setThreadStarter(&failToStart);
  check();
  SchedulerImpl::setThreadStarter(nullptr);
  EXPECT_NE(std::string::npos, logText().find("[ERROR] Unable to create a thread to run job " + id));
  ZARN_ScheduledJob* job = only();
  EXPECT_EQ(2, job->JobState.value);
  EXPECT_EQ(2u, job->JobRunTimes.value);
  ZARN_ScheduledJob::destroy(job);
  EXPECT_TRUE(toolCalls().empty());

  // It runs at its next time.
  advanceClock(24 * 3600);
  scheduler()->checkScheduledTimes();
  ASSERT_TRUE(settled());
  EXPECT_EQ(1u, toolCalls(true).size());
}

TEST_F(JobRun, MissedRunIsCaughtUpOnceWhenTheSchedulerIsMade) {
  // 10:31 today passed while the process was down: stored, it lies in the past.
  writeStore(
      "{\"jobList\":[{\"InstanceID\":\"ZARN_ScheduledJob:0\",\"ObjectPath\":\"p\",\"MethodName\":\"m\","
      "\"ScheduledStartTime\":\"20240514103100.000000+120\",\"RunStartInterval\":\"00000000103100.000000:000\","
      "\"JobRunTimes\":0},{\"InstanceID\":\"ZARN_ScheduledJob:1\",\"ObjectPath\":\"q\",\"MethodName\":\"m\","
      "\"ScheduledStartTime\":\"20240510103100.000000+120\",\"RunStartInterval\":\"00000000103100.000000:000\"}]}",
      "2");
  SchedulerImpl::setCheckInterval(20 * cimple::Time::MSEC);
  scheduler();
  ASSERT_TRUE(waitFor([] { return toolCalls(true).size() == 2; }));
  // Without a stored count the job ran once and has ended; the other waits for today's 10:31.
  ASSERT_TRUE(settled());
  EXPECT_TRUE(waitFor([] { return storedJobList().find("\"JobState\":7") != std::string::npos; }))
      << storedJobList();
  EXPECT_NE(std::string::npos, storedJobList().find("\"ScheduledStartTime\":\"20240515103100.000000+120\""));
  waitForChecks(10, std::chrono::milliseconds(100));  // several checks of the running scheduling thread
  EXPECT_EQ(2u, toolCalls().size());
}

}  // namespace
