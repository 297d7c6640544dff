// The host's settings: defaults below the root, the settings file, and the
// values refused with the setting named.
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "zarn/cimxml/settings/CimdSettings.h"
#include "zarn/cimxml/settings/StackSettings.h"

using namespace ZARN::CimXml;

// Works on plain settings structs, without starting a host: the Settings tests begin from
// defaultSettings("/r"), change the struct through loadSettingsFile or applySetting, and compare
// fields or the exact error text. Both ways of changing it report failure by returning false and
// filling the error string. StackSetting works differently: it is bound to a file, a property name
// and a fallback, and is asked again after each rewrite of the file. Tests share no state, and the
// files they write lie in a TempDir of their own.
TEST(Settings, DefaultsLieBelowTheRoot) {
  const CimdSettings s = defaultSettings("/r");
  EXPECT_EQ(s.address, "127.0.0.1");
  EXPECT_EQ(s.port, 5988);
  EXPECT_EQ(s.authentication, AuthMode::PasswordFile);
  EXPECT_EQ(s.passwordFile, "/r/etc/zarn/zarn-cimd.passwd");
  // Compares the first three characters only, so the file may move or be renamed as long as it
  // stays below the root.
  EXPECT_EQ(s.registrationFile.compare(0, 3, "/r/"), 0);
  EXPECT_EQ(s.moduleDirectory.substr(s.moduleDirectory.size() - 5), "/cmpi");
  // An ASSERT, because front() on an empty vector in the next line would be undefined. That line
  // pins the order too: the qualifier declarations come first in the list.
  ASSERT_EQ(s.classFiles.size(), 4u);
  EXPECT_NE(s.classFiles.front().find("-qualifiers.mof"), std::string::npos);
  EXPECT_EQ(s.authCacheSeconds, 60);
  EXPECT_EQ(s.headerTimeout, 10);
  EXPECT_EQ(s.maxConnections, 1024);
  EXPECT_EQ(s.maxConnectionsPerAddress, 64);
  EXPECT_EQ(s.httpsPort, 5989);
  EXPECT_TRUE(s.tlsCertificate.empty());
  EXPECT_FALSE(s.allowPlainHttpCredentials);
  EXPECT_TRUE(s.acceptSessionTokens);
}

// One struct goes through all the layers, so the last writer wins: port is 5988 by default, 15988
// after the file and 0 after applySetting.
TEST(Settings, FileThenCommandLine) {
  zarn_test::TempDir dir;
  const std::string file = dir.file("zarn-cimd.xml");
  ASSERT_TRUE(zarn_test::writeFile(file,
                                   "<zarn-cimd><properties>"
                                   "<property name=\"port\" value=\"15988\"/>"
                                   "<property name=\"authentication\" value=\"pam\"/>"
                                   "<property name=\"password_file\" value=\"/abs/users\"/>"
                                   "<property name=\"class_files\" value=\"a.mof, b.mof\"/>"
                                   "</properties></zarn-cimd>"));
  CimdSettings s = defaultSettings("/r");
  std::string error;
  ASSERT_TRUE(loadSettingsFile(file, &s, &error)) << error;
  EXPECT_EQ(s.port, 15988);
  EXPECT_EQ(s.authentication, AuthMode::Pam);
  EXPECT_EQ(s.passwordFile, "/abs/users");
  // The list is split at the comma, the blank after it is dropped, and each relative name is put
  // below the root. The absolute /abs/users above stays as written.
  EXPECT_EQ(s.classFiles, (std::vector<std::string>{"/r/a.mof", "/r/b.mof"}));
  ASSERT_TRUE(applySetting(&s, "port", "0", &error)) << error;
  EXPECT_EQ(s.port, 0);
  ASSERT_TRUE(applySetting(&s, "accept_session_tokens", "false", &error)) << error;
  EXPECT_FALSE(s.acceptSessionTokens);
  ASSERT_TRUE(applySetting(&s, "indication_ca_file", "etc/zarn/listeners-ca.pem", &error)) << error;
  EXPECT_EQ(s.indicationCaFile, "/r/etc/zarn/listeners-ca.pem");
  // Neither the file nor an earlier applySetting touched this limit, so the default must have
  // survived both; the 5 below can then come only from its own call.
  EXPECT_EQ(s.indicationQueueLimit, 1000u);
  ASSERT_TRUE(applySetting(&s, "indication_queue_limit", "5", &error)) << error;
  EXPECT_EQ(s.indicationQueueLimit, 5u);
  EXPECT_EQ(s.subscriptionDirectory, "/r/var/lib/zarn/cimd/subscriptions");
}

// Messages are compared whole, so a changed bound or wording must be changed here as well. Several
// rows sit just outside a limit: 65536 against 65535, 3601 against 3600, 0 against a minimum of 1.
// The row "80x" shows that leading digits do not rescue a value with other text behind them.
TEST(Settings, Refusals) {
  const struct {
    const char* name;
    const char* value;
    const char* error;
  } cases[] = {
      {"port", "65536", "setting port: '65536' is not a whole number from 0 to 65535"},
      {"port", "80x", "setting port: '80x' is not a whole number from 0 to 65535"},
      {"threads", "0", "setting threads: '0' is not a whole number from 1 to 256"},
      {"max_request_size", "10", "setting max_request_size: '10' is not a whole number from 1024 to 1073741824"},
      {"authentication", "basic", "setting authentication: 'basic' is not password_file, pam or none"},
      {"log_level", "loud", "setting log_level: 'loud' is not off, error, warn, info or debug"},
      {"pam_service", "../x", "setting pam_service: '../x' is not a service name"},
      {"realm", "a\"b", "setting realm may not hold quotes or backslashes"},
      {"auth_cache_seconds", "3601", "setting auth_cache_seconds: '3601' is not a whole number from 0 to 3600"},
      {"header_timeout", "0", "setting header_timeout: '0' is not a whole number from 1 to 3600"},
      {"max_connections", "0", "setting max_connections: '0' is not a whole number from 1 to 1000000"},
      {"https_port", "-1", "setting https_port: '-1' is not a whole number from 0 to 65535"},
      {"allow_plain_http_credentials", "yes", "setting allow_plain_http_credentials: 'yes' is not true or false"},
      {"accept_session_tokens", "no", "setting accept_session_tokens: 'no' is not true or false"},
      {"indication_queue_limit", "0", "setting indication_queue_limit: '0' is not a whole number from 1 to 1000000"},
      {"colour", "blue", "unknown setting 'colour'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings and a fresh error for each row, so no message can be left over from the row
    // before.
    CimdSettings s = defaultSettings("/r");
    std::string error;
    EXPECT_FALSE(applySetting(&s, c.name, c.value, &error));
    EXPECT_EQ(error, c.error);
  }
  zarn_test::TempDir dir;
  CimdSettings s = defaultSettings("/r");
  std::string error;
  ASSERT_TRUE(zarn_test::writeFile(dir.file("bad.xml"), "<zarn-cimd><properties><property name=\"port\"/>"));
  EXPECT_FALSE(loadSettingsFile(dir.file("bad.xml"), &s, &error));
  // The file is well formed but its property name is misspelt. It must be refused with that name
  // in the error rather than skipped, or a typing mistake would silently leave the default in
  // force.
  ASSERT_TRUE(zarn_test::writeFile(dir.file("typo.xml"),
                                   "<x><properties><property name=\"prot\" value=\"1\"/></properties></x>"));
  EXPECT_FALSE(loadSettingsFile(dir.file("typo.xml"), &s, &error));
  EXPECT_NE(error.find("unknown setting 'prot'"), std::string::npos) << error;
}

// The module's settings as the host reads them: again once the file
// changes, the fallback while it or the property is missing.
TEST(StackSettings, FollowTheFile) {
  zarn_test::TempDir dir;
  const std::string file = dir.file("zarn.xml");
  // The file does not exist yet: construction must work without it, and value() then gives the
  // fallback.
  const StackSetting admins(file, "job_admins", "root");
  EXPECT_EQ(admins.value(), "root");
  ASSERT_TRUE(zarn_test::writeFile(
      file, "<ZARN-service><properties><property name=\"job_admins\" value=\"keeper @wheel\"/></properties></ZARN-service>"));
  // The same object must see the new content. The writes in this test follow each other without a
  // pause, so a change has to be noticed even when the file's time stamps lie close together.
  EXPECT_EQ(admins.value(), "keeper @wheel");
  ASSERT_TRUE(zarn_test::writeFile(
      file, "<ZARN-service><properties><property name=\"log_level\" value=\"warn\"/></properties></ZARN-service>"));
  // The property is gone from a file that still parses, so the answer returns to the fallback
  // instead of keeping the last value read.
  EXPECT_EQ(admins.value(), "root");
  ASSERT_TRUE(zarn_test::writeFile(file, "not xml"));
  EXPECT_EQ(admins.value(), "root");
}
