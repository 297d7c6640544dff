// zarnctl's job control against zarn-cimd: run now, suspend and resume,
// terminate and kill, and the refusals in words. The runs are real: the
// method-invocation tool calls back into the host. A module without job
// control (RequestStateChange answers CIM_ERR_NOT_SUPPORTED) skips them.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CimdProcess.h"
#include "Command.h"
#include "HostRootLayout.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const char kUser[] = "runner";
const char kPassword[] = "control-the-jobs";
const char kTarget[] =
    "root/cimv2:ZARN_SchedulerService.SystemCreationClassName=\"ZARN_SchedulerService\",SystemName=\"ZARN\","
    "CreationClassName=\"ZARN_SchedulerService\",Name=\"Scheduler Service\"";

std::string textOf(json_object* object, const char* key) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || !json_object_is_type(value, json_type_string))
    return "<none>";
  return json_object_get_string(value);
}

// Whether a table of `zarnctl list` has a line for job `id` in `state`.
bool listsJob(const std::string& table, const std::string& id, const std::string& state) {
  std::string::size_type start = 0;
  while (start < table.size()) {
    const std::string::size_type end = table.find('\n', start);
    const std::string line = table.substr(start, end - start);
    // The blank after the id belongs to the comparison: for job 1 a line starting "12 " differs at
    // the second character and is passed over. The state must stand between two blanks on each
    // side, so the same word inside a longer text does not count.
    if (line.compare(0, id.size() + 1, id + " ") == 0 && line.find("  " + state + "  ") != std::string::npos)
      return true;
    start = end + 1;
  }
  return false;
}

// One host, its user and its settings serve the whole suite, so jobs outlive the test that made
// them. A test therefore creates its own jobs, finds them by id and deletes them at its end.
class JobControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = std::string(std::getenv("ZARN_ROOT")) + "/job-control";
    layOutRoot(root);
    // The host's user list and the password file must hold the same password, since both ctl() and
    // the tool of a run log in with that file.
    ASSERT_TRUE(addUser(root + "/users", kUser, kPassword));
    passwordFile = root + "/etc/zarn/password";
    ASSERT_TRUE(zarn_test::writeFile(passwordFile, std::string(kPassword) + "\n"));
    ASSERT_EQ(chmod(passwordFile.c_str(), 0600), 0);
    // The host has to be up before the settings are written: cim_url comes from url(), which asks
    // the running process for its port.
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"}}));
    ASSERT_TRUE(host->running()) << host->log();
    // The tool of a run calls back into the host as the same user.
    writeStackSettings(root, {{"job_users", kUser},
                              {"cim_url", url()},
                              {"cim_user", kUser},
                              {"cim_password_file", passwordFile},
                              {"cim_connect_timeout", "5"}});
  }
  static void TearDownTestSuite() { host.reset(); }

  // A skip in SetUp keeps the test body from running. The first call also pays for the probe in
  // supported().
  void SetUp() override {
    if (!supported()) GTEST_SKIP() << "the module has no job control";
  }

  static std::string url() { return "http://127.0.0.1:" + std::to_string(host->port()); }

  static CommandResult ctl(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {ZARNCTL_PROGRAM, "--url", url(), "--user", kUser, "--password-file", passwordFile};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv);
  }

  // A new job far from its time (January 1st), so only the commands run it.
  static std::string create(const std::string& runs = "3") {
    const CommandResult r = ctl({"create", "--month", "Jan", "--day", "1", "--at", "00:00", "--runs", runs, kTarget,
                                 "StartService"});
    // EXPECT, because the fatal ASSERT forms only work in functions returning void.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The id starts after 12 characters of fixed text and ends at the next blank: with "41" at
    // positions 12 and 13 the blank is at 14, and 14 - 12 = 2 characters are taken.
    return r.out.substr(12, r.out.find(' ', 12) - 12);
  }

  // The job as `show --output json` gives it; null when that fails.
  static json_object* show(const std::string& id) {
    // The caller owns the returned object and has to release it with json_object_put.
    const CommandResult r = ctl({"show", id, "--output", "json"});
    return r.exitCode == 0 ? json_tokener_parse(r.out.c_str()) : nullptr;
  }

  static std::string field(const std::string& id, const char* key) {
    json_object* job = show(id);
    // The text is copied out before the release below, because the characters belong to the JSON
    // object. Releasing null is allowed, so the failed case needs no branch.
    const std::string value = job != nullptr ? textOf(job, key) : "<no job>";
    json_object_put(job);
    return value;
  }

  // Waits for the job to show `value` under `key`; the deadline only ends
  // a test that would otherwise hang.
  static bool becomes(const std::string& id, const char* key, const std::string& value) {
    // The steady clock keeps the limit at 60 seconds even when the system time is changed. A
    // failed show gives "<no job>", which counts as not there yet, so polling goes on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (field(id, key) != value) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  static bool supported() {
    // -1 means not asked yet, 0 no, 1 yes; the answer is kept, so one throwaway job settles it for
    // all tests of the process.
    static int known = -1;
    if (known < 0) {
      const std::string id = create();
      const CommandResult r = ctl({"suspend", id});
      // Only this one error counts as no support. If suspend fails in another way the tests still
      // run and report it, rather than being skipped.
      known = r.err.find("CIM_ERR_NOT_SUPPORTED") == std::string::npos ? 1 : 0;
      ctl({"delete", id});
    }
    return known == 1;
  }

  // Static, since GoogleTest builds a new fixture object for each test while these must last for
  // the suite.
  static std::string root;
  static std::string passwordFile;
  static std::unique_ptr<CimdProcess> host;
};

std::string JobControl::root;
std::string JobControl::passwordFile;
std::unique_ptr<CimdProcess> JobControl::host;

TEST_F(JobControl, RunNowRunsOnceAndTheListShowsHowItWent) {
  const std::string id = create("3");
  CommandResult r = ctl({"run", id});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Job " + id + ": run started.\n");
  // The run command returns once the run has started, so the outcome has to be waited for. Result
  // and state are polled separately, so neither is assumed to change together with the other.
  ASSERT_TRUE(becomes(id, "result", "ok")) << ctl({"show", id}).out;
  EXPECT_TRUE(becomes(id, "state", "waiting"));
  json_object* job = show(id);
  ASSERT_NE(job, nullptr);
  json_object* runs = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(job, "runs_left", &runs));
  // Created with 3 runs and run once by hand: 3 - 1 = 2, so a manual run uses up one of the
  // planned runs.
  EXPECT_EQ(json_object_get_int(runs), 2);
  EXPECT_NE(textOf(job, "last"), "<none>");
  EXPECT_NE(textOf(job, "status").find("ReturnValue=0"), std::string::npos) << textOf(job, "status");
  json_object_put(job);
  r = ctl({"list"});
  EXPECT_TRUE(listsJob(r.out, id, "waiting")) << r.out;
  EXPECT_NE(r.out.find("  ok  "), std::string::npos) << r.out;
  r = ctl({"show", id});
  EXPECT_NE(r.out.find("Result: ok (ErrorCode 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ReturnValue=0"), std::string::npos) << r.out;
  ctl({"delete", id});
}

TEST_F(JobControl, SuspendAndResume) {
  const std::string id = create();
  CommandResult r = ctl({"suspend", id});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Job " + id + " suspended.\n");
  EXPECT_EQ(field(id, "state"), "suspended");
  // Out of the list of jobs that will run, in --all.
  EXPECT_FALSE(listsJob(ctl({"list"}).out, id, "suspended"));
  EXPECT_TRUE(listsJob(ctl({"list", "--all"}).out, id, "suspended"));
  // A suspended job is not run by surprise.
  r = ctl({"run", id});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the job is suspended; resume it first"), std::string::npos) << r.err;
  // The refusal must also leave the job as it was, not just print an error.
  EXPECT_EQ(field(id, "state"), "suspended");

  r = ctl({"resume", id});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Job " + id + " resumed.\n");
  EXPECT_EQ(field(id, "state"), "waiting");
  EXPECT_EQ(field(id, "last"), "<none>") << "resuming runs nothing";
  // Resuming a job that is not suspended would run it: refused.
  r = ctl({"resume", id});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the job is not suspended (it is waiting)"), std::string::npos) << r.err;
  ctl({"delete", id});
}

TEST_F(JobControl, TerminateAndKillEndTheJobAndRefusalsSayWhy) {
  const std::string id = create();
  CommandResult r = ctl({"terminate", id});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Job " + id + " terminated.\n");
  EXPECT_EQ(field(id, "state"), "terminated");
  EXPECT_FALSE(listsJob(ctl({"list"}).out, id, "terminated"));
  EXPECT_TRUE(listsJob(ctl({"list", "--all"}).out, id, "terminated"));
  r = ctl({"suspend", id});
  EXPECT_EQ(r.exitCode, 1);
  // The whole error text is compared here, prefix and line end included; the later refusals look
  // only for the part that matters.
  EXPECT_EQ(r.err, "zarnctl: FAILED: suspend " + id + ": invalid state transition (the job is terminated)\n");

  const std::string other = create();
  r = ctl({"kill", other});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Job " + other + " killed.\n");
  EXPECT_EQ(field(other, "state"), "killed");
  // Killed is a final state as well: a second kill is refused instead of passing as already done.
  r = ctl({"kill", other});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("invalid state transition (the job is killed)"), std::string::npos) << r.err;

  const std::string gone = create();
  r = ctl({"kill", gone, "--delete"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Job " + gone + " killed and deleted.\n");
  r = ctl({"show", gone});
  EXPECT_EQ(r.exitCode, 1);
  // Position 0 means the error starts with this text; finding it further on would fail.
  EXPECT_EQ(r.err.find("zarnctl: CIM_ERR_NOT_FOUND: "), 0u) << r.err;
  // One delete takes both ids. The third job is left out because kill --delete has already removed
  // it.
  ctl({"delete", id, other});
}

}  // namespace
