/*
 * Checks the ways of running commands by starting real shells and programs and looking at what
 * they leave behind: a status, captured output or files in a temporary directory. The forms that
 * take a command line return the raw wait status, in which exit code 3 reads as 768, while the
 * argv form returns the exit code itself. The environment form runs a temporary script, so its
 * tests have the command copy or name that script through $0. The last test uses up all
 * descriptors in a child process to reach the failure paths.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/TempDir.h"
#include "zarn/Exec.h"
#include "zarn/Logging.h"

namespace {

using ZARN::Util::execute;
using ZARN::Util::execute_no_wait;
using ZARN::Util::shellQuote;
using ZARN::Util::system_env;

// Any failure of stat counts as absent, including a link whose target is gone.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(Execute, CollectsStandardOutputAndReturnsTheWaitStatus) {
  std::string output = "stale";
  // The exit code sits in the high byte of the wait status: 3 * 256 = 768. The stale text is
  // replaced, not added to.
  EXPECT_EQ(execute("echo hi; exit 3", output), 768);
  EXPECT_EQ(output, "hi\n");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(execute("echo to-stderr >&2", output), 0);
  // Standard error is not collected; it passes through to the caller's own stream.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to-stderr\n");
  EXPECT_EQ(output, "");

  // A missing program: the shell started and reports 127.
  EXPECT_EQ(execute("/nonexistent/zarn-no-such-program 2>/dev/null", output), 127 * 256);
  EXPECT_EQ(output, "");

  // Killed by a signal: the raw status is the signal number.
  EXPECT_EQ(execute("kill -TERM $$", output), 15);
}

TEST(Execute, KeepsLongLinesAndAllBytesWhole) {
  zarn_test::TempDir dir;
  std::string text;
  // The lines are 300, 1297, 2294, 3291 and 4288 characters long, so the longer ones exceed
  // buffers of 1024 and 4096 bytes.
  for (int line = 0; line < 5; ++line) text += std::string(300 + line * 997, char('a' + line)) + "\n";
  // The explicit length of 8 keeps the NUL and what follows it; without it the string would end
  // after "with". The text also ends without a newline, which must not be added.
  text += std::string("with\0nul", 8) + "\nno final newline";
  ASSERT_TRUE(zarn_test::writeFile(dir.file("data"), text));

  std::string output;
  EXPECT_EQ(execute("cat " + shellQuote(dir.file("data")), output), 0);
  EXPECT_EQ(output, text);
}

TEST(ExecuteNoWait, WaitsForTheShellButIgnoresItsStatusAndOutput) {
  zarn_test::TempDir dir;
  const std::string marker = dir.file("marker");
  EXPECT_EQ(execute_no_wait("exit 5"), 0);
  // The marker appears only after the sleep, so finding it right after the call proves that the
  // call waited.
  EXPECT_EQ(execute_no_wait("sleep 0.1; echo done > " + shellQuote(marker)), 0);
  EXPECT_TRUE(exists(marker));
  // Output is discarded: a writer into the closed pipe does not hold us up.
  EXPECT_EQ(execute_no_wait("yes"), 0);
}

TEST(ExecuteArgv, ReturnsTheExitCode) {
  const char* const exit7[] = {"/bin/sh", "-c", "exit 7", nullptr};
  // Here the code arrives decoded as 7, where the command-line form would give 7 * 256.
  EXPECT_EQ(execute(exit7), 7);
  const char* const ok[] = {"/bin/true", nullptr};
  EXPECT_EQ(execute(ok), 0);
  // Arguments reach the program as they are, no shell in between.
  zarn_test::TempDir dir;
  // A shell would split this name at the blank and the semicolon and try to run x.
  const std::string target = dir.file("a b; $(x)");
  const char* const touch[] = {"/usr/bin/touch", target.c_str(), nullptr};
  EXPECT_EQ(execute(touch), 0);
  EXPECT_TRUE(exists(target));
}

TEST(ExecuteArgv, SignalGivesOneHundredTwentyEightPlusItsNumber) {
  const char* const term[] = {"/bin/sh", "-c", "kill -TERM $$", nullptr};
  // The sum keeps death by a signal apart from small exit codes: 128 + 15 = 143 here, and 137 for
  // the kill below.
  EXPECT_EQ(execute(term), 128 + 15);
  const char* const kill9[] = {"/bin/sh", "-c", "kill -KILL $$", nullptr};
  EXPECT_EQ(execute(kill9), 128 + 9);
}

TEST(ExecuteArgv, ProgramThatCannotRunEndsTheChildWith127Only) {
  zarn_test::TempDir dir;
  const std::string plain = dir.file("not-executable");
  // The script would print ran into the captured output if it were run after all.
  ASSERT_TRUE(zarn_test::writeFile(plain, "#!/bin/sh\necho ran\n"));
  const char* const notExecutable[] = {plain.c_str(), nullptr};
  const std::string missing = dir.file("missing");
  const char* const notThere[] = {missing.c_str(), nullptr};

  // Unflushed output of the parent: a child that went on (or flushed the
  // parent's buffers on its way out) would write it a second time.
  ::testing::internal::CaptureStdout();
  // No newline and no flush, so the text is still in the stdio buffer when the children are
  // created.
  std::printf("once");
  EXPECT_EQ(execute(notExecutable), 127);
  EXPECT_EQ(execute(notThere), 127);
  std::fflush(stdout);
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's own _exit flushes the child's stdio buffers.
  ::testing::internal::GetCapturedStdout();
#else
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "once");
#endif

  EXPECT_EQ(execute(static_cast<const char* const*>(nullptr)), -1);
  const char* const empty[] = {nullptr};
  // With no program named there is nothing to start. The result is -1 and not 127, which stands
  // for a child that could not run its program.
  EXPECT_EQ(execute(empty), -1);
}

TEST(ShellQuote, SingleQuotesEveryValue) {
  EXPECT_EQ(shellQuote(""), "''");
  EXPECT_EQ(shellQuote("a b"), "'a b'");
  // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
  // quote is added and the quoting is opened again.
  EXPECT_EQ(shellQuote("it's"), "'it'\\''s'");
  EXPECT_EQ(shellQuote("$x;`y`"), "'$x;`y`'");
}

class SystemEnv : public ::testing::Test {
 protected:
  zarn_test::TempDir dir;
  // A command that copies its own script next to the test's files.
  std::string copyScript() { return "cat \"$0\" > " + shellQuote(dir.file("script")); }
};

TEST_F(SystemEnv, ScriptIsExportsThenDirectoryThenCommand) {
  const std::string command = copyScript();
  EXPECT_EQ(system_env(command, "", {}), 0);
  // With no directory and no variables, the script holds the command alone, without a cd line.
  EXPECT_EQ(zarn_test::readFile(dir.file("script")), command + "\n");

  // B is given first but A is exported first, because the map is sorted by name. The double dash
  // keeps a directory name that starts with a dash from being read as an option.
  EXPECT_EQ(system_env(command, dir.path(), {{"B", "x y"}, {"A", "1"}}), 0);
  EXPECT_EQ(zarn_test::readFile(dir.file("script")),
            "export A='1'\nexport B='x y'\ncd -- " + shellQuote(dir.path()) + " || exit 1\n" +
                command + "\n");
}

TEST_F(SystemEnv, ValuesArriveUnchangedAndNothingOfThemRuns) {
  const char* values[] = {"x y",           "it's",          "\"double\"",   "$HOME",
                          "a;touch pwned1", "`touch pwned2`", "$(touch pwned3)", "'; touch pwned4; '",
                          "",              "line\nbreak",    "back\\slash"};
  for (const char* value : values) {
    // Otherwise the file from the previous value could be mistaken for this one's result.
    std::remove(dir.file("out").c_str());
    // printf with %s adds no newline and leaves backslashes in its argument alone, so the file can
    // be compared byte for byte.
    EXPECT_EQ(system_env("printf '%s' \"$VALUE\" > out", dir.path(), {{"VALUE", value}}), 0) << value;
    EXPECT_EQ(zarn_test::readFile(dir.file("out")), value);
  }
  // The command runs in this directory, so a touch hidden in a value would have left its file
  // here.
  for (const char* name : {"pwned1", "pwned2", "pwned3", "pwned4"}) {
    EXPECT_FALSE(exists(dir.file(name))) << name;
  }
}

TEST_F(SystemEnv, RunsInTheDirectoryAndNowhereElse) {
  // The quote and the blanks show that the directory is quoted in the cd line too.
  const std::string odd = dir.file("it's a dir");
  ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
  EXPECT_EQ(system_env("pwd > here", odd, {}), 0);
  EXPECT_EQ(zarn_test::readFile(odd + "/here"), odd + "\n");

  const std::string marker = dir.file("ran");
  ::testing::internal::CaptureStderr();  // the shell's complaint about cd
  // The marker has a full path, so it would be found whichever directory the command had run in.
  int status = system_env("touch " + shellQuote(marker), dir.file("missing"), {});
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_FALSE(exists(marker));
}

TEST_F(SystemEnv, ExitStatusAndTheScriptIsRemoved) {
  EXPECT_EQ(system_env("echo \"$0\" > " + shellQuote(dir.file("path")) + "; exit 2", "", {}), 512);
  std::string path = zarn_test::readFile(dir.file("path"));
  ASSERT_EQ(path.compare(0, 9, "/tmp/ZARN"), 0) << path;
  // Drops the newline that echo added; with it the path would never match a file.
  path.pop_back();
  // Nine characters of fixed prefix and six that vary from script to script.
  EXPECT_EQ(path.size(), 15u);
  EXPECT_FALSE(exists(path));
}

TEST_F(SystemEnv, NamesThatAreNoShellNamesAreSkippedWithoutTheirValues) {
  // The first six names each break a rule for shell names: a dollar sign, a semicolon, a blank, an
  // equals sign, a leading digit and no characters at all. Only the last one may be exported.
  std::map<std::string, std::string> environment = {
      {"ZARN_SERVICE_CONFIG_$SERVICE_DATA_PATH", "secret-1"},
      {"A;touch pwned", "secret-2"},
      {"HAS BLANK", "secret-3"},
      {"K=V", "secret-4"},
      {"9LIVES", "secret-5"},
      {"", "secret-6"},
      {"_Ok_9", "fine"}};
  // With no log file name set, the warnings go to standard error, where the capture can see them.
  ZARN::g_zarn_log_file_name.clear();
  ::testing::internal::CaptureStderr();
  int status = system_env("printf '%s' \"$_Ok_9\" > out", dir.path(), environment);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(zarn_test::readFile(dir.file("out")), "fine");
  EXPECT_FALSE(exists(dir.file("pwned")));
  EXPECT_NE(err.find("[WARN] "), std::string::npos);
  for (const auto& entry : environment) {
    if (entry.second == "fine") continue;
    // The line must end right after the name, which leaves no room for the value.
    EXPECT_NE(err.find(": " + entry.first + "\n"), std::string::npos) << entry.first;
  }
  EXPECT_EQ(err.find("secret"), std::string::npos) << err;
  EXPECT_EQ(err.find("fine"), std::string::npos);
}

TEST_F(SystemEnv, CommandSeesTheCallersEnvironmentToo) {
  // Set in the test process itself, so it has to be removed again at the end.
  setenv("ZARN_EXEC_TEST_INHERITED", "yes", 1);
  EXPECT_EQ(system_env("printf '%s' \"$ZARN_EXEC_TEST_INHERITED$OWN\" > out", dir.path(),
                       {{"OWN", "+own"}}),
            0);
  EXPECT_EQ(zarn_test::readFile(dir.file("out")), "yes+own");
  unsetenv("ZARN_EXEC_TEST_INHERITED");
}

// With no descriptor left, no pipe and no script file can be made: each
// function says so and returns -1, and no script is left behind.
TEST(ExecFailures, NoDescriptorsLeft) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' own checks need descriptors (they probe memory through a
  // pipe) and report false errors without them.
  GTEST_SKIP() << "not meaningful under sanitizers";
#endif
  // In this style the child starts the test program anew, so the lowered limit and the used-up
  // descriptors stay out of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto exhaustedRun = [] {
    // A low limit lets the loop below run out of descriptors after a few dozen opens.
    struct rlimit limit = {64, 64};
    setrlimit(RLIMIT_NOFILE, &limit);
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    std::string output = "stale";
    const int collected = execute("echo hi", output);
    const int discarded = execute_no_wait("echo there");
    const int scripted = system_env("true", "", {{"A", "1"}});
    // The child reports through its exit code: 0 only if all three calls returned -1 and the stale
    // output was cleared.
    std::_Exit(collected == -1 && output.empty() && discarded == -1 && scripted == -1 ? 0 : 1);
  };
  EXPECT_EXIT(exhaustedRun(), ::testing::ExitedWithCode(0),
              "\\[ERROR\\] Failed to execute echo hi\n.*\\[ERROR\\] Failed to execute echo there\n"
              ".*\\[ERROR\\] Failed to create temp file\n");
}

}  // namespace
