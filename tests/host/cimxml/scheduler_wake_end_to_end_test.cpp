// zarn-scheduler-wake against zarn-cimd: it reads the stack's settings under
// the root, asks the host for the scheduler service as the user of its
// settings, and ends as soon as the host answers, or at its time-out when
// the host stays down.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "CimdProcess.h"
#include "FreePort.h"
#include "Command.h"
#include "HostRootLayout.h"
#include "support/TempDir.h"

#ifndef ZARN_SCHEDULER_WAKE
#error "ZARN_SCHEDULER_WAKE must name the built program"
#endif

using namespace cimd_test;

namespace {

const char kUser[] = "scheduler";
const char kPassword[] = "wake-it-up";

bool oneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

struct WakeRun {
  CommandResult result;
  double seconds = 0;
};

class SchedulerWakeEndToEnd : public ::testing::Test {
 protected:
  // A root whose host knows the user of the settings; the settings point at
  // `port`.
  void layOut(const std::string& name, int port, const std::string& password = kPassword) {
    root = std::string(std::getenv("ZARN_ROOT")) + "/" + name;
    layOutRoot(root);
    ASSERT_TRUE(addUser(root + "/users", kUser, kPassword));
    passwordFile = root + "/etc/zarn/cim-password";
    ASSERT_TRUE(zarn_test::writeFile(passwordFile, password + "\n"));
    ASSERT_EQ(chmod(passwordFile.c_str(), 0600), 0);
    writeStackSettings(root, {{"cim_url", "http://127.0.0.1:" + std::to_string(port)},
                              {"cim_user", kUser},
                              {"cim_password_file", passwordFile}});
  }

  void startHost(int port = 0) {
    std::vector<std::pair<std::string, std::string>> settings{{"password_file", root + "/users"}};
    if (port) settings.push_back({"port", std::to_string(port)});
    host.reset(new CimdProcess(root, settings));
    ASSERT_TRUE(host->running()) << host->log();
  }

  // The command under the root, with nothing of the test's environment but
  // the settings file to go by.
  WakeRun wake(const std::string& timeout) {
    WakeRun run;
    const auto start = std::chrono::steady_clock::now();
    run.result = runCommand({"/usr/bin/env", "-u", "ZARN_CIM_URL", "-u", "ZARN_CIM_USER", "-u",
                             "ZARN_CIM_PASSWORD_FILE", "ZARN_ROOT=" + root, ZARN_SCHEDULER_WAKE, "--timeout", timeout});
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
  }

  std::string root, passwordFile;
  std::unique_ptr<CimdProcess> host;
};

}  // namespace

TEST_F(SchedulerWakeEndToEnd, AHostThatIsUpAnswersAtOnce) {
  layOut("up", 0);
  startHost();
  writeStackSettings(root, {{"cim_url", "http://127.0.0.1:" + std::to_string(host->port())},
                            {"cim_user", kUser},
                            {"cim_password_file", passwordFile}});
  const WakeRun run = wake("600");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err << host->log();
  EXPECT_EQ(run.result.out, "The broker at http://127.0.0.1:" + std::to_string(host->port()) +
                                "/cimom answered: 1 ZARN_SchedulerService instance.\n");
  EXPECT_EQ(run.result.err, "");
  EXPECT_LT(run.seconds, 60.0);  // well short of its time-out
  EXPECT_NE(host->log().find(std::string(" ") + kUser + " EnumerateInstanceNames root/cimv2"), std::string::npos)
      << host->log();
}

// Settings it cannot use and credentials the host refuses end the run at
// once (well short of its time-out), with one line that says which.
TEST_F(SchedulerWakeEndToEnd, BadSettingsAndRefusedCredentialsFailAtOnce) {
  layOut("refused", 0, "not-the-password");
  startHost();
  const std::string url = "http://127.0.0.1:" + std::to_string(host->port());
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    mode_t passwordMode;
    int status;
    const char* line;
  } cases[] = {
      {{{"cim_url", url}, {"cim_user", kUser}, {"cim_password_file", passwordFile}}, 0600, 5,
       "zarn-scheduler-wake: HTTP_ERROR: 401"},
      {{{"cim_url", url}, {"cim_user", kUser}, {"cim_password_file", passwordFile}}, 0644, 3,
       "zarn-scheduler-wake: SETTINGS_ERROR: "},
      {{{"cim_url", url}, {"cim_timeout", "soon"}}, 0600, 3,
       "zarn-scheduler-wake: SETTINGS_ERROR: \"cim_timeout\" (or ZARN_CIM_TIMEOUT) must be a whole number"},
      {{{"cim_url", "ftp://127.0.0.1/"}}, 0600, 3,
       "zarn-scheduler-wake: SETTINGS_ERROR: the broker address must be an http or https URL"},
  };
  for (const Case& c : cases) {
    writeStackSettings(root, c.settings);
    ASSERT_EQ(chmod(passwordFile.c_str(), c.passwordMode), 0);
    const WakeRun run = wake("600");
    EXPECT_EQ(run.result.exitCode, c.status) << run.result.err;
    EXPECT_EQ(run.result.err.rfind(c.line, 0), 0u) << run.result.err;
    EXPECT_TRUE(oneLine(run.result.err)) << run.result.err;
    EXPECT_EQ(run.result.err.find("not-the-password"), std::string::npos);
    EXPECT_EQ(run.result.out, "");
    EXPECT_LT(run.seconds, 60.0) << run.result.err;
  }
}

// It ends at its own time-out, not at those of the settings (here ten
// minutes).
TEST_F(SchedulerWakeEndToEnd, AHostThatStaysDownEndsAtTheTimeOut) {
  layOut("down", freePort());
  const std::string url = "http://127.0.0.1:" + std::to_string(freePort());
  writeStackSettings(root, {{"cim_url", url},
                            {"cim_user", kUser},
                            {"cim_password_file", passwordFile},
                            {"cim_connect_timeout", "600"},
                            {"cim_timeout", "600"}});
  const WakeRun run = wake("2");
  EXPECT_EQ(run.result.exitCode, 4) << run.result.err;
  EXPECT_EQ(run.result.err.rfind("zarn-scheduler-wake: CONNECTION_ERROR: no answer within 2 s (", 0), 0u)
      << run.result.err;
  EXPECT_NE(run.result.err.find("Couldn't connect to server"), std::string::npos) << run.result.err;
  EXPECT_TRUE(oneLine(run.result.err)) << run.result.err;
  EXPECT_EQ(run.result.out, "");
  EXPECT_GE(run.seconds, 1.9);
  EXPECT_LT(run.seconds, 60.0);
}

TEST_F(SchedulerWakeEndToEnd, AHostThatComesUpDuringTheWait) {
  const int port = freePort();
  layOut("comes-up", port);
  WakeRun run;
  const auto start = std::chrono::steady_clock::now();
  std::thread waiting([&] { run = wake("120"); });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  startHost(port);
  waiting.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err << (host ? host->log() : std::string());
  EXPECT_EQ(run.result.out.rfind("The broker at http://127.0.0.1:" + std::to_string(port) + "/cimom answered: 1 ", 0),
            0u)
      << run.result.out;
  // It was still trying when the host came up (the pauses between attempts
  // stay short, SchedulerWakePause shows how short).
  EXPECT_GE(seconds, 1.0);
}
