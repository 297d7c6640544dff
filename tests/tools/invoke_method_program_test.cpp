// The installed program itself, run the way the scheduler runs it: through
// the shell, with its standard output captured.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "CimStubServer.h"

#ifndef ZARN_INVOKE_METHOD_PROGRAM
#error "ZARN_INVOKE_METHOD_PROGRAM must name the built program"
#endif

using zarn_test::CimStubServer;
using zarn_test::StubReply;

namespace {

struct ProgramRun {
  int status = -1;
  std::string output;
};

// `environment` and the arguments are already shell-quoted.
ProgramRun runProgram(const std::string& environment, const std::string& arguments) {
  ProgramRun run;
  std::string command = "env -u ZARN_CIM_USER -u ZARN_CIM_PASSWORD_FILE " + environment + " " +
                        ZARN_INVOKE_METHOD_PROGRAM + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  int status = pclose(pipe);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

StubReply reply(const std::string& content) {
  StubReply r;
  r.body =
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
      "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLERSP>"
      "<METHODRESPONSE NAME=\"StartService\">" +
      content + "</METHODRESPONSE></SIMPLERSP></MESSAGE></CIM>";
  return r;
}

const char* const kPathArgument =
    "-c 'root/cimv2:ZARN_SchedulerService.Name=\"it'\\''s; $(x)\"'";

}  // namespace

TEST(InvokeMethodProgram, PrintsTheOutcomeAndExitsWithItsStatus) {
  {
    CimStubServer broker(reply("<RETURNVALUE><VALUE>0</VALUE></RETURNVALUE>"));
    ASSERT_TRUE(broker.ok());
    ProgramRun run = runProgram("ZARN_CIM_URL=" + broker.url(),
                         std::string(kPathArgument) + " -m 'StartService'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "ReturnValue=0\n");
    broker.stop();
    ASSERT_EQ(broker.requests().size(), 1u);
    EXPECT_NE(broker.requests()[0].body.find("<KEYVALUE VALUETYPE=\"string\">it&apos;s; $(x)"
                                             "</KEYVALUE>"),
              std::string::npos)
        << broker.requests()[0].body;
  }
  {
    CimStubServer broker(reply("<ERROR CODE=\"6\" DESCRIPTION=\"no such instance\"/>"));
    ASSERT_TRUE(broker.ok());
    ProgramRun run = runProgram("ZARN_CIM_URL=" + broker.url(),
                         std::string(kPathArgument) + " -m 'StartService'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "CIM_ERR_NOT_FOUND: no such instance\n");
  }
  {
    zarn_test::ClosedPort port;
    ProgramRun run = runProgram("ZARN_CIM_URL=http://127.0.0.1:" + std::to_string(port.port()),
                         std::string(kPathArgument) + " -m 'StartService'");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output.rfind("CONNECTION_ERROR: ", 0), 0u) << run.output;
  }
  {
    ProgramRun run = runProgram("", "-c 'not a path' -m StartService");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.rfind("INVALID_OBJECT_PATH: ", 0), 0u) << run.output;
  }
}
