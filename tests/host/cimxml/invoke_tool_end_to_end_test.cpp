// Scheduled jobs run through the method-invocation tool against zarn-cimd:
// the module, inside the host, runs zarn_invoke_method at each job's time,
// the tool calls back into the host as the user of its settings, and what
// it prints becomes the job's JobStatus. A job due a few seconds ahead runs
// at the next check of the scheduling thread (every 5 seconds).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "CimPost.h"
#include "CimdProcess.h"
#include "FreePort.h"
#include "HostRootLayout.h"
#include "JobTime.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const char kUser[] = "scheduler";
const char kPassword[] = "run-the-jobs";
const char kAuthorization[] = "Basic c2NoZWR1bGVyOnJ1bi10aGUtam9icw==";  // scheduler:run-the-jobs
const char kServicePath[] =
    "root/cimv2:ZARN_SchedulerService.SystemCreationClassName=\"ZARN_SchedulerService\",SystemName=\"ZARN\","
    "CreationClassName=\"ZARN_SchedulerService\",Name=\"Scheduler Service\"";

class ScheduledRuns : public ::testing::Test {
 protected:
  // A host with the tool's user in its password file; the tool is pointed
  // at `toolPort` (the host's own port when 0).
  void start(const std::string& name, int toolPort = 0) {
    root = std::string(std::getenv("ZARN_ROOT")) + "/" + name;
    layOutRoot(root);
    ASSERT_TRUE(addUser(root + "/users", kUser, kPassword));
    const std::string passwordFile = root + "/etc/zarn/tool-password";
    ASSERT_TRUE(zarn_test::writeFile(passwordFile, std::string(kPassword) + "\n"));
    ASSERT_EQ(chmod(passwordFile.c_str(), 0600), 0);
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"}}));
    ASSERT_TRUE(host->running()) << host->log();
    // The tool reads its settings at every run, so they may follow the port.
    writeStackSettings(root, {{"cim_url", "http://127.0.0.1:" + std::to_string(toolPort ? toolPort : host->port())},
                              {"cim_user", kUser},
                              {"cim_password_file", passwordFile},
                              {"cim_connect_timeout", "5"}});
  }

  HttpAnswer post(const std::string& method, const std::string& object, const std::string& body) {
    std::map<std::string, std::string> headers = cimHeaders(method, object);
    headers["Authorization"] = kAuthorization;
    return httpPost(host->port(), headers, body);
  }

  // Creates a job that runs `method` on `objectPath` twice, first due within
  // seconds; its InstanceID.
  std::string schedule(const std::string& objectPath, const std::string& method) {
    return createDueSoon([&](const std::string& at) { return create(objectPath, method, at); },
                         [&](const std::string& id) { return property(id, "ScheduledStartTime"); },
                         [&](const std::string& id) { return remove(id); });
  }

  // Create of that job, first at `timeOfDay`; its InstanceID.
  std::string create(const std::string& objectPath, const std::string& method, const std::string& timeOfDay) {
    auto value = [](const char* name, const std::string& v) {
      return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
    };
    std::string escaped;
    for (char c : objectPath) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    HttpAnswer a = post("Create", "root/cimv2:ZARN_ScheduledJob",
                        extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                                      value("ObjectPath", escaped) + value("MethodName", method) +
                                          value("JobRunTimes", "2") + value("RunStartInterval", timeOfDay)));
    const std::string::size_type at = a.body.find("<PARAMVALUE NAME=\"InstanceID\" PARAMTYPE=\"string\"><VALUE>");
    EXPECT_NE(at, std::string::npos) << a.body;
    if (at == std::string::npos) return std::string();
    const std::string::size_type from = a.body.find("<VALUE>", at) + 7;
    return a.body.substr(from, a.body.find('<', from) - from);
  }

  bool remove(const std::string& id) {
    const HttpAnswer a = post("Delete", "root/cimv2:ZARN_ScheduledJob",
                              extrinsicCall("Delete", localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}}), ""));
    return a.body.find("<RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>0</VALUE>") != std::string::npos;
  }

  // Property `name` of job `id` as an enumeration shows it; `found` tells
  // whether the job has it (a null property is left out).
  std::string property(const std::string& id, const char* name, bool* found = nullptr) {
    if (found) *found = false;
    const std::string list = intrinsicCall(
        "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>");
    TiXmlBase::SetCondenseWhiteSpace(false);  // JobStatus is the tool's output, line breaks and all
    TiXmlDocument doc;
    doc.Parse(post("EnumerateInstances", "root/cimv2", list).body.c_str());
    TiXmlElement* rv = TiXmlHandle(&doc).FirstChild("CIM").FirstChild("MESSAGE").FirstChild("SIMPLERSP")
                           .FirstChild("IMETHODRESPONSE").FirstChild("IRETURNVALUE").ToElement();
    for (TiXmlElement* n = rv ? rv->FirstChildElement() : nullptr; n; n = n->NextSiblingElement()) {
      std::string thisId, value;
      bool has = false;
      for (TiXmlElement* p = n->FirstChildElement("INSTANCE")->FirstChildElement(); p; p = p->NextSiblingElement()) {
        const TiXmlElement* v = p->FirstChildElement("VALUE");
        const std::string property = p->Attribute("NAME");
        if (property == "InstanceID" && v && v->GetText()) thisId = v->GetText();
        if (property == name && v) {
          has = true;
          value = v->GetText() ? v->GetText() : "";
        }
      }
      if (thisId == id) {
        if (found) *found = has;
        return value;
      }
    }
    return std::string();
  }

  // The JobStatus of the job once it has one; only a hang takes minutes.
  std::string statusOnceRun(const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      bool run = false;
      const std::string status = property(id, "JobStatus", &run);
      if (run) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ADD_FAILURE() << "job " << id << " did not run; host log:\n" << host->log();
    return std::string();
  }

  std::string root;
  std::unique_ptr<CimdProcess> host;
};

TEST_F(ScheduledRuns, AMethodOfTheServiceAndOneThatDoesNotExist) {
  start("runs");
  const std::string started = schedule(kServicePath, "StartService");
  const std::string missing = schedule(kServicePath, "NoSuchMethod");
  ASSERT_FALSE(started.empty());
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(statusOnceRun(started), "ReturnValue=0\n");
  const std::string refused = statusOnceRun(missing);
  EXPECT_EQ(refused.compare(0, 26, "CIM_ERR_METHOD_NOT_FOUND: "), 0) << refused;
  // The tool came in as the user of its settings.
  EXPECT_NE(host->log().find(std::string(" ") + kUser + " StartService root/cimv2: ok"), std::string::npos) << host->log();
}

TEST_F(ScheduledRuns, AHostThatIsDown) {
  start("down", freePort());
  const std::string id = schedule(kServicePath, "StartService");
  ASSERT_FALSE(id.empty());
  const std::string status = statusOnceRun(id);
  EXPECT_EQ(status.compare(0, 18, "CONNECTION_ERROR: "), 0) << status;
}

// A run may take minutes; stopping the host must not wait for it (the run
// thread holds its pipe's stream lock while it reads the tool's output), and
// must not leave it behind either.
TEST_F(ScheduledRuns, TheHostStopsWhileARunGoesOn) {
  start("stop-during-run");
  const std::string tool = root + "/share/zarn/zarn_invoke_method";
  const std::string began = root + "/run-began";
  ASSERT_EQ(unlink(tool.c_str()), 0);  // the link to the real tool, not the tool
  // The stand-in writes its process number (which sleep keeps) once it runs.
  ASSERT_TRUE(zarn_test::writeFile(tool, "#!/bin/sh\necho $$ > '" + began + ".new'\nmv '" + began + ".new' '" +
                                             began + "'\nexec sleep 600\n"));
  ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
  ASSERT_FALSE(schedule(kServicePath, "StartService").empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (access(began.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(access(began.c_str(), F_OK), 0) << "the run did not begin; host log:\n" << host->log();
  EXPECT_EQ(host->stop(), 0) << host->log();
  // Nor does the run outlive the host: its tool was ended with it (the
  // signal may take a moment to land on a loaded machine, never minutes).
  const pid_t run = static_cast<pid_t>(std::atol(zarn_test::readFile(began).c_str()));
  ASSERT_GT(run, 0);
  const bool gone = processEnds(run, 120);
  if (!gone) kill(run, SIGKILL);
  EXPECT_TRUE(gone) << "the tool outlived the host";
}

}  // namespace
