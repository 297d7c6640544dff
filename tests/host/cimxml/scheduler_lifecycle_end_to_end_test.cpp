// The scheduler inside zarn-cimd over restarts and runs that go wrong: jobs
// run after a restart although nobody asks for anything, a run's count and
// output outlive the host, a Delete of a job that does not exist says so, and
// a run that never ends is ended at the time limit. The method-invocation
// tool is replaced by a script that records its calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "JobTime.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const char kUser[] = "operator";
const char kPassword[] = "keep-the-schedule";
const char kAuthorization[] = "Basic b3BlcmF0b3I6a2VlcC10aGUtc2NoZWR1bGU=";  // operator:keep-the-schedule

// Polls `condition`; only a hang reaches the cap.
bool eventually(const std::function<bool()>& condition, int seconds = 120) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

size_t lineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class SchedulerLifecycle : public ::testing::Test {
 protected:
  // A root whose tool is `toolScript` (a shell script body; ROOT stands for
  // the root's path) and whose stack settings are `settings`.
  void layOut(const std::string& name, const std::string& toolScript,
              const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    root = std::string(std::getenv("ZARN_ROOT")) + "/" + name;
    layOutRoot(root);
    std::vector<std::pair<std::string, std::string>> stack = settings;
    stack.emplace_back("job_users", kUser);
    writeStackSettings(root, stack);
    ASSERT_TRUE(addUser(root + "/users", kUser, kPassword));
    std::string script = toolScript;
    for (std::string::size_type at; (at = script.find("ROOT")) != std::string::npos;) script.replace(at, 4, root);
    const std::string tool = root + "/share/zarn/zarn_invoke_method";
    ASSERT_EQ(unlink(tool.c_str()), 0);  // the link to the real tool, not the tool
    ASSERT_TRUE(zarn_test::writeFile(tool, "#!/bin/sh\n" + script));
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
  }

  void startHost() {
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }

  void stopHost() {
    EXPECT_EQ(host->stop(), 0) << host->log();
    host.reset();
  }

  HttpAnswer post(const std::string& method, const std::string& object, const std::string& body) {
    std::map<std::string, std::string> headers = cimHeaders(method, object);
    headers["Authorization"] = kAuthorization;
    return httpPost(host->port(), headers, body);
  }

  // Create of a job that runs StartService of the scheduler service `runs`
  // times, first at `timeOfDay` (the interval RunStartInterval takes); its
  // InstanceID.
  std::string create(int runs, const std::string& timeOfDay) {
    auto value = [](const char* name, const std::string& v) {
      return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
    };
    const HttpAnswer a = post("Create", "root/cimv2:ZARN_ScheduledJob",
                              extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                                            value("ObjectPath", "root/cimv2:ZARN_SchedulerService") +
                                                value("MethodName", "StartService") +
                                                value("JobRunTimes", std::to_string(runs)) +
                                                value("RunStartInterval", timeOfDay)));
    EXPECT_EQ(returnValue(a.body), "0") << a.body;
    const std::string::size_type at = a.body.find("<PARAMVALUE NAME=\"InstanceID\"");
    if (at == std::string::npos) return std::string();
    const std::string::size_type from = a.body.find("<VALUE>", at) + 7;
    return a.body.substr(from, a.body.find('<', from) - from);
  }

  // The same, first due within seconds (at least `lead` ahead).
  std::string createDueSoon(int runs, int lead = 2) {
    return cimd_test::createDueSoon([&](const std::string& at) { return create(runs, at); },
                                    [&](const std::string& id) { return job(id)["ScheduledStartTime"]; },
                                    [&](const std::string& id) { return remove(id) == "0"; }, lead);
  }

  std::string remove(const std::string& id) {
    return returnValue(post("Delete", "root/cimv2:ZARN_ScheduledJob",
                            extrinsicCall("Delete", localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}}), ""))
                           .body);
  }

  static std::string returnValue(const std::string& body) {
    const std::string::size_type at = body.find("<RETURNVALUE");
    if (at == std::string::npos) return std::string();
    const std::string::size_type from = body.find("<VALUE>", at) + 7;
    return body.substr(from, body.find('<', from) - from);
  }

  // The properties of job `id` as an enumeration shows them (empty when the
  // job is not listed); a null property is left out.
  std::map<std::string, std::string> job(const std::string& id) {
    TiXmlBase::SetCondenseWhiteSpace(false);  // JobStatus keeps its line breaks
    TiXmlDocument doc;
    doc.Parse(post("EnumerateInstances", "root/cimv2",
                   intrinsicCall("EnumerateInstances",
                                 "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>"))
                  .body.c_str());
    TiXmlElement* list = TiXmlHandle(&doc).FirstChild("CIM").FirstChild("MESSAGE").FirstChild("SIMPLERSP")
                             .FirstChild("IMETHODRESPONSE").FirstChild("IRETURNVALUE").ToElement();
    for (TiXmlElement* named = list ? list->FirstChildElement() : nullptr; named; named = named->NextSiblingElement()) {
      std::map<std::string, std::string> properties;
      for (TiXmlElement* p = named->FirstChildElement("INSTANCE")->FirstChildElement(); p; p = p->NextSiblingElement()) {
        const TiXmlElement* v = p->FirstChildElement("VALUE");
        if (v) properties[p->Attribute("NAME")] = v->GetText() ? v->GetText() : "";
      }
      if (properties["InstanceID"] == id) return properties;
    }
    return {};
  }

  std::string calls() const { return zarn_test::readFile(root + "/calls"); }
  std::string store() const { return zarn_test::readFile(root + "/var/lib/zarn/core/provider/provider-runtime.xml"); }

  std::string root;
  std::unique_ptr<CimdProcess> host;
};

// Records each call and answers with its number.
const char kRecordingTool[] = "echo \"$*\" >> 'ROOT/calls'\necho \"run $(wc -l < 'ROOT/calls')\"\n";

TEST_F(SchedulerLifecycle, AfterARestartWithNoRequestTheJobRunsAtItsTime) {
  // The first host must stop before the job is due; a machine too slow for
  // the lead gets a fresh root and a longer one.
  for (int lead = 12;; lead *= 2) {
    ASSERT_LE(lead, 192) << "every job ran before its host could be stopped";
    layOut("restart-" + std::to_string(lead), kRecordingTool);
    startHost();
    ASSERT_FALSE(createDueSoon(2, lead).empty());
    stopHost();
    if (calls().empty()) break;
  }
  startHost();
  // Nobody talks to the new host until the run has happened.
  ASSERT_TRUE(eventually([this] { return !calls().empty(); })) << host->log();
  // As the job's owner, with the token of the run's session on descriptor 3.
  EXPECT_EQ("-c root/cimv2:ZARN_SchedulerService -m StartService --user operator --password-fd 3\n", calls());
}

TEST_F(SchedulerLifecycle, ARunsCountOutputAndEndSurviveARestart) {
  layOut("survive", kRecordingTool);
  startHost();
  const std::string id = createDueSoon(3);
  ASSERT_FALSE(id.empty());
  // Stored as soon as it ended: the store shows the output before anyone asks.
  ASSERT_TRUE(eventually([this] { return store().find("run 1") != std::string::npos; })) << host->log();
  stopHost();

  startHost();
  std::map<std::string, std::string> after = job(id);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ("2", after["JobRunTimes"]);
  EXPECT_EQ("run 1\n", after["JobStatus"]);
  EXPECT_EQ("2", after["JobState"]);
  EXPECT_EQ(25u, after["TimeOfLastStateChange"].size()) << after["TimeOfLastStateChange"];
  // The run was not repeated at the restart: its next time is tomorrow.
  EXPECT_EQ(1u, lineCount(calls()));
}

TEST_F(SchedulerLifecycle, DeleteOfAJobThatDoesNotExistAnswersOneAndChangesNothing) {
  layOut("delete", kRecordingTool);
  startHost();
  const std::string id = create(1, timeOfDayAhead(3600));
  ASSERT_FALSE(id.empty());
  const std::string before = store();
  EXPECT_EQ("1", remove("ZARN_ScheduledJob:999"));
  std::string differentCase = id;
  for (char& c : differentCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ("1", remove(differentCase));
  EXPECT_EQ(before, store());
  EXPECT_FALSE(job(id).empty());
  EXPECT_EQ("0", remove(id));
  EXPECT_EQ("1", remove(id));
  EXPECT_TRUE(job(id).empty());
}

// The stand-in hangs (it says so before it tells its process number, so the
// limit cannot come before its output); job_run_timeout ends it (and what it
// started) after two seconds, the run counts and the job waits for its next
// time.
TEST_F(SchedulerLifecycle, ARunThatNeverEndsIsEndedAtTheTimeLimit) {
  layOut("hang", "echo started\necho $$ > 'ROOT/hang.new'\nmv 'ROOT/hang.new' 'ROOT/hang'\nexec sleep 600\n",
         {{"job_run_timeout", "2"}});
  startHost();
  const std::string id = createDueSoon(2);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(eventually([this] { return access((root + "/hang").c_str(), F_OK) == 0; })) << host->log();
  const pid_t tool = static_cast<pid_t>(std::atol(zarn_test::readFile(root + "/hang").c_str()));
  ASSERT_GT(tool, 0);

  std::map<std::string, std::string> ended;
  ASSERT_TRUE(eventually([&] {
    ended = job(id);
    return ended["JobState"] == "2" && ended.count("JobStatus") != 0;
  })) << host->log();
  EXPECT_EQ("The run did not finish within 2 seconds (job_run_timeout) and was ended.\nstarted\n",
            ended["JobStatus"]);
  EXPECT_EQ("1", ended["JobRunTimes"]);
  EXPECT_FALSE(ended["ScheduledStartTime"].empty());
  const bool gone = processEnds(tool, 120);
  if (!gone) kill(tool, SIGKILL);
  EXPECT_TRUE(gone) << "the tool still runs";
}

}  // namespace
