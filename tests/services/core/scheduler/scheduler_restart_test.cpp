// A restart is a new process: it loads the store the last one left, runs a
// missed run once and goes on counting identifiers where the last one ended.
// The test runs its own binary again for the second process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SchedulerImpl.h"
#include "SchedulerTestSupport.h"
#include "support/TempDir.h"

using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;
using namespace sched_test;

namespace {

// Set only in the forked child: the Restart test skips when it finds this variable and the
// SecondProcess test skips without it, so neither runs in the wrong process.
const char CHILD[] = "ZARN_SCHEDULER_RESTART_CHILD";

std::string addJob(const std::string& path, int hour, int minute, long long runTimes) {
  ZARN_ScheduledJob* job = makeJob(path, "Run", -1, -1, -1, hour, minute, runTimes);
  const cimple::String id = SchedulerImpl::getDefaultScheduler()->getUniqueInstanceID();
  job->InstanceID.set(id);
  SchedulerImpl::getDefaultScheduler()->addJobToSchedule(job);
  return id.str();
}

// The child execs the same binary, which drops the parent's memory and leaves the files and the
// environment to carry over. If exec fails, _exit(127) keeps the forked copy from going on with
// the tests. The result is the exit code, or 128 plus the signal number: a child killed by signal
// 9 gives 137.
int runSecondProcess() {
  const pid_t child = fork();
  if (child == 0) {
    setenv(CHILD, "1", 1);
    execl("/proc/self/exe", "scheduler_restart_test", "--gtest_filter=SecondProcess.*", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait, so it is repeated until status holds the child's end.
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Restart : public SchedulerTest {};

TEST_F(Restart, NewProcessLoadsTheStoreAndCatchesUpAMissedRunOnce) {
  if (std::getenv(CHILD) != nullptr) GTEST_SKIP();
  EXPECT_EQ("ZARN_ScheduledJob:0", addJob("missed", 10, 31, 0));
  EXPECT_EQ("ZARN_ScheduledJob:1", addJob("ahead", 12, 0, 2));
  SchedulerImpl::destroyDefaultScheduler();  // the first process ends

  // Zero also comes from a skipped test, so the checks below look for what the second process left
  // behind.
  ASSERT_EQ(0, runSecondProcess());

  const std::vector<std::vector<std::string>> calls = toolCalls(true);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ((std::vector<std::string>{"-c", "missed", "-m", "Run"}), calls[0]);
  const std::string runtime = zarn_test::readFile(root() + "/var/lib/zarn/core/provider/provider-runtime.xml");
  EXPECT_NE(std::string::npos, runtime.find("ZARN_ScheduledJob:2"));
  EXPECT_NE(std::string::npos, runtime.find("20240516103100.000000+120"));
}

// The second process: its clock stands at 10:40, after the stored 10:31.
TEST(SecondProcess, LoadsCatchesUpAndCountsOn) {
  if (std::getenv(CHILD) == nullptr) GTEST_SKIP() << "runs as the second process of Restart only";
  // Set before tableIds makes the scheduler. With an hour between wake-ups, the check made by hand
  // below is the second look at the table.
  SchedulerImpl::setCheckInterval(3600 * cimple::Time::SEC);
  useTimeZone("Europe/Berlin");
  setClock(localTime(2024, 5, 15, 10, 40));

  EXPECT_EQ((std::vector<std::string>{"ZARN_ScheduledJob:0", "ZARN_ScheduledJob:1"}), tableIds());
  ASSERT_TRUE(waitFor([] { return toolCalls(true).size() == 1; }));
  SchedulerImpl::getDefaultScheduler()->checkScheduledTimes();
  std::vector<ZARN_ScheduledJob*> jobs = tableJobs();
  ASSERT_EQ(2u, jobs.size());
  // After the late run the job moves to 10:31 of the next day; 12:00 is still ahead, so the second
  // job keeps its time and both its runs.
  EXPECT_EQ("20240516103100.000000+120", jobs[0]->ScheduledStartTime.value.ascii(false));
  EXPECT_EQ("20240515120000.000000+120", jobs[1]->ScheduledStartTime.value.ascii(false));
  EXPECT_EQ(2u, jobs[1]->JobRunTimes.value);
  destroyJobs(jobs);
  EXPECT_EQ("ZARN_ScheduledJob:2", addJob("new", 9, 0, 1));
  SchedulerImpl::destroyDefaultScheduler();
  EXPECT_EQ(1u, toolCalls().size());
}

}  // namespace
