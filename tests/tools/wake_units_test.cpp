// The wake command's systemd units as `cmake --install` lays them down: they
// name the root the tree was installed to, and systemd accepts them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/TempDir.h"

#if !defined(ZARN_CMAKE) || !defined(ZARN_TOOLS_INSTALL_SCRIPT) || !defined(ZARN_SYSTEMD_ANALYZE)
#error "ZARN_CMAKE, ZARN_TOOLS_INSTALL_SCRIPT and ZARN_SYSTEMD_ANALYZE must be defined"
#endif

namespace {

struct ShellRun {
  int status = -1;
  std::string output;  // standard output and error
};

ShellRun shell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

TEST(WakeUnits, NameTheInstalledRootAndPassSystemdsCheck) {
  zarn_test::TempDir prefix("zarn-wake-units");
  const ShellRun install = shell(quoted(ZARN_CMAKE) + " -DCMAKE_INSTALL_PREFIX=" + quoted(prefix.path()) + " -P " +
                            quoted(ZARN_TOOLS_INSTALL_SCRIPT));
  ASSERT_EQ(install.status, 0) << install.output;

  const std::string units = prefix.path() + "/share/zarn/systemd/";
  const std::string service = zarn_test::readFile(units + "zarn-scheduler-wake.service");
  const std::string timer = zarn_test::readFile(units + "zarn-scheduler-wake.timer");
  ASSERT_FALSE(service.empty()) << install.output;
  ASSERT_FALSE(timer.empty()) << install.output;
  const std::string program = prefix.path() + "/bin/zarn-scheduler-wake";
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
  EXPECT_NE(service.find("\nExecStart=" + program + " "), std::string::npos) << service;
  EXPECT_NE(service.find("\nEnvironment=ZARN_ROOT=" + prefix.path() + "\n"), std::string::npos) << service;
  EXPECT_EQ(service.find('@'), std::string::npos) << service;
  EXPECT_NE(timer.find("\nUnit=zarn-scheduler-wake.service\n"), std::string::npos) << timer;

  if (access(ZARN_SYSTEMD_ANALYZE, X_OK) != 0)
    GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd); the units were not verified";
  // It prints what it does not accept (an unknown setting, a program that is
  // missing) and may still exit with 0, so its output counts too.
  const ShellRun verify = shell("timeout 120 " + quoted(ZARN_SYSTEMD_ANALYZE) + " verify " +
                           quoted(units + "zarn-scheduler-wake.service") + " " +
                           quoted(units + "zarn-scheduler-wake.timer"));
  EXPECT_EQ(verify.status, 0) << verify.output;
  EXPECT_EQ(verify.output.find("zarn-scheduler-wake"), std::string::npos) << verify.output;
}
