// The service of the process itself, as the module builds "core".
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"
#include "zarn/InstallRoot.h"
#include "zarn/Logging.h"
#include "zarn/ServiceProvider.h"

namespace {

using zarn_test::readFile;
using zarn_test::TempDir;
using zarn_test::writeFile;

class ServiceProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZARN_LOG_LEVEL");
    unsetenv("ZARN_LOG_FILE");
    // The file lies in the shared install root and not in a temporary directory, so one test's
    // settings would otherwise be read by the next.
    unlink(ZARN::installPath("etc/zarn/zarn.xml").c_str());
    ZARN::zarn_log_set_level(ZARN::ZARN_LOG_WARN);
    ZARN::zarn_log_set_filename("");
    ZARN::zarn_log_set_default_module("");
  }
  // Cleaning up means returning to the same starting state, so the same steps serve both ends.
  void TearDown() override { SetUp(); }
};

TEST_F(ServiceProviderTest, ConfiguresLoggingAndInitialisesTheDefaultDirectory) {
  TempDir logs;
  const std::string core = ZARN::installPath("var/lib/zarn") + "/core";
  ASSERT_TRUE(writeFile(core + "/service.xml", "<ZARN-service/>"));
  ASSERT_TRUE(writeFile(core + "/provider/provider.xml",
                        "<ZARN-service><properties>"
                        "<property name=\"uniqueId\" value=\"0\"/>"
                        "</properties></ZARN-service>"));
  // Points the log at a temporary file and lowers the threshold to debug; both must take effect
  // through the constructor alone.
  ASSERT_TRUE(writeFile(ZARN::installPath("etc/zarn/zarn.xml"),
                        "<ZARN-service><properties>"
                        "<property name=\"log_level\" value=\"debug\"/>"
                        "<property name=\"log_file\" value=\"" + logs.file("zarn.log") + "\"/>"
                        "</properties></ZARN-service>"));

  ZARN::ServiceProvider provider("core");
  EXPECT_EQ(ZARN::g_zarn_log_module, "core");
  EXPECT_EQ(ZARN::g_zarn_log_level, ZARN::ZARN_LOG_DEBUG);
  // This DEBUG line is in the configured file, so the settings were applied before the provider
  // announced its initialisation.
  EXPECT_NE(readFile(logs.file("zarn.log")).find("[DEBUG] Initialize ServiceProvider. service=core"),
            std::string::npos);

  EXPECT_EQ(provider.getPath(), core);
  ASSERT_TRUE(provider.isInitialized());
  EXPECT_TRUE(provider.setProperty("uniqueId", 3ul));
  // The shipped value is 0, so a 3 in the runtime file shows that the write was saved there.
  EXPECT_NE(readFile(core + "/provider/provider-runtime.xml").find("value=\"3\""),
            std::string::npos);
}

TEST_F(ServiceProviderTest, StaysUsableWhenItsServiceCannotInitialise) {
  // Covers construction as well as the query, since both are expected to write messages.
  testing::internal::CaptureStderr();
  ZARN::ServiceProvider provider("absent");
  std::string value;
  // Starts as true so that the false checked below must have been set by the call.
  bool found = true;
  bool asked = provider.getProperty("jobList", value, found);
  const std::string text = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(asked);
  EXPECT_FALSE(found);
  // zarn.xml was removed in SetUp, so the missing file is reported, yet construction carries on.
  EXPECT_NE(text.find("Failed to load ZARN configuration file - " +
                      ZARN::installPath("etc/zarn/zarn.xml")),
            std::string::npos);
  EXPECT_NE(text.find("[ERROR] Failed to initialize service configuration. service=absent"),
            std::string::npos)
      << text;
  // Comes from asking for a property: the call warns and returns false instead of failing harder.
  EXPECT_NE(text.find("[WARN] Service is not initialized. name=absent"), std::string::npos);
}

}  // namespace
