// The whole tool against a stand-in broker on the loopback interface.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "CimStubServer.h"
#include "TlsIdentity.h"
#include "cimclient/HttpTransport.h"
#include "invoke_method/InvokeReport.h"
#include "invoke_method/InvokeTool.h"
#include "support/TempDir.h"

using namespace ZARN::Invoke;
using ZARN::CimClient::kMaxResponseSize;
using zarn_test::CimStubServer;
using zarn_test::StubReply;
using zarn_test::StubRequest;

namespace {

const char* const kServicePath =
    "root/cimv2:ZARN_SchedulerService.CreationClassName=\"ZARN_SchedulerService\","
    "Name=\"ZARN Job Scheduler\",SystemCreationClassName=\"CIM_ComputerSystem\","
    "SystemName=\"localhost\"";

const char* const kVariables[] = {"ZARN_CIM_URL",     "ZARN_CIM_USER",
                                  "ZARN_CIM_PASSWORD_FILE", "ZARN_CIM_CA_FILE",
                                  "ZARN_CIM_CONNECT_TIMEOUT", "ZARN_CIM_TIMEOUT"};

std::string cimResponse(const std::string& method, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
         "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\">"
         "<SIMPLERSP><METHODRESPONSE NAME=\"" +
         method + "\">" + content + "</METHODRESPONSE></SIMPLERSP></MESSAGE></CIM>\n";
}

StubReply cimReply(const std::string& method, const std::string& content) {
  StubReply reply;
  reply.headers = {"Content-Type: application/xml; charset=utf-8",
                   "CIMOperation: MethodResponse"};
  reply.body = cimResponse(method, content);
  return reply;
}

// Each test starts from no settings at all and leaves none behind.
class InvokeMethodTool : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
  }
  void TearDown() override {
    for (const char* name : kVariables) unsetenv(name);
  }

  int run(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    int status = runInvokeMethod(arguments, out);
    m_output = out.str();
    return status;
  }

  std::string passwordFile(mode_t mode) {
    std::string path = m_dir.file("cim.password");
    EXPECT_TRUE(zarn_test::writeFile(path, "Top$ecret\n"));
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  zarn_test::TempDir m_dir;
  std::string m_output;
};

}  // namespace

TEST_F(InvokeMethodTool, InvokesTheMethodAndPrintsTheResult) {
  CimStubServer broker(cimReply(
      "StartService",
      "<RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>0</VALUE></RETURNVALUE>"
      "<PARAMVALUE NAME=\"Detail\" PARAMTYPE=\"string\"><VALUE>started</VALUE></PARAMVALUE>"));
  ASSERT_TRUE(broker.ok());
  setenv("ZARN_CIM_URL", broker.url().c_str(), 1);

  EXPECT_EQ(run({"-c", kServicePath, "-m", "StartService"}), kExitSuccess);
  EXPECT_EQ(m_output, "ReturnValue=0\nDetail=started\n");

  broker.stop();
  std::vector<StubRequest> requests = broker.requests();
  ASSERT_EQ(requests.size(), 1u);
  const StubRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/cimom");
  EXPECT_EQ(request.header("content-type"), "application/xml; charset=utf-8");
  EXPECT_EQ(request.header("cimoperation"), "MethodCall");
  EXPECT_EQ(request.header("cimmethod"), "StartService");
  EXPECT_EQ(request.header("cimobject"),
            "root/cimv2:ZARN_SchedulerService.CreationClassName=%22ZARN_SchedulerService%22,"
            "Name=%22ZARN%20Job%20Scheduler%22,SystemCreationClassName=%22CIM_ComputerSystem%22,"
            "SystemName=%22localhost%22");
  EXPECT_EQ(request.header("authorization"), "");
  EXPECT_EQ(request.header("expect"), "");
  EXPECT_NE(request.body.find("<METHODCALL NAME=\"StartService\"><LOCALINSTANCEPATH>"),
            std::string::npos);
  EXPECT_NE(request.body.find("<KEYBINDING NAME=\"Name\"><KEYVALUE VALUETYPE=\"string\">"
                              "ZARN Job Scheduler</KEYVALUE></KEYBINDING>"),
            std::string::npos)
      << request.body;
}

TEST_F(InvokeMethodTool, AuthenticatesWithTheUserAndThePasswordFile) {
  CimStubServer broker(cimReply("Create", "<RETURNVALUE><VALUE>1</VALUE></RETURNVALUE>"));
  ASSERT_TRUE(broker.ok());
  setenv("ZARN_CIM_URL", (broker.url() + "/").c_str(), 1);
  setenv("ZARN_CIM_USER", "operator", 1);
  setenv("ZARN_CIM_PASSWORD_FILE", passwordFile(0600).c_str(), 1);

  // A non-zero return value is the method's answer, not a failure of the call.
  EXPECT_EQ(run({"-croot/cimv2:ZARN_ScheduledJob", "-mCreate"}), kExitSuccess);
  EXPECT_EQ(m_output, "ReturnValue=1\n");
  EXPECT_EQ(m_output.find("Top$ecret"), std::string::npos);

  broker.stop();
  ASSERT_EQ(broker.requests().size(), 1u);
  StubRequest request = broker.requests()[0];
  // base64("operator:Top$ecret")
  EXPECT_EQ(request.header("authorization"), "Basic b3BlcmF0b3I6VG9wJGVjcmV0");
  EXPECT_EQ(request.header("cimobject"), "root/cimv2:ZARN_ScheduledJob");
  EXPECT_NE(request.body.find("<LOCALCLASSPATH>"), std::string::npos);
}

// The scheduler hands a run its owner and a session token: the user on the
// command line, the password through a pipe, neither password file nor
// cim_user in play.
TEST_F(InvokeMethodTool, TakesTheUserAndAPasswordFromADescriptor) {
  CimStubServer broker(cimReply("Create", "<RETURNVALUE><VALUE>0</VALUE></RETURNVALUE>"), 2);
  ASSERT_TRUE(broker.ok());
  setenv("ZARN_CIM_URL", broker.url().c_str(), 1);
  setenv("ZARN_CIM_USER", "operator", 1);
  // Not readable as a password file: it must not even be opened.
  setenv("ZARN_CIM_PASSWORD_FILE", passwordFile(0644).c_str(), 1);
  auto pipeHolding = [](const std::string& text) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    return fds[0];
  };
  const int fd = pipeHolding("0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87\n");
  EXPECT_EQ(run({"-c", "root/cimv2:ZARN_ScheduledJob", "-m", "Create", "--user", "alice", "--password-fd",
                 std::to_string(fd)}),
            kExitSuccess)
      << m_output;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // read and closed
  // Without --user the configured user gets the password handed over.
  const int second = pipeHolding("pw-of-operator");
  EXPECT_EQ(run({"-c", "root/cimv2:ZARN_ScheduledJob", "-m", "Create", "--password-fd", std::to_string(second)}),
            kExitSuccess)
      << m_output;
  broker.stop();
  ASSERT_EQ(broker.requests().size(), 2u);
  // base64("alice:0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87")
  EXPECT_EQ(broker.requests()[0].header("authorization"),
            "Basic YWxpY2U6MGY4YzJhNDQtMWI3ZS00YzNkLTlhNmYtNWUyZDFjMGI5YTg3");
  // base64("operator:pw-of-operator")
  EXPECT_EQ(broker.requests()[1].header("authorization"), "Basic b3BlcmF0b3I6cHctb2Ytb3BlcmF0b3I=");
}

TEST_F(InvokeMethodTool, RefusesUnusableCredentialOptions) {
  CimStubServer broker(cimReply("M", "<RETURNVALUE><VALUE>0</VALUE></RETURNVALUE>"), 8);
  ASSERT_TRUE(broker.ok());
  setenv("ZARN_CIM_URL", broker.url().c_str(), 1);
  const struct {
    std::vector<std::string> extra;
    int status;
    const char* start;
  } cases[] = {
      {{"--user", "alice"}, kExitUsage, "USAGE_ERROR: --user needs --password-fd\n"},
      {{"--user"}, kExitUsage, "USAGE_ERROR: option --user needs a value\n"},
      {{"--user", "", "--password-fd", "0"}, kExitUsage, "USAGE_ERROR: option --user needs a user name\n"},
      {{"--password-fd", "3x"}, kExitUsage, "USAGE_ERROR: option --password-fd needs a descriptor number"},
      {{"--password-fd", "-1"}, kExitUsage, "USAGE_ERROR: option --password-fd needs a descriptor number"},
      {{"--password-fd", "4", "--password-fd", "5"}, kExitUsage, "USAGE_ERROR: option --password-fd given twice\n"},
      {{"--password-fd", "999"}, kExitSettings, "SETTINGS_ERROR: cannot read the password from descriptor 999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    std::vector<std::string> arguments = {"-c", kServicePath, "-m", "M"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(run(arguments), c.status);
    EXPECT_EQ(m_output.rfind(c.start, 0), 0u) << m_output;
  }
  broker.stop();
  EXPECT_TRUE(broker.requests().empty());
}

TEST_F(InvokeMethodTool, ReportsTheBrokersRefusal) {
  CimStubServer broker(cimReply(
      "NoSuchMethod",
      "<ERROR CODE=\"17\" DESCRIPTION=\"Method NoSuchMethod is not defined\"/>"));
  ASSERT_TRUE(broker.ok());
  setenv("ZARN_CIM_URL", broker.url().c_str(), 1);

  EXPECT_EQ(run({"-c", kServicePath, "-m", "NoSuchMethod"}), kExitRefused);
  EXPECT_EQ(m_output, "CIM_ERR_METHOD_NOT_FOUND: Method NoSuchMethod is not defined\n");
}

TEST_F(InvokeMethodTool, ReportsHttpErrorsAndUnreadableAnswers) {
  struct Case {
    StubReply reply;
    const char* line;
  };
  StubReply unauthorized;
  unauthorized.status = 401;
  unauthorized.reason = "Unauthorized";
  unauthorized.headers = {"WWW-Authenticate: Basic realm=\"cimom\""};
  StubReply badRequest;
  badRequest.status = 400;
  badRequest.reason = "Bad Request";
  badRequest.headers = {"CIMError: request-not-valid"};
  StubReply notCim;
  notCim.body = "<html>hello</html>";
  StubReply empty;
  empty.headers = {"CIMError: unsupported-operation"};
  StubReply huge = cimReply("StartService", std::string(kMaxResponseSize, ' '));
  const std::vector<Case> cases = {
      {unauthorized, "HTTP_ERROR: 401 Unauthorized\n"},
      {badRequest, "HTTP_ERROR: 400 Bad Request (CIMError: request-not-valid)\n"},
      {notCim, "INVALID_RESPONSE: the response is not a CIM-XML document\n"},
      {empty, "INVALID_RESPONSE: the response is empty (CIMError: unsupported-operation)\n"},
      {huge, "INVALID_RESPONSE: the response is larger than 16777216 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CimStubServer broker(c.reply);
    ASSERT_TRUE(broker.ok());
    setenv("ZARN_CIM_URL", broker.url().c_str(), 1);
    EXPECT_EQ(run({"-c", kServicePath, "-m", "StartService"}), kExitBadResponse);
    EXPECT_EQ(m_output, c.line);
  }
}

TEST_F(InvokeMethodTool, ReportsABrokerThatIsDown) {
  zarn_test::ClosedPort port;
  ASSERT_NE(port.port(), 0);
  setenv("ZARN_CIM_URL", ("http://127.0.0.1:" + std::to_string(port.port())).c_str(), 1);

  EXPECT_EQ(run({"-c", kServicePath, "-m", "StartService"}), kExitConnection);
  EXPECT_EQ(m_output.rfind("CONNECTION_ERROR: ", 0), 0u) << m_output;
  EXPECT_NE(m_output.find("127.0.0.1"), std::string::npos) << m_output;
  EXPECT_EQ(m_output.back(), '\n');
  EXPECT_EQ(m_output.find('\n'), m_output.size() - 1) << "one line";
}

TEST_F(InvokeMethodTool, GivesUpOnABrokerThatNeverAnswers) {
  StubReply silent;
  silent.hang = true;
  CimStubServer broker(silent);
  ASSERT_TRUE(broker.ok());
  setenv("ZARN_CIM_URL", broker.url().c_str(), 1);
  setenv("ZARN_CIM_TIMEOUT", "1", 1);

  EXPECT_EQ(run({"-c", kServicePath, "-m", "StartService"}), kExitConnection);
  EXPECT_EQ(m_output.rfind("CONNECTION_ERROR: ", 0), 0u) << m_output;
  EXPECT_NE(m_output.find("timed out"), std::string::npos) << m_output;
}

TEST_F(InvokeMethodTool, HttpsTrustsOnlyAVerifiedBroker) {
  struct Case {
    const char* certifiedFor;  // the broker certificate's subject alternative name
    bool caFile;               // the certificate is given as the CA file
    bool plainBroker;          // the broker does not speak TLS at all
    int status;
  };
  const std::vector<Case> cases = {
      {"IP:127.0.0.1", true, false, kExitSuccess},
      {"IP:127.0.0.1", false, false, kExitConnection},   // unknown issuer
      {"DNS:broker.example", true, false, kExitConnection},  // another host's certificate
      {"IP:127.0.0.1", true, true, kExitConnection},     // no downgrade to plain HTTP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.certifiedFor) + (c.caFile ? " with CA file" : "") +
                 (c.plainBroker ? " plain broker" : ""));
    std::string caPath = m_dir.file("broker-ca.pem");
    zarn_test::TlsIdentity identity(c.certifiedFor, caPath);
    ASSERT_TRUE(identity.ok());
    CimStubServer broker(cimReply("StartService", "<RETURNVALUE><VALUE>0</VALUE></RETURNVALUE>"),
                         1, c.plainBroker ? nullptr : identity.context());
    ASSERT_TRUE(broker.ok());
    setenv("ZARN_CIM_URL", ("https://127.0.0.1:" + std::to_string(broker.port())).c_str(), 1);
    if (c.caFile)
      setenv("ZARN_CIM_CA_FILE", caPath.c_str(), 1);
    else
      unsetenv("ZARN_CIM_CA_FILE");

    EXPECT_EQ(run({"-c", kServicePath, "-m", "StartService"}), c.status);
    broker.stop();
    if (c.status == kExitSuccess) {
      EXPECT_EQ(m_output, "ReturnValue=0\n");
      EXPECT_EQ(broker.requests().size(), 1u);
    } else {
      EXPECT_EQ(m_output.rfind("CONNECTION_ERROR: ", 0), 0u) << m_output;
      EXPECT_TRUE(broker.requests().empty()) << "nothing reaches an unverified broker";
    }
  }
}

TEST_F(InvokeMethodTool, SendsNothingWhenTheCallCannotBeMadeAsAsked) {
  struct Case {
    std::vector<std::string> arguments;
    const char* user;
    mode_t passwordMode;  // 0: no password file
    const char* url;      // null: the stub
    int status;
    const char* start;    // of the output
  };
  const std::vector<Case> cases = {
      {{"-c", "root/cimv2:C.Name=\"unterminated", "-m", "M"}, nullptr, 0, nullptr, kExitUsage,
       "INVALID_OBJECT_PATH: unterminated string value of key \"Name\" at character 19\n"},
      {{"-c", "ZARN_SchedulerService", "-m", "M"}, nullptr, 0, nullptr, kExitUsage,
       "INVALID_OBJECT_PATH: missing namespace"},
      {{"-c", kServicePath, "-m", "Start;reboot"}, nullptr, 0, nullptr, kExitUsage,
       "USAGE_ERROR: \"Start;reboot\" is not a method name\n"},
      {{"-c", kServicePath}, nullptr, 0, nullptr, kExitUsage, "USAGE_ERROR: missing -m METHOD\n"},
      {{"-m", "M"}, nullptr, 0, nullptr, kExitUsage, "USAGE_ERROR: missing -c OBJECTPATH\n"},
      {{"-c", kServicePath, "-m", "M", "-m", "N"}, nullptr, 0, nullptr, kExitUsage,
       "USAGE_ERROR: option -m given twice\n"},
      {{"-c", kServicePath, "-m", "M", "extra"}, nullptr, 0, nullptr, kExitUsage,
       "USAGE_ERROR: unexpected argument \"extra\"\n"},
      {{"-c", kServicePath, "-m"}, nullptr, 0, nullptr, kExitUsage,
       "USAGE_ERROR: option -m needs a value\n"},
      {{"-c", kServicePath, "-m", "M"}, "operator", 0644, nullptr, kExitSettings,
       "SETTINGS_ERROR: the password file "},
      {{"-c", kServicePath, "-m", "M"}, nullptr, 0, "ftp://127.0.0.1/", kExitSettings,
       "SETTINGS_ERROR: the broker address must be an http or https URL\n"},
      {{"-c", kServicePath, "-m", "M"}, nullptr, 0, "http://me:pw@127.0.0.1/", kExitSettings,
       "SETTINGS_ERROR: the broker address must not carry a user or password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CimStubServer broker(cimReply("M", "<RETURNVALUE><VALUE>0</VALUE></RETURNVALUE>"));
    ASSERT_TRUE(broker.ok());
    setenv("ZARN_CIM_URL", c.url != nullptr ? c.url : broker.url().c_str(), 1);
    if (c.user != nullptr) setenv("ZARN_CIM_USER", c.user, 1);
    if (c.passwordMode != 0)
      setenv("ZARN_CIM_PASSWORD_FILE", passwordFile(c.passwordMode).c_str(), 1);

    EXPECT_EQ(run(c.arguments), c.status);
    EXPECT_EQ(m_output.rfind(c.start, 0), 0u) << m_output;
    EXPECT_EQ(m_output.find("pw@"), std::string::npos) << m_output;
    EXPECT_EQ(m_output.find("Top$ecret"), std::string::npos) << m_output;
    broker.stop();
    EXPECT_TRUE(broker.requests().empty());
    for (const char* name : kVariables) unsetenv(name);
  }
}
