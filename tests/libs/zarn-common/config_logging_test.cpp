// Loading the logging settings from the stack's common configuration file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"
#include "zarn/InstallRoot.h"
#include "zarn/Logging.h"

namespace {

using zarn_test::writeFile;

class LogSettings : public ::testing::Test {
 protected:
  // The variables, the settings file and the logger's level and file name all outlive a single
  // test, so each one is put back here. The result of unlink is ignored because the file is often
  // not there.
  void SetUp() override {
    unsetenv("ZARN_LOG_LEVEL");
    unsetenv("ZARN_LOG_FILE");
    unlink(settingsFile().c_str());
    ZARN::zarn_log_set_level(ZARN::ZARN_LOG_WARN);
    ZARN::zarn_log_set_filename("");
  }
  // The same reset runs afterwards, so that later tests in this process do not inherit a level, a
  // destination or a settings file.
  void TearDown() override { SetUp(); }

  static std::string settingsFile() { return ZARN::installPath("etc/zarn/zarn.xml"); }

  static void writeSettings(const std::string& properties) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(writeFile(settingsFile(),
                          "<ZARN-service><properties>" + properties + "</properties></ZARN-service>"));
  }

  // Returns what the load printed, so an empty string means that it had nothing to complain about.
  static std::string loadCapturingStderr() {
    testing::internal::CaptureStderr();
    ZARN::zarn_log_loadconfig();
    return testing::internal::GetCapturedStderr();
  }
};

// The level is spelled with a capital here and must still be recognised.
TEST_F(LogSettings, TheFileSetsLevelAndDestination) {
  writeSettings(
      "<property name=\"log_level\" value=\"Error\"/>"
      "<property name=\"log_file\" value=\"/var/log/zarn.log\"/>");
  EXPECT_EQ(loadCapturingStderr(), "");
  EXPECT_EQ(ZARN::g_zarn_log_level, ZARN::ZARN_LOG_ERROR);
  EXPECT_EQ(ZARN::g_zarn_log_file_name, "/var/log/zarn.log");
}

TEST_F(LogSettings, TheEnvironmentOverridesTheFile) {
  writeSettings(
      "<property name=\"log_level\" value=\"error\"/>"
      "<property name=\"log_file\" value=\"/var/log/zarn.log\"/>");
  setenv("ZARN_LOG_LEVEL", "debug", 1);
  setenv("ZARN_LOG_FILE", "stdout", 1);
  EXPECT_EQ(loadCapturingStderr(), "");
  EXPECT_EQ(ZARN::g_zarn_log_level, ZARN::ZARN_LOG_DEBUG);
  EXPECT_EQ(ZARN::g_zarn_log_file_name, "stdout");
}

TEST_F(LogSettings, AMissingFileIsReportedAndTheEnvironmentStillApplies) {
  setenv("ZARN_LOG_LEVEL", "info", 1);
  setenv("ZARN_LOG_FILE", "stderr", 1);
  EXPECT_EQ(loadCapturingStderr(),
            "Failed to load ZARN configuration file - " + settingsFile() + "\n");
  EXPECT_EQ(ZARN::g_zarn_log_level, ZARN::ZARN_LOG_INFO);
  EXPECT_EQ(ZARN::g_zarn_log_file_name, "stderr");
}

TEST_F(LogSettings, AFileWithoutALevelKeepsTheThresholdButSetsTheDestination) {
  // Both starting values differ from those of SetUp, so a threshold that was kept can be told from
  // one that was reset to WARN.
  ZARN::zarn_log_set_level(ZARN::ZARN_LOG_ERROR);
  ZARN::zarn_log_set_filename("stdout");
  writeSettings("<property name=\"log_file\" value=\"stderr\"/>");
  // The absent level is reported as an empty value, hence nothing after the dash.
  EXPECT_EQ(loadCapturingStderr(), "Invalid log level - \n");
  EXPECT_EQ(ZARN::g_zarn_log_level, ZARN::ZARN_LOG_ERROR);
  EXPECT_EQ(ZARN::g_zarn_log_file_name, "stderr");

  // No log_file at all: back to the default streams.
  writeSettings("<property name=\"log_level\" value=\"w\"/>");
  // The single letter w is enough to select WARN, and the stderr set by the previous load is
  // cleared.
  EXPECT_EQ(loadCapturingStderr(), "");
  EXPECT_EQ(ZARN::g_zarn_log_level, ZARN::ZARN_LOG_WARN);
  EXPECT_EQ(ZARN::g_zarn_log_file_name, "");
}

}  // namespace
