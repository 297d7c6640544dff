// Run outcomes and job control through a real zarn-cimd: what a run that
// worked, failed or hit the time limit leaves, the ended job kept across a
// restart and removed after its TimeBeforeRemoval, every request and the
// refused ones, another user refused, hanging runs ended with their whole
// process group, and 30 MB of output kept small in the answer and the store.
// Runs are started with RequestStateChange(Start) ("run now"), so nothing
// waits for a time of day; jobs are scheduled twelve hours ahead.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "JobTime.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const char kOwner[] = "operator";
const char kOther[] = "intruder";
const char kPassword[] = "keep-the-schedule";

std::string base64(const std::string& in) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
  }
  if (i + 1 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16;
    out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

// Waits for the event itself; the cap is only a safety net.
bool eventually(const std::function<bool()>& condition, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

bool alive(pid_t pid) {
  if (pid <= 1 || kill(pid, 0) != 0) return false;
  const std::string stat = zarn_test::readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z' && stat[name + 2] != 'X';
}

// The stand-in for the method-invocation tool does what ROOT/mode says:
// "ok" prints a line and exits 0, "fail" prints the tool's failure line and
// exits 1, "hang" starts a child, writes both pids to ROOT/pids and waits,
// "bulk" prints 30 MB and a last line. Every call is appended to ROOT/calls.
const char kTool[] =
    "echo \"$*\" >> 'ROOT/calls'\n"
    "case \"$(cat 'ROOT/mode')\" in\n"
    "  ok) echo 'Return value: 0' ;;\n"
    "  fail) echo 'connecting'; echo 'CIM_ERR_NOT_FOUND: no such instance'; exit 1 ;;\n"
    "  hang) sleep 600 & echo \"$$ $!\" > 'ROOT/pids.new'; mv 'ROOT/pids.new' 'ROOT/pids'; wait ;;\n"
    "  bulk) head -c 31457280 /dev/zero | tr '\\0' x; echo; echo 'the last line' ;;\n"
    "esac\n";

class JobControlEndToEnd : public ::testing::Test {
 protected:
  void layOut(const std::string& name, const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    root = std::string(std::getenv("ZARN_ROOT")) + "/" + name;
    layOutRoot(root);
    std::vector<std::pair<std::string, std::string>> stack = settings;
    stack.emplace_back("job_users", std::string(kOwner) + " " + kOther);
    writeStackSettings(root, stack);
    ASSERT_TRUE(addUser(root + "/users", kOwner, kPassword));
    ASSERT_TRUE(addUser(root + "/users", kOther, kPassword));
    std::string script = kTool;
    for (std::string::size_type at; (at = script.find("ROOT")) != std::string::npos;) script.replace(at, 4, root);
    const std::string tool = root + "/share/zarn/zarn_invoke_method";
    ASSERT_EQ(unlink(tool.c_str()), 0);
    ASSERT_TRUE(zarn_test::writeFile(tool, "#!/bin/sh\n" + script));
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    mode("ok");
  }
  void mode(const std::string& m) {
    unlink((root + "/pids").c_str());
    zarn_test::writeFile(root + "/mode", m + "\n");
  }
  std::vector<pid_t> pids() {
    std::vector<pid_t> out;
    std::istringstream in(zarn_test::readFile(root + "/pids"));
    for (int pid; in >> pid;) out.push_back(pid);
    return out;
  }

  void startHost() {
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  void stopHost() {
    EXPECT_EQ(host->stop(), 0) << host->log();
    host.reset();
  }

  HttpAnswer post(const std::string& method, const std::string& object, const std::string& body,
                  const char* user = kOwner) {
    std::map<std::string, std::string> headers = cimHeaders(method, object);
    headers["Authorization"] = "Basic " + base64(std::string(user) + ":" + kPassword);
    return httpPost(host->port(), headers, body);
  }
  static std::string param(const char* name, const std::string& v) {
    return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
  }

  // Create of a job with `runs` runs, twelve hours ahead; its InstanceID.
  std::string create(int runs, const std::string& timeBeforeRemoval = std::string()) {
    std::string params = param("ObjectPath", "root/cimv2:ZARN_SchedulerService") + param("MethodName", "StartService") +
                         param("JobRunTimes", std::to_string(runs)) +
                         param("RunStartInterval", timeOfDayAhead(12 * 3600));
    if (!timeBeforeRemoval.empty()) params += param("TimeBeforeRemoval", timeBeforeRemoval);
    const HttpAnswer a =
        post("Create", "root/cimv2:ZARN_ScheduledJob", extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"), params));
    EXPECT_EQ(returnValue(a.body), "0") << a.body;
    const std::string::size_type at = a.body.find("<PARAMVALUE NAME=\"InstanceID\"");
    if (at == std::string::npos) return std::string();
    const std::string::size_type from = a.body.find("<VALUE>", at) + 7;
    return a.body.substr(from, a.body.find('<', from) - from);
  }

  // A method of job `id`: its return value, or the CIM error's name.
  std::string invoke(const std::string& id, const std::string& method, const std::string& params,
                     const char* user = kOwner) {
    const HttpAnswer a = post(method, "root/cimv2:ZARN_ScheduledJob",
                              extrinsicCall(method, localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}}), params),
                              user);
    const std::string::size_type error = a.body.find("<ERROR CODE=\"");
    if (error != std::string::npos) return "error " + a.body.substr(error + 13, a.body.find('"', error + 13) - error - 13);
    return returnValue(a.body);
  }
  std::string request(const std::string& id, int state, const char* user = kOwner,
                      const std::string& timeout = std::string()) {
    std::string params = param("RequestedState", std::to_string(state));
    if (!timeout.empty()) params += param("TimeoutPeriod", timeout);
    return invoke(id, "RequestStateChange", params, user);
  }

  static std::string returnValue(const std::string& body) {
    const std::string::size_type at = body.find("<RETURNVALUE");
    if (at == std::string::npos) return std::string();
    const std::string::size_type from = body.find("<VALUE>", at) + 7;
    return body.substr(from, body.find('<', from) - from);
  }

  // The properties of job `id` as the owner's enumeration shows them (empty
  // when it is not listed); null properties are left out. `bytes` gets the
  // size of the answer.
  std::map<std::string, std::string> job(const std::string& id, size_t* bytes = nullptr) {
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument doc;
    const HttpAnswer a = post("EnumerateInstances", "root/cimv2",
                              intrinsicCall("EnumerateInstances",
                                            "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>"));
    if (bytes != nullptr) *bytes = a.body.size();
    doc.Parse(a.body.c_str());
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
  std::string stateOf(const std::string& id) {
    std::map<std::string, std::string> j = job(id);
    return j.empty() ? "gone" : j["JobState"];
  }
  bool becomes(const std::string& id, const std::string& state) {
    return eventually([&] { return stateOf(id) == state; });
  }
  std::string store() const { return zarn_test::readFile(root + "/var/lib/zarn/core/provider/provider-runtime.xml"); }

  std::string root;
  std::unique_ptr<CimdProcess> host;
};

// A run that worked, one that failed, one ended at the time limit: each
// the job's last, so the job ends Completed (7) or Exception (10) and keeps
// its outcome, across a restart of the host.
TEST_F(JobControlEndToEnd, OutcomesOfTheLastRunAreKeptAcrossARestart) {
  struct Case {
    const char* mode;
    const char* state;
    const char* errorCode;
    const char* description;  // null: none
    const char* status;
  } const cases[] = {
      {"ok", "7", "0", nullptr, "Return value: 0\n"},
      {"fail", "10", "1", "CIM_ERR_NOT_FOUND: no such instance", "connecting\nCIM_ERR_NOT_FOUND: no such instance\n"},
      {"hang", "10", "256", "did not finish within 2 seconds",
       "The run did not finish within 2 seconds (job_run_timeout) and was ended."},
  };
  layOut("outcomes", {{"job_run_timeout", "2"}});
  startHost();
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    mode(c.mode);
    const std::string id = create(1);
    ASSERT_FALSE(id.empty());
    ids.push_back(id);
    EXPECT_EQ("0", request(id, 2));
    ASSERT_TRUE(becomes(id, c.state)) << host->log();
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < ids.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(std::string(c.mode) + (round ? " after the restart" : ""));
      std::map<std::string, std::string> j = job(ids[i]);
      EXPECT_EQ(c.state, j["JobState"]);
      EXPECT_EQ(c.errorCode, j["ErrorCode"]);
      EXPECT_EQ(c.description != nullptr, j.count("ErrorDescription") != 0);
      if (c.description != nullptr) {
        EXPECT_EQ(c.description, j["ErrorDescription"]);
      }
      EXPECT_EQ(0u, j["JobStatus"].find(c.status)) << j["JobStatus"];
      EXPECT_EQ(25u, j["StartTime"].size()) << j["StartTime"];
      EXPECT_EQ(':', j["ElapsedTime"][21]) << j["ElapsedTime"];  // an interval
      EXPECT_EQ("00000000000500.000000:000", j["TimeBeforeRemoval"]);
    }
    if (round == 0) {
      stopHost();
      startHost();
    }
  }
}

// Kept for TimeBeforeRemoval after the end, then removed by the host's own
// periodic check; zero removes the job at once.
TEST_F(JobControlEndToEnd, EndedJobsAreRemovedAfterTheirTimeBeforeRemoval) {
  layOut("removal");
  startHost();
  const std::string soon = create(1, "00000000000001.000000:000");
  const std::string atOnce = create(1, "00000000000000.000000:000");
  const std::string kept = create(1);
  for (const std::string& id : {soon, atOnce, kept}) EXPECT_EQ("0", request(id, 2));
  EXPECT_TRUE(becomes(kept, "7"));
  EXPECT_TRUE(becomes(atOnce, "gone"));
  EXPECT_TRUE(becomes(soon, "gone")) << host->log();
  EXPECT_EQ("7", stateOf(kept));
  // The removal leaves the table first and reaches the store right after.
  EXPECT_TRUE(eventually([&] { return store().find(soon + "\"") == std::string::npos; }));
  // A TimeBeforeRemoval that is no interval is refused.
  const HttpAnswer a = post("Create", "root/cimv2:ZARN_ScheduledJob",
                            extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                                          param("ObjectPath", "p") + param("MethodName", "m") +
                                              param("TimeBeforeRemoval", "20240515103000.000000+120")));
  EXPECT_EQ("1", returnValue(a.body)) << a.body;
}

TEST_F(JobControlEndToEnd, EveryRequestAndTheRefusedOnes) {
  layOut("requests");
  startHost();
  struct Step {
    int requested;
    const char* timeout;
    const char* returned;
    const char* state;
  } const steps[] = {
      {3, nullptr, "0", "5"},                            // Suspend
      {3, nullptr, "0", "5"},                            // again: nothing to do
      {2, nullptr, "0", "2"},                            // Start: waits again
      {6, nullptr, "5", "2"},                            // Service: no such request
      {9, nullptr, "5", "2"},                            // nor 9
      {3, "00000000000010.000000:000", "4098", "2"},     // a timeout
      {3, "00000000000000.000000:000", "0", "5"},        // a zero timeout is none
      {4, nullptr, "0", "8"},                            // Terminate
      {2, nullptr, "4097", "8"},                         // Start on a terminated job
      {3, nullptr, "4097", "8"},
      {5, nullptr, "4097", "8"},
  };
  const std::string id = create(0);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.requested) + (s.timeout ? std::string(" ") + s.timeout : std::string()));
    EXPECT_EQ(s.returned, request(id, s.requested, kOwner, s.timeout ? s.timeout : ""));
    EXPECT_EQ(s.state, stateOf(id));
  }
  // Kill, and a completed job that cannot be suspended.
  const std::string killed = create(0);
  EXPECT_EQ("0", request(killed, 5));
  EXPECT_EQ("9", stateOf(killed));
  const std::string completed = create(1);
  EXPECT_EQ("0", request(completed, 2));
  ASSERT_TRUE(becomes(completed, "7"));
  EXPECT_EQ("4097", request(completed, 3));
  EXPECT_EQ("4097", invoke(completed, "KillJob", param("DeleteOnKill", "true")));
  EXPECT_EQ("7", stateOf(completed));
  // KillJob with DeleteOnKill removes a job at once; one that does not exist is not found.
  const std::string gone = create(0);
  EXPECT_EQ("0", invoke(gone, "KillJob", param("DeleteOnKill", "true")));
  EXPECT_EQ("gone", stateOf(gone));
  EXPECT_EQ("error 6", request("ZARN_ScheduledJob:999", 3));  // CIM_ERR_NOT_FOUND
}

TEST_F(JobControlEndToEnd, AnotherUserIsRefusedAndNothingChanges) {
  layOut("rights");
  startHost();
  const std::string id = create(0);
  const std::string before = store();
  for (int requested : {2, 3, 4, 5}) {
    SCOPED_TRACE(requested);
    EXPECT_EQ("error 2", request(id, requested, kOther));  // CIM_ERR_ACCESS_DENIED
  }
  EXPECT_EQ("error 2", invoke(id, "KillJob", param("DeleteOnKill", "true"), kOther));
  EXPECT_EQ(before, store());
  EXPECT_EQ("2", stateOf(id));
  EXPECT_EQ(std::string::npos, zarn_test::readFile(root + "/calls").find("StartService"));
}

TEST_F(JobControlEndToEnd, TerminateAndKillEndAHangingRunsWholeProcessGroup) {
  layOut("hanging");
  startHost();
  mode("hang");
  for (int requested : {4, 5}) {
    SCOPED_TRACE(requested);
    unlink((root + "/pids").c_str());
    const std::string id = create(0);
    EXPECT_EQ("0", request(id, 2));
    ASSERT_TRUE(eventually([this] { return pids().size() == 2; })) << host->log();
    const std::vector<pid_t> started = pids();
    EXPECT_TRUE(alive(started[0]) && alive(started[1]));
    EXPECT_EQ("4096", request(id, requested));
    EXPECT_EQ(requested == 4 ? "8" : "9", stateOf(id));
    EXPECT_TRUE(eventually([&] { return !alive(started[0]) && !alive(started[1]); }));
    EXPECT_TRUE(eventually([&] { return job(id)["ErrorCode"] == (requested == 4 ? "257" : "258"); }));
  }
}

TEST_F(JobControlEndToEnd, ThirtyMegabytesOfOutputStaySmallInTheAnswerAndTheStore) {
  layOut("bulk");
  startHost();
  mode("bulk");
  const std::string id = create(0);
  EXPECT_EQ("0", request(id, 2));
  ASSERT_TRUE(eventually([&] { return job(id).count("ElapsedTime") != 0; }, 120)) << host->log();
  size_t bytes = 0;
  std::map<std::string, std::string> j = job(id, &bytes);
  EXPECT_EQ("0", j["ErrorCode"]);
  EXPECT_LE(j["JobStatus"].size(), 65536u);
  EXPECT_NE(std::string::npos, j["JobStatus"].find(" bytes left out ...]"));
  EXPECT_EQ(j["JobStatus"].size() - 14, j["JobStatus"].rfind("the last line\n"));
  EXPECT_LT(bytes, 100u * 1024);
  // The run's end reaches the store right after the table.
  EXPECT_TRUE(eventually([&] { return store().find(" bytes left out ...]") != std::string::npos; }));
  EXPECT_LT(store().size(), 100u * 1024);
}

}  // namespace
