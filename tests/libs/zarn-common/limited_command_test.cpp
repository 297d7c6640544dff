#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "ProcessRuns.h"
#include "zarn/Exec.h"
#include "zarn/LimitedCommand.h"

namespace {

using std::chrono::milliseconds;
using ZARN::Util::executeLimited;
using ZARN::Util::LimitedCommandResult;
using zarn_test::lastPrintedPid;
using zarn_test::processRuns;

using Clock = std::chrono::steady_clock;

milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// A run that is to reach its limit, and how long it took.
struct LimitedRun {
  LimitedCommandResult result;
  std::string output;
  milliseconds limit{0};
  milliseconds took{0};
};

// Runs `command` under a limit of 300 ms, and again under twice the limit
// (up to about five seconds) while `ready` says that the limit came before
// the command had set itself up: a busy machine may take that long to start
// a shell and its children.
LimitedRun runToTheLimit(const std::string& command, milliseconds grace,
                         const std::function<bool(const LimitedRun&)>& ready) {
  LimitedRun run;
  for (run.limit = milliseconds(300);; run.limit *= 2) {
    run.output.clear();
    const Clock::time_point start = Clock::now();
    run.result = executeLimited(command, run.output, run.limit, grace);
    run.took = since(start);
    if (ready(run) || run.limit > milliseconds(4000)) return run;
  }
}

TEST(ExecuteLimited, OutputAndStatusAreThoseOfExecute) {
  const char* commands[] = {
      "echo hi; exit 3",
      "kill -TERM $$",
      "/nonexistent/zarn-no-such-program 2>/dev/null",
      // More than a pipe holds, with NUL bytes and no final newline.
      "head -c 300000 /dev/zero | tr '\\0' a; printf 'with\\0nul'",
  };
  for (const char* command : commands) {
    std::string expected;
    const int status = ZARN::Util::execute(command, expected);
    std::string output = "stale";
    const LimitedCommandResult result = executeLimited(command, output, std::chrono::seconds(20));
    EXPECT_EQ(result.status, status) << command;
    EXPECT_EQ(output, expected) << command;
    EXPECT_FALSE(result.timedOut) << command;
    EXPECT_FALSE(result.ended) << command;
  }
  std::string output;
  EXPECT_EQ(executeLimited("echo hi; exit 3", output, milliseconds(20000)).status, 768);
  EXPECT_EQ(executeLimited("kill -TERM $$", output, milliseconds(20000)).status, SIGTERM);
  EXPECT_EQ(executeLimited("printf 'with\\0nul'", output, milliseconds(20000)).status, 0);
  EXPECT_EQ(output, std::string("with\0nul", 8));

  // Standard input is empty, standard error the caller's.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(executeLimited("cat; echo read $?; echo to-stderr >&2", output, milliseconds(20000)).status, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to-stderr\n");
  EXPECT_EQ(output, "read 0\n");
}

TEST(ExecuteLimited, ZeroLimitIsNoLimit) {
  std::string output;
  const LimitedCommandResult result = executeLimited("sleep 0.4; echo done", output, milliseconds(0));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(output, "done\n");
}

// The group gets SIGTERM at the limit, and SIGKILL `grace` later only when
// something of it still runs; each command prints the pid of a process it
// started (once whatever ignores SIGTERM does so), which must be gone with it.
TEST(ExecuteLimited, LimitEndsTheWholeGroup) {
  struct Case {
    const char* what;
    const char* command;
    int endedBy;      // the signal that ended the shell
    bool needsKill;   // something ignores SIGTERM: only SIGKILL ends it
  } cases[] = {
      {"everything obeys SIGTERM", "echo before; sleep 60 & echo $!; wait", SIGTERM, false},
      {"the shell ignores SIGTERM", "trap '' TERM; sleep 60 & echo $!; wait", SIGKILL, true},
      {"a grandchild ignores SIGTERM", "(trap '' TERM; exec sh -c 'echo $$; exec sleep 60') & wait", SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A long grace shows that SIGTERM sufficed; a short one that SIGKILL
    // waited for it.
    const milliseconds grace(c.needsKill ? 400 : 60000);
    const LimitedRun run =
        runToTheLimit(c.command, grace, [](const LimitedRun& r) { return lastPrintedPid(r.output) > 1; });
    const LimitedCommandResult& result = run.result;

    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.ended);
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == c.endedBy) << result.status;
    const pid_t started = lastPrintedPid(run.output);
    ASSERT_GT(started, 1) << run.output;
    EXPECT_FALSE(processRuns(started)) << started;
    EXPECT_GE(run.took, run.limit);
    if (c.needsKill) {
      EXPECT_GE(run.took, run.limit + grace);
    } else {
      EXPECT_LT(run.took, grace);
      EXPECT_EQ(run.output.compare(0, 7, "before\n"), 0) << run.output;
    }
  }
}

// The shell has ended but its output is still open: the call waits for it up
// to the limit only, whether the holder is in the group or has left it (and
// said so).
TEST(ExecuteLimited, OutputHeldOpenAfterTheShellDoesNotOutlastTheLimit) {
  struct Case {
    const char* what;
    const char* command;
    bool leftTheGroup;
  } cases[] = {
      {"a background child", "sleep 60 & echo $!", false},
      {"a child in a session of its own", "setsid sh -c 'echo $$; exec sleep 60' &", true},
  };
  const milliseconds grace(60000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ready when the shell had ended by itself and the holder said who it is.
    const LimitedRun run = runToTheLimit(c.command, grace, [](const LimitedRun& r) {
      return r.result.status == 0 && lastPrintedPid(r.output) > 1;
    });
    const pid_t holder = lastPrintedPid(run.output);
    ASSERT_GT(holder, 1) << run.output;

    EXPECT_TRUE(run.result.timedOut);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_GE(run.took, run.limit);
    EXPECT_LT(run.took, grace);
    // Out of the group's reach it lives on, and the test ends it itself.
    EXPECT_EQ(processRuns(holder), c.leftTheGroup);
    if (c.leftTheGroup) kill(holder, SIGKILL);
  }
}

// A thread of the host may block SIGTERM (signals handled on one thread) and
// the host may ignore SIGPIPE: the command starts with neither.
TEST(ExecuteLimited, CommandStartsWithSignalsAtTheirDefaults) {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigset_t previousMask;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &previousMask), 0);
  void (*previousPipe)(int) = signal(SIGPIPE, SIG_IGN);

  // The shell itself reads its state: a shell that starts a program blocks
  // its signals for a moment, and a child could read that instead.
  std::string output;
  const LimitedCommandResult result =
      executeLimited("exec grep -E '^Sig(Blk|Ign):' /proc/self/status", output, milliseconds(20000));

  signal(SIGPIPE, previousPipe);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

  ASSERT_EQ(result.status, 0) << output;
  for (const char* field : {"SigBlk:", "SigIgn:"}) {
    const size_t at = output.find(field);
    ASSERT_NE(at, std::string::npos) << output;
    const unsigned long long mask = std::strtoull(output.c_str() + at + 7, nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGTERM - 1)), 0u) << field << output;
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << field << output;
  }
}

// With no descriptor left no pipe can be made: the call says so and returns
// -1 with nothing collected.
TEST(ExecuteLimitedFailures, NoDescriptorsLeft) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' own checks need descriptors (they probe memory through a
  // pipe) and report false errors without them.
  GTEST_SKIP() << "not meaningful under sanitizers";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto exhaustedRun = [] {
    struct rlimit limit = {64, 64};
    setrlimit(RLIMIT_NOFILE, &limit);
    // One descriptor left: enough for one end of a pipe, not for two.
    int last = -1;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) last = fd;
    close(last);
    std::string output = "stale";
    const LimitedCommandResult result = executeLimited("echo hi", output, milliseconds(1000));
    std::_Exit(result.status == -1 && output.empty() && !result.timedOut && !result.ended ? 0 : 1);
  };
  EXPECT_EXIT(exhaustedRun(), ::testing::ExitedWithCode(0), "\\[ERROR\\] Failed to execute echo hi\n");
}

}  // namespace

namespace {

// A stopper ends its command's whole group: with a grace, SIGTERM first;
// without, SIGKILL at once, even for a group that ignores SIGTERM. Each
// command writes the pid of a process it started into a file once it runs.
TEST(CommandStopper, EndsTheWholeGroupWithAndWithoutGrace) {
  struct Case {
    const char* what;
    const char* command;
    milliseconds grace;
    int endedBy;
  } cases[] = {
      {"terminate", "sleep 600 & echo $! > \"$PIDFILE.tmp\"; mv \"$PIDFILE.tmp\" \"$PIDFILE\"; wait",
       std::chrono::hours(1), SIGTERM},
      {"kill", "trap '' TERM; sleep 600 & echo $! > \"$PIDFILE.tmp\"; mv \"$PIDFILE.tmp\" \"$PIDFILE\"; wait",
       milliseconds(0), SIGKILL},
  };
  char dir[] = "/tmp/zarn-stopper-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string pidFile = std::string(dir) + "/pid";
  setenv("PIDFILE", pidFile.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(pidFile.c_str());
    ZARN::Util::CommandStopper stopper;
    ZARN::Util::BoundedOutput output(1024);
    LimitedCommandResult result;
    std::thread run([&] { result = executeLimited(c.command, output, std::chrono::hours(1), std::chrono::hours(1), &stopper); });
    pid_t child = 0;
    for (int i = 0; i < 60000 && child <= 1; ++i) {
      std::this_thread::sleep_for(milliseconds(1));
      std::ifstream in(pidFile);
      in >> child;
    }
    ASSERT_GT(child, 1);
    EXPECT_TRUE(stopper.stop(c.grace));
    run.join();
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.timedOut || result.ended);
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == c.endedBy) << result.status;
    EXPECT_FALSE(processRuns(child));
    // Over: a later stop finds nothing to end.
    EXPECT_FALSE(stopper.stop(milliseconds(0)));
  }
  unsetenv("PIDFILE");
  unlink(pidFile.c_str());
  rmdir(dir);
}

TEST(CommandStopper, StoppedBeforeTheStartEndsTheCommandAtOnceAndOutputIsBounded) {
  ZARN::Util::CommandStopper stopper;
  EXPECT_TRUE(stopper.stop(milliseconds(0)));
  ZARN::Util::BoundedOutput output(64);
  const LimitedCommandResult stopped =
      executeLimited("sleep 600", output, std::chrono::hours(1), std::chrono::hours(1), &stopper);
  EXPECT_TRUE(stopped.started && stopped.stopped);

  ZARN::Util::BoundedOutput big(1000);
  const LimitedCommandResult result =
      executeLimited("head -c 3000000 /dev/zero | tr '\\0' x; echo; echo last", big, std::chrono::hours(1),
                     std::chrono::hours(1));
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(big.total(), 3000006u);
  EXPECT_LE(big.text().size(), 1000u);
  EXPECT_EQ(big.text().substr(big.text().size() - 5), "last\n");
}

}  // namespace

// A descriptor handed to one command reaches it as descriptor 3, and only
// it: the same command without it finds nothing there.
TEST(ExecuteLimited, APassedDescriptorReachesThatCommandOnly) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const int passed = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
  close(fds[0]);
  ASSERT_EQ(write(fds[1], "the secret\n", 11), 11);
  close(fds[1]);
  ZARN::Util::BoundedOutput with(1024), without(1024);
  const std::string command = "cat <&3 2>/dev/null || echo 'no descriptor 3'";
  LimitedCommandResult r = executeLimited(command, without, std::chrono::seconds(30), milliseconds(100));
  EXPECT_EQ(without.text(), "no descriptor 3\n");
  r = executeLimited(command, with, std::chrono::seconds(30), milliseconds(100), nullptr, passed);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(with.text(), "the secret\n");
  EXPECT_TRUE(fcntl(passed, F_GETFD) & FD_CLOEXEC);  // still the caller's, still close-on-exec
  close(passed);
}
