// The wake command against a stand-in broker on the loopback interface: what
// it asks, which answers end it and how, and that it keeps to its time-out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "CimStubServer.h"
#include "scheduler_wake/WakeTool.h"
#include "support/TempDir.h"

using namespace ZARN::Wake;
using zarn_test::CimStubServer;
using zarn_test::StubReply;
using zarn_test::StubRequest;

namespace {

const char* const kVariables[] = {"ZARN_CIM_URL",     "ZARN_CIM_USER",
                                  "ZARN_CIM_PASSWORD_FILE", "ZARN_CIM_CA_FILE",
                                  "ZARN_CIM_CONNECT_TIMEOUT", "ZARN_CIM_TIMEOUT"};

StubReply answer(const std::string& content, const std::string& operation = "EnumerateInstanceNames") {
  StubReply reply;
  reply.headers = {"Content-Type: application/xml; charset=utf-8", "CIMOperation: MethodResponse"};
  reply.body =
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
      "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\">"
      "<SIMPLERSP><IMETHODRESPONSE NAME=\"" +
      operation + "\">" + content + "</IMETHODRESPONSE></SIMPLERSP></MESSAGE></CIM>\n";
  return reply;
}

const char* const kServiceName =
    "<INSTANCENAME CLASSNAME=\"ZARN_SchedulerService\">"
    "<KEYBINDING NAME=\"Name\"><KEYVALUE VALUETYPE=\"string\">Scheduler Service</KEYVALUE>"
    "</KEYBINDING></INSTANCENAME>";

class SchedulerWake : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
  }
  void TearDown() override {
    for (const char* name : kVariables) unsetenv(name);
  }

  int run(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    int status = runSchedulerWake(arguments, out, err);
    m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_out = out.str();
    m_err = err.str();
    return status;
  }

  // Exactly one line.
  static bool oneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1;
  }

  zarn_test::TempDir m_dir;
  std::string m_out, m_err;
  double m_seconds = 0;
};

}  // namespace

TEST_F(SchedulerWake, AsksForTheSchedulerServiceAsTheUserOfTheSettings) {
  CimStubServer broker(answer("<IRETURNVALUE>" + std::string(kServiceName) + "</IRETURNVALUE>"));
  ASSERT_TRUE(broker.ok());
  const std::string password = m_dir.file("cim.password");
  ASSERT_TRUE(zarn_test::writeFile(password, "Top$ecret\n"));
  ASSERT_EQ(chmod(password.c_str(), 0600), 0);
  setenv("ZARN_CIM_URL", broker.url().c_str(), 1);
  setenv("ZARN_CIM_USER", "operator", 1);
  setenv("ZARN_CIM_PASSWORD_FILE", password.c_str(), 1);

  EXPECT_EQ(run({}), 0) << m_err;
  EXPECT_EQ(m_err, "");
  EXPECT_EQ(m_out, "The broker at " + broker.url() + "/cimom answered: 1 ZARN_SchedulerService instance.\n");

  broker.stop();
  ASSERT_EQ(broker.requests().size(), 1u);
  const StubRequest request = broker.requests()[0];
  EXPECT_EQ(request.target, "/cimom");
  EXPECT_EQ(request.header("cimoperation"), "MethodCall");
  EXPECT_EQ(request.header("cimmethod"), "EnumerateInstanceNames");
  EXPECT_EQ(request.header("cimobject"), "root/cimv2");
  EXPECT_EQ(request.header("authorization"), "Basic b3BlcmF0b3I6VG9wJGVjcmV0");  // operator:Top$ecret
  EXPECT_NE(request.body.find("<IMETHODCALL NAME=\"EnumerateInstanceNames\"><LOCALNAMESPACEPATH>"
                              "<NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"cimv2\"/></LOCALNAMESPACEPATH>"
                              "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/>"
                              "</IPARAMVALUE></IMETHODCALL>"),
            std::string::npos)
      << request.body;
}

// Every answer of the broker is final but "not available yet": one request,
// one line, the status that says what happened.
TEST_F(SchedulerWake, EndsAtTheFirstAnswer) {
  StubReply unauthorized;
  unauthorized.status = 401;
  unauthorized.reason = "Unauthorized";
  StubReply html;
  html.body = "<html>hello</html>";
  struct Case {
    StubReply reply;
    int status;
    const char* output;  // the start of the line on standard error, or of standard output
  } cases[] = {
      {answer("<IRETURNVALUE/>"), 0, "The broker at "},
      {answer(""), 0, "The broker at "},
      {answer("<ERROR CODE=\"5\" DESCRIPTION=\"Class ZARN_SchedulerService is not registered\"/>"), 1,
       "zarn-scheduler-wake: CIM_ERR_INVALID_CLASS: Class ZARN_SchedulerService is not registered "
       "(EnumerateInstanceNames of ZARN_SchedulerService in root/cimv2 at http://127.0.0.1:"},
      {answer("<ERROR CODE=\"3\"/>"), 1,
       "zarn-scheduler-wake: CIM_ERR_INVALID_NAMESPACE: The target namespace does not exist"},
      {unauthorized, 5, "zarn-scheduler-wake: HTTP_ERROR: 401 Unauthorized"},
      {html, 5, "zarn-scheduler-wake: INVALID_RESPONSE: the response is not a CIM-XML document"},
      {answer("<IRETURNVALUE><VALUE>1</VALUE></IRETURNVALUE>"), 5,
       "zarn-scheduler-wake: INVALID_RESPONSE: the response returns VALUE, not instance names"},
      {answer("<IRETURNVALUE/>", "EnumerateInstances"), 5,
       "zarn-scheduler-wake: INVALID_RESPONSE: the response answers \"EnumerateInstances\""},
  };
  for (const Case& c : cases) {
    CimStubServer broker(c.reply, 3);
    ASSERT_TRUE(broker.ok());
    setenv("ZARN_CIM_URL", broker.url().c_str(), 1);
    EXPECT_EQ(run({"--timeout", "60"}), c.status) << c.reply.body << m_err;
    const std::string& said = c.status == 0 ? m_out : m_err;
    EXPECT_EQ(said.rfind(c.output, 0), 0u) << said;
    EXPECT_TRUE(oneLine(said)) << said;
    EXPECT_EQ((c.status == 0 ? m_err : m_out), "");
    broker.stop();
    EXPECT_EQ(broker.requests().size(), 1u) << said;
  }
}

// A broker that is starting may refuse connections, say it is not available
// or accept and not answer; the command keeps trying, and gives up at its
// time-out, not at the time-outs of the settings (here ten minutes).
TEST_F(SchedulerWake, KeepsTryingUntilItsTimeOut) {
  setenv("ZARN_CIM_CONNECT_TIMEOUT", "600", 1);
  setenv("ZARN_CIM_TIMEOUT", "600", 1);
  StubReply unavailable;
  unavailable.status = 503;
  unavailable.reason = "Service Unavailable";
  StubReply hanging = answer("<IRETURNVALUE/>");
  hanging.hang = true;
  zarn_test::ClosedPort closed;
  CimStubServer busy(unavailable, 20), silent(hanging, 20);
  ASSERT_TRUE(busy.ok() && silent.ok());
  struct Case {
    std::string url;
    int status;
    const char* line;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed.port()), 4,
       "zarn-scheduler-wake: CONNECTION_ERROR: no answer within 1 s ("},
      {busy.url(), 5, "zarn-scheduler-wake: HTTP_ERROR: no answer within 1 s ("},
      {silent.url(), 4, "zarn-scheduler-wake: CONNECTION_ERROR: no answer within 1 s (1 attempt); the last: "},
  };
  for (const Case& c : cases) {
    setenv("ZARN_CIM_URL", c.url.c_str(), 1);
    EXPECT_EQ(run({"--timeout=1"}), c.status) << m_err;
    EXPECT_EQ(m_err.rfind(c.line, 0), 0u) << m_err;
    EXPECT_TRUE(oneLine(m_err)) << m_err;
    EXPECT_GE(m_seconds, 0.9) << m_err;
    EXPECT_LT(m_seconds, 60) << m_err;
  }
  busy.stop();
  EXPECT_GE(busy.requests().size(), 2u);
}

TEST_F(SchedulerWake, RefusesABadCommandLineOrBadSettingsBeforeSendingAnything) {
  CimStubServer broker(answer("<IRETURNVALUE/>"));
  ASSERT_TRUE(broker.ok());
  const std::string shared = m_dir.file("shared.password");
  ASSERT_TRUE(zarn_test::writeFile(shared, "Top$ecret\n"));
  ASSERT_EQ(chmod(shared.c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> arguments;
    const char* url;       // null: the stand-in broker
    const char* user;      // with the world-readable password file
    int status;
    const char* line;
  } cases[] = {
      {{"--timeout"}, nullptr, nullptr, 2, "zarn-scheduler-wake: USAGE_ERROR: option --timeout needs a value"},
      {{"--timeout", "0"}, nullptr, nullptr, 2, "zarn-scheduler-wake: USAGE_ERROR: --timeout must be a whole number"},
      {{"--timeout=1.5"}, nullptr, nullptr, 2, "zarn-scheduler-wake: USAGE_ERROR: --timeout must be a whole number"},
      {{"--timeout", "86401"}, nullptr, nullptr, 2, "zarn-scheduler-wake: USAGE_ERROR: --timeout must be"},
      {{"--timeout", "1", "--timeout", "2"}, nullptr, nullptr, 2,
       "zarn-scheduler-wake: USAGE_ERROR: option --timeout given twice"},
      {{"now"}, nullptr, nullptr, 2, "zarn-scheduler-wake: USAGE_ERROR: unexpected argument \"now\""},
      {{}, "ftp://127.0.0.1/", nullptr, 3,
       "zarn-scheduler-wake: SETTINGS_ERROR: the broker address must be an http or https URL"},
      {{}, nullptr, "operator", 3, "zarn-scheduler-wake: SETTINGS_ERROR: "},
  };
  for (const Case& c : cases) {
    setenv("ZARN_CIM_URL", c.url ? c.url : broker.url().c_str(), 1);
    if (c.user) {
      setenv("ZARN_CIM_USER", c.user, 1);
      setenv("ZARN_CIM_PASSWORD_FILE", shared.c_str(), 1);
    } else {
      unsetenv("ZARN_CIM_USER");
      unsetenv("ZARN_CIM_PASSWORD_FILE");
    }
    EXPECT_EQ(run(c.arguments), c.status) << m_err;
    EXPECT_EQ(m_err.rfind(c.line, 0), 0u) << m_err;
    EXPECT_TRUE(oneLine(m_err)) << m_err;
    EXPECT_EQ(m_err.find("Top$ecret"), std::string::npos);
    EXPECT_EQ(m_out, "");
  }
  broker.stop();
  EXPECT_TRUE(broker.requests().empty());

  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(m_out, kUsage);
  EXPECT_EQ(m_err, "");
}

TEST(SchedulerWakePause, GrowsFromAQuarterSecondToFiveSeconds) {
  const std::pair<int, long> cases[] = {{1, 250}, {2, 500}, {3, 1000}, {4, 2000},
                                        {5, 4000}, {6, 5000}, {7, 5000}, {1000, 5000}};
  for (const auto& c : cases) EXPECT_EQ(retryPause(c.first).count(), c.second) << c.first;
}
