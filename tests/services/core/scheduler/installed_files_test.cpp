// What `cmake --install` lays down for the core service: enough for the
// service to initialise and keep the job store, without ever replacing the
// store or an operator's logging settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <zarn/Service.h>

#include "support/TempDir.h"

namespace {

// The single quotes keep blanks in the paths from splitting the command, but a path must not
// itself hold a single quote. Only standard output is discarded, so error messages from cmake
// still reach the test log.
bool install(const std::string& prefix) {
  const std::string command = std::string("'") + ZARN_CMAKE + "' -DCMAKE_INSTALL_PREFIX='" + prefix + "' -P '" +
                              ZARN_CORE_INSTALL_SCRIPT + "' >/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST(InstalledFiles, CoreServiceInitialisesAndReinstallKeepsWhatIsKept) {
  if (access(ZARN_CORE_INSTALL_SCRIPT, F_OK) != 0) GTEST_SKIP() << "services/core/etc is not part of the build";
  zarn_test::TempDir prefix("zarn-install");
  ASSERT_TRUE(install(prefix.path()));
  const std::string core = prefix.path() + "/var/lib/zarn/core";
  EXPECT_EQ(0, access((core + "/service.xml").c_str(), F_OK));
  EXPECT_EQ(0, access((core + "/provider/provider.xml").c_str(), F_OK));
  // The runtime file holds what the service saves, so a fresh installation must not bring one.
  EXPECT_NE(0, access((core + "/provider/provider-runtime.xml").c_str(), F_OK));
  EXPECT_EQ(0, access((prefix.path() + "/var/log/zarn").c_str(), F_OK));
  const std::string settings = zarn_test::readFile(prefix.path() + "/etc/zarn/zarn.xml");
  EXPECT_NE(std::string::npos, settings.find("name=\"log_level\""));
  EXPECT_NE(std::string::npos, settings.find("value=\"" + prefix.path() + "/var/log/zarn/zarn.log\""));

  {
    // The inner scope destroys the service before its saved file is read and before the second
    // installation runs.
    ZARN::Service service("core", core, true);
    ASSERT_TRUE(service.isInitialized());
    EXPECT_TRUE(service.setProperty("jobList", "{\"jobList\":[]}"));
    EXPECT_TRUE(service.setProperty("uniqueId", "4"));
  }
  const std::string runtime = zarn_test::readFile(core + "/provider/provider-runtime.xml");
  // Without this check, a file that was never written could compare equal to itself after the
  // reinstall and prove nothing.
  ASSERT_NE(std::string::npos, runtime.find("uniqueId"));

  // The added comment makes the settings differ from what an installation writes, so overwriting
  // them would show in the last comparison.
  zarn_test::writeFile(prefix.path() + "/etc/zarn/zarn.xml", settings + "<!-- edited -->\n");
  ASSERT_TRUE(install(prefix.path()));
  EXPECT_EQ(runtime, zarn_test::readFile(core + "/provider/provider-runtime.xml"));
  EXPECT_EQ(settings + "<!-- edited -->\n", zarn_test::readFile(prefix.path() + "/etc/zarn/zarn.xml"));
}

}  // namespace
