#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cimclient/BrokerSettings.h"
#include "support/TempDir.h"
#include "zarn/InstallRoot.h"

using namespace ZARN::CimClient;

namespace {

EnvironmentLookup fromMap(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> const char* {
    auto found = variables.find(name);
    return found != variables.end() ? found->second.c_str() : nullptr;
  };
}

}  // namespace

TEST(BrokerSettings, DefaultsWhenNothingIsSet) {
  BrokerSettings settings;
  std::string error;
  ASSERT_TRUE(resolveBrokerSettings({}, fromMap({}), settings, error)) << error;
  EXPECT_EQ(settings.url, "http://localhost:5988");
  EXPECT_EQ(settings.user, "");
  EXPECT_EQ(settings.passwordFile, "");
  EXPECT_EQ(settings.caFile, "");
  EXPECT_EQ(settings.connectTimeoutSeconds, 10);
  EXPECT_EQ(settings.timeoutSeconds, 300);
}

TEST(BrokerSettings, TheEnvironmentOverridesTheFileEvenWhenEmpty) {
  const std::map<std::string, std::string> file = {
      {"cim_url", "https://broker:5989"}, {"cim_user", "admin"},
      {"cim_password_file", "/etc/pw"},   {"cim_ca_file", "/etc/ca.pem"},
      {"cim_connect_timeout", "3"},       {"cim_timeout", "30"},
  };
  BrokerSettings settings;
  std::string error;
  ASSERT_TRUE(resolveBrokerSettings(file, fromMap({}), settings, error)) << error;
  EXPECT_EQ(settings.url, "https://broker:5989");
  EXPECT_EQ(settings.user, "admin");
  EXPECT_EQ(settings.passwordFile, "/etc/pw");
  EXPECT_EQ(settings.caFile, "/etc/ca.pem");
  EXPECT_EQ(settings.connectTimeoutSeconds, 3);
  EXPECT_EQ(settings.timeoutSeconds, 30);

  ASSERT_TRUE(resolveBrokerSettings(file,
                                    fromMap({{"ZARN_CIM_URL", "http://other:1"},
                                             {"ZARN_CIM_USER", ""},
                                             {"ZARN_CIM_PASSWORD_FILE", "/run/pw"},
                                             {"ZARN_CIM_CA_FILE", ""},
                                             {"ZARN_CIM_CONNECT_TIMEOUT", ""},
                                             {"ZARN_CIM_TIMEOUT", "5"}}),
                                    settings, error))
      << error;
  EXPECT_EQ(settings.url, "http://other:1");
  EXPECT_EQ(settings.user, "");
  EXPECT_EQ(settings.passwordFile, "/run/pw");
  EXPECT_EQ(settings.caFile, "");
  EXPECT_EQ(settings.connectTimeoutSeconds, 10);
  EXPECT_EQ(settings.timeoutSeconds, 5);
}

TEST(BrokerSettings, RefusesTimeOutsThatAreNotWholeSeconds) {
  for (const char* bad : {"0", "-1", "1.5", "10s", " 5", "86401", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    BrokerSettings settings;
    std::string error;
    EXPECT_FALSE(resolveBrokerSettings({{"cim_timeout", bad}}, fromMap({}), settings, error));
    EXPECT_NE(error.find("\"cim_timeout\" (or ZARN_CIM_TIMEOUT)"), std::string::npos) << error;
    EXPECT_FALSE(resolveBrokerSettings({}, fromMap({{"ZARN_CIM_CONNECT_TIMEOUT", bad}}), settings,
                                       error));
    EXPECT_NE(error.find("cim_connect_timeout"), std::string::npos) << error;
  }
  BrokerSettings settings;
  std::string error;
  EXPECT_TRUE(resolveBrokerSettings({{"cim_timeout", "86400"}}, fromMap({}), settings, error));
  EXPECT_EQ(settings.timeoutSeconds, 86400);
}

TEST(BrokerSettings, CertificateCheckingIsOnUnlessTurnedOff) {
  BrokerSettings settings;
  std::string error;
  ASSERT_TRUE(resolveBrokerSettings({{"cim_tls_verify", "false"}}, fromMap({}), settings, error)) << error;
  EXPECT_FALSE(settings.tlsVerify);
  ASSERT_TRUE(resolveBrokerSettings({{"cim_tls_verify", "false"}}, fromMap({{"ZARN_CIM_TLS_VERIFY", ""}}), settings,
                                    error))
      << error;
  EXPECT_TRUE(settings.tlsVerify);
  EXPECT_FALSE(resolveBrokerSettings({{"cim_tls_verify", "no"}}, fromMap({}), settings, error));
  EXPECT_EQ(error, "\"cim_tls_verify\" (or ZARN_CIM_TLS_VERIFY) must be true or false, not \"no\"");
}

// The file of the test's own installation root, next to the logging settings.
TEST(BrokerSettings, ReadsTheStacksSettingsFile) {
  const std::string path = ZARN::installPath("etc/zarn/zarn.xml");
  EXPECT_EQ(brokerSettingsPath(), path);
  BrokerSettings settings;
  std::string error;

  ASSERT_TRUE(loadBrokerSettings(settings, error)) << "a missing file gives the defaults: " << error;
  EXPECT_EQ(settings.url, "http://localhost:5988");

  ASSERT_TRUE(zarn_test::writeFile(
      path,
      "<ZARN-service><properties>\n"
      "  <property name=\"log_level\" value=\"info\"/>\n"
      "  <property name=\"cim_url\" value=\"http://127.0.0.1:15988\"/>\n"
      "  <property name=\"cim_user\" value=\"operator\"/>\n"
      "  <property name=\"cim_timeout\" value=\"42\"/>\n"
      "</properties></ZARN-service>\n"));
  setenv("ZARN_CIM_USER", "other", 1);
  bool loaded = loadBrokerSettings(settings, error);
  unsetenv("ZARN_CIM_USER");
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(settings.url, "http://127.0.0.1:15988");
  EXPECT_EQ(settings.user, "other");
  EXPECT_EQ(settings.timeoutSeconds, 42);

  ASSERT_TRUE(zarn_test::writeFile(path, "<ZARN-service><properties>"));
  EXPECT_FALSE(loadBrokerSettings(settings, error));
  EXPECT_NE(error.find("cannot load the settings file " + path), std::string::npos) << error;
  std::remove(path.c_str());
}
