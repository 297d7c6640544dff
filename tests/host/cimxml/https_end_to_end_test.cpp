// zarn-cimd over HTTPS with a throw-away certificate: sblim-wbemcli (not
// checking the certificate) and the scheduler wake command (checking it
// against the certificate as its CA file) reach the host, the
// method-invocation tool trusting only the system's CAs is turned away, and
// a plain listener that may not carry passwords answers 403 without asking
// for one.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "CimPost.h"
#include "CimdProcess.h"
#include "Command.h"
#include "HostRootLayout.h"
#include "TlsIdentity.h"
#include "support/TempDir.h"
#include "zarn/cimxml/connections/CimServer.h"

using namespace cimd_test;

namespace {

const char kUser[] = "carol";
const char kPassword[] = "s3cret";

// The identity's key as a PEM file the host can read.
bool writeKey(const zarn_test::TlsIdentity& identity, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = PEM_write_PrivateKey(f, SSL_CTX_get0_privatekey(identity.context()), nullptr, nullptr, 0,
                                       nullptr, nullptr) == 1;
  std::fclose(f);
  return ok && chmod(path.c_str(), 0600) == 0;
}

class Https : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = std::string(std::getenv("ZARN_ROOT")) + "/https";
    layOutRoot(root);
    ASSERT_TRUE(addUser(root + "/users", kUser, kPassword));
    identity.reset(new zarn_test::TlsIdentity("IP:127.0.0.1", root + "/cert.pem"));
    ASSERT_TRUE(identity->ok());
    ASSERT_TRUE(writeKey(*identity, root + "/key.pem"));
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"},
                                      {"tls_certificate", root + "/cert.pem"},
                                      {"tls_private_key", root + "/key.pem"},
                                      {"https_port", "0"}}));
    ASSERT_TRUE(host->running()) << host->log();
    ASSERT_GT(host->httpsPort(), 0) << host->log();
  }
  static void TearDownTestSuite() {
    host.reset();
    identity.reset();
  }

  static std::string httpsUrl() { return "https://127.0.0.1:" + std::to_string(host->httpsPort()); }

  // The clients' settings: the host's HTTPS address as carol.
  static void writeClientSettings(const std::vector<std::pair<std::string, std::string>>& more) {
    const std::string passwordFile = root + "/etc/zarn/cim-password";
    zarn_test::writeFile(passwordFile, std::string(kPassword) + "\n");
    chmod(passwordFile.c_str(), 0600);
    std::vector<std::pair<std::string, std::string>> settings{
        {"cim_url", httpsUrl()}, {"cim_user", kUser}, {"cim_password_file", passwordFile}};
    settings.insert(settings.end(), more.begin(), more.end());
    writeStackSettings(root, settings);
  }

  // A client program under the root, with its settings file only.
  static CommandResult client(const std::vector<std::string>& argv) {
    std::vector<std::string> command{"/usr/bin/env", "-u", "ZARN_CIM_URL", "-u", "ZARN_CIM_USER", "-u",
                                     "ZARN_CIM_PASSWORD_FILE", "-u", "ZARN_CIM_CA_FILE", "-u", "ZARN_CIM_TLS_VERIFY",
                                     "ZARN_ROOT=" + root};
    command.insert(command.end(), argv.begin(), argv.end());
    return runCommand(command);
  }

  static std::string root;
  static std::unique_ptr<zarn_test::TlsIdentity> identity;
  static std::unique_ptr<CimdProcess> host;
};

std::string Https::root;
std::unique_ptr<zarn_test::TlsIdentity> Https::identity;
std::unique_ptr<CimdProcess> Https::host;

TEST_F(Https, WbemcliWithoutCheckingTheCertificate) {
  const CommandResult r = wbemcli({"-noverify", "ein", "https://" + std::string(kUser) + ":" + kPassword +
                                                           "@127.0.0.1:" + std::to_string(host->httpsPort()) +
                                                           "/root/cimv2:ZARN_SchedulerService"});
  EXPECT_EQ(r.exitCode, 0) << r.err << host->log();
  EXPECT_NE(r.out.find(":ZARN_SchedulerService.Name=\"Scheduler Service\""), std::string::npos) << r.out;
}

TEST_F(Https, TheClientsCheckTheCertificate) {
  writeClientSettings({{"cim_ca_file", root + "/cert.pem"}});
  const CommandResult trusted = client({ZARN_SCHEDULER_WAKE, "--timeout", "10"});
  EXPECT_EQ(trusted.exitCode, 0) << trusted.err << host->log();
  EXPECT_EQ(trusted.out, "The broker at " + httpsUrl() + "/cimom answered: 1 ZARN_SchedulerService instance.\n");

  // Trusting the system's CAs only, the method-invocation tool never gets
  // as far as calling.
  writeClientSettings({});
  const CommandResult untrusted =
      client({ZARN_INVOKE_TOOL, "-c", "root/cimv2:ZARN_SchedulerService.Name=\"Scheduler Service\"", "-m", "StopService"});
  EXPECT_NE(untrusted.exitCode, 0) << untrusted.out;
  EXPECT_NE(untrusted.out.find("CONNECTION_ERROR"), std::string::npos) << untrusted.out;
  EXPECT_NE(untrusted.out.find("certificate"), std::string::npos) << untrusted.out;
  EXPECT_EQ(host->log().find("StopService"), std::string::npos) << host->log();

  writeClientSettings({{"cim_tls_verify", "false"}});
  const CommandResult unchecked = client({ZARN_SCHEDULER_WAKE, "--timeout", "10"});
  EXPECT_EQ(unchecked.exitCode, 0) << unchecked.err;
  EXPECT_NE(unchecked.err.find("[WARN"), std::string::npos) << unchecked.err;
  EXPECT_NE(unchecked.err.find("cim_tls_verify is false"), std::string::npos) << unchecked.err;
}

TEST_F(Https, PlainHttpStillServesOnLoopback) {
  std::map<std::string, std::string> headers = cimHeaders("EnumerateInstanceNames", "root/cimv2");
  headers["Authorization"] = "Basic Y2Fyb2w6czNjcmV0";  // carol:s3cret
  const HttpAnswer a = httpPost(host->port(), headers,
                                intrinsicCall("EnumerateInstanceNames",
                                              "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME "
                                              "NAME=\"ZARN_SchedulerService\"/></IPARAMVALUE>"));
  EXPECT_EQ(a.status, 200);
}

// What zarn-cimd sets up for a plain listener beyond loopback; served here
// on loopback, as no test listens elsewhere.
TEST(PlainHttpCredentials, AreRefusedWithoutAChallenge) {
  class Anyone : public ZARN::CimXml::Authenticator {
   public:
    ZARN::CimXml::AuthResult authenticate(const std::string&, const std::string&, const std::string&,
                                          std::string*) override {
      return ZARN::CimXml::AuthResult::Accepted;
    }
  } anyone;
  ZARN::Host::Broker broker({});
  ZARN::CimXml::ClassRepository classes;
  ZARN::CimXml::CimOperations operations(broker, classes, {});
  ZARN::CimXml::HostLog log(ZARN::CimXml::LogLevel::Off);
  ZARN::CimXml::ServerOptions options;
  options.port = 0;
  options.refusePlainCredentials = true;
  ZARN::CimXml::CimServer server(options, operations, &anyone, log);
  std::string error;
  ASSERT_TRUE(server.bind(&error)) << error;
  std::thread serving([&server] { server.run(); });
  for (const char* authorization : {"", "Basic Y2Fyb2w6czNjcmV0"}) {
    SCOPED_TRACE(authorization);
    std::map<std::string, std::string> headers = cimHeaders("EnumerateInstances", "root/cimv2");
    if (*authorization) headers["Authorization"] = authorization;
    const HttpAnswer a = httpPost(server.port(), headers, intrinsicCall("EnumerateInstances", ""));
    EXPECT_EQ(a.status, 403);
    EXPECT_EQ(a.header("WWW-Authenticate"), "");
  }
  server.stop();
  serving.join();
  broker.shutdown();
}

}  // namespace
