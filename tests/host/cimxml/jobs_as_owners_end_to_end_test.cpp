// Jobs run as their owners, through a real zarn-cimd and the real
// method-invocation tool: an ordinary user's job calls the host as that
// user, with a session made for the run, which is gone when the run ends
// however it ends; the run's token is in no log, command line, environment
// or store. The tool's own configured user is an administrator here, so a
// run that fell back to it would be let do what the owner may not.
// Runs are started with RequestStateChange(Start); jobs are scheduled
// twelve hours ahead.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "JobTime.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

struct User {
  const char* name;
  const char* password;
};
const User kEve = {"eve", "eve-is-ordinary"};
const User kAlice = {"alice", "alice-is-ordinary"};
const User kKeeper = {"keeper", "keeper-administers"};  // job_admins, and the tool's cim_user

// Waits for the event itself; the cap is only a safety net.
bool eventually(const std::function<bool()>& condition, int seconds = 90) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::string param(const char* name, const std::string& v) {
  std::string escaped;
  for (char c : v) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
  return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + escaped + "</VALUE></PARAMVALUE>";
}

std::string returnValue(const std::string& body) {
  const std::string::size_type at = body.find("<RETURNVALUE");
  if (at == std::string::npos) return std::string();
  const std::string::size_type from = body.find("<VALUE>", at) + 7;
  return body.substr(from, body.find('<', from) - from);
}

// A loopback listener that never accepts: a tool sent there waits for an
// answer that never comes.
class BlackHole {
 public:
  BlackHole() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_fd, 16) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      m_port = ntohs(a.sin_port);
  }
  ~BlackHole() { close(m_fd); }
  int port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

class JobsAsOwners : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::string(std::getenv("ZARN_ROOT")) + "/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    layOutRoot(root);
    for (const User& u : {kEve, kAlice, kKeeper}) ASSERT_TRUE(addUser(root + "/users", u.name, u.password));
    toolPassword = root + "/etc/zarn/tool-password";
    ASSERT_TRUE(zarn_test::writeFile(toolPassword, std::string(kKeeper.password) + "\n"));
    ASSERT_EQ(chmod(toolPassword.c_str(), 0600), 0);
    writeStackSettings(root, {{"job_admins", kKeeper.name}});  // job_users: the default, everyone
    host.reset(new CimdProcess(root, {{"password_file", root + "/users"}}));
    ASSERT_TRUE(host->running()) << host->log();
    pointToolAt(host->port());
  }

  // The tool reads its settings at every run.
  void pointToolAt(int port, const std::string& runTimeout = "600") {
    writeStackSettings(root, {{"job_admins", kKeeper.name},
                              {"cim_url", "http://127.0.0.1:" + std::to_string(port)},
                              {"cim_user", kKeeper.name},
                              {"cim_password_file", toolPassword},
                              {"job_run_timeout", runTimeout}});
  }

  HttpAnswer post(const User& user, const std::string& method, const std::string& object, const std::string& body) {
    std::map<std::string, std::string> headers = cimHeaders(method, object);
    headers["Authorization"] = "Basic " + base64(std::string(user.name) + ":" + user.password);
    return httpPost(host->port(), headers, body);
  }

  // A job of `user` that calls `method` on `objectPath`, twelve hours ahead
  // and without a limit of runs; its InstanceID.
  std::string create(const User& user, const std::string& objectPath, const std::string& method) {
    const HttpAnswer a = post(user, "Create", "root/cimv2:ZARN_ScheduledJob",
                              extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                                            param("ObjectPath", objectPath) + param("MethodName", method) +
                                                param("JobRunTimes", "0") +
                                                param("RunStartInterval", timeOfDayAhead(12 * 3600))));
    EXPECT_EQ(returnValue(a.body), "0") << a.body;
    const std::string::size_type at = a.body.find("<PARAMVALUE NAME=\"InstanceID\"");
    if (at == std::string::npos) return std::string();
    const std::string::size_type from = a.body.find("<VALUE>", at) + 7;
    return a.body.substr(from, a.body.find('<', from) - from);
  }

  std::string request(const User& user, const std::string& id, int state) {
    const HttpAnswer a =
        post(user, "RequestStateChange", "root/cimv2:ZARN_ScheduledJob",
             extrinsicCall("RequestStateChange", localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}}),
                           param("RequestedState", std::to_string(state))));
    return returnValue(a.body);
  }

  // The properties of job `id` as `user`'s enumeration shows them; empty
  // when it is not listed.
  std::map<std::string, std::string> job(const User& user, const std::string& id) {
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument doc;
    doc.Parse(post(user, "EnumerateInstances", "root/cimv2",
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

  // Runs job `id` now and waits for the run's end; the job afterwards.
  std::map<std::string, std::string> runNow(const User& user, const std::string& id) {
    const std::string before = job(user, id)["StartTime"];
    EXPECT_EQ(request(user, id, 2), "0");
    std::map<std::string, std::string> after;
    EXPECT_TRUE(eventually([&] {
      after = job(user, id);
      return after["JobState"] != "4" && after["StartTime"] != before && after.count("ElapsedTime") != 0;
    })) << host->log();
    return after;
  }

  std::set<std::string> sessions() const {
    std::set<std::string> names;
    DIR* dir = opendir(sessionDirectory(root).c_str());
    while (struct dirent* e = dir ? readdir(dir) : nullptr)
      if (e->d_name[0] != '.') names.insert(e->d_name);
    if (dir) closedir(dir);
    return names;
  }

  // The sessions that are a run's (their file says so).
  std::set<std::string> runSessions() const {
    std::set<std::string> runs;
    for (const std::string& name : sessions())
      if (zarn_test::readFile(sessionDirectory(root) + name).compare(0, 13, "zarn job run ") == 0) runs.insert(name);
    return runs;
  }

  // The pids of the tool processes of this root.
  std::vector<pid_t> toolProcesses() const {
    std::vector<pid_t> pids;
    const std::string tool = root + "/share/zarn/zarn_invoke_method";
    DIR* proc = opendir("/proc");
    while (struct dirent* e = proc ? readdir(proc) : nullptr) {
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      if (pid <= 0) continue;
      const std::string cmdline = zarn_test::readFile("/proc/" + std::string(e->d_name) + "/cmdline");
      if (cmdline.compare(0, tool.size() + 1, tool + std::string(1, '\0')) == 0) pids.push_back(pid);
    }
    if (proc) closedir(proc);
    return pids;
  }

  // Every file the host and the module keep: logs, the store, settings.
  std::string everythingKept() const {
    std::string all;
    for (const char* file : {"/cimd.log", "/var/log/zarn/zarn.log", "/var/lib/zarn/core/provider/provider-runtime.xml",
                             "/etc/zarn/zarn.xml"})
      all += zarn_test::readFile(root + file);
    return all;
  }

  std::string root;
  std::string toolPassword;
  std::unique_ptr<CimdProcess> host;
};

const char kAuthentication[] = "root/cimv2:ZARN_Authentication";

TEST_F(JobsAsOwners, AnOrdinaryUsersJobCallsAsThatUser) {
  const std::string alices = create(kAlice, "root/cimv2:ZARN_SchedulerService", "StartService");
  ASSERT_FALSE(alices.empty());

  // The run's call of CreateSessionToken makes a session of eve: the call
  // came as eve.
  const std::string token = create(kEve, kAuthentication, "CreateSessionToken");
  std::map<std::string, std::string> run = runNow(kEve, token);
  EXPECT_EQ(run["ErrorCode"], "0") << run["ErrorDescription"];
  std::smatch m;
  const std::string status = run["JobStatus"];
  ASSERT_TRUE(std::regex_search(status, m, std::regex("Token=([-0-9a-f]{36})"))) << status;
  EXPECT_EQ(sessions(), (std::set<std::string>{"eve-" + m[1].str()}));  // and the run's own is gone

  // A call only alice (or an administrator, as the tool's cim_user is) may
  // make is refused: eve's job cannot delete alice's.
  const std::string intruder = create(kEve, "root/cimv2:ZARN_ScheduledJob.InstanceID=\"" + alices + "\"", "Delete");
  run = runNow(kEve, intruder);
  EXPECT_NE(run["JobStatus"].find("CIM_ERR_ACCESS_DENIED"), std::string::npos) << run["JobStatus"];
  EXPECT_EQ(run["ErrorCode"], "1");
  EXPECT_FALSE(job(kAlice, alices).empty());  // alice's job stays
  EXPECT_EQ(runSessions(), std::set<std::string>());

  // Each run its own session, never one left over: eight runs, nothing left.
  const std::string again = create(kEve, kAuthentication, "DeleteSessionToken");
  for (int i = 0; i < 8; ++i) runNow(kEve, again);
  EXPECT_EQ(sessions(), (std::set<std::string>{"eve-" + m[1].str()}));
}

TEST_F(JobsAsOwners, ARunsSessionEndsWithTheRunAtItsTimeLimitAndByKill) {
  BlackHole hole;
  ASSERT_GT(hole.port(), 0);
  pointToolAt(hole.port(), "2");  // the tool waits in vain; the run ends after two seconds
  const std::string id = create(kEve, "root/cimv2:ZARN_SchedulerService", "StartService");
  std::set<std::string> tokens;
  auto whileItRuns = [&] {
    // The run's session is there, and the tool got its user on the command
    // line and the token through descriptor 3 only.
    std::set<std::string> running;
    EXPECT_TRUE(eventually([&] { return !(running = runSessions()).empty() && !toolProcesses().empty(); }))
        << host->log();
    ASSERT_EQ(running.size(), 1u);
    const std::string name = *running.begin();
    ASSERT_EQ(name.compare(0, 4, "eve-"), 0) << name;
    const std::string token = name.substr(4);
    tokens.insert(token);
    for (pid_t pid : toolProcesses()) {
      const std::string proc = "/proc/" + std::to_string(pid);
      const std::string cmdline = zarn_test::readFile(proc + "/cmdline");
      EXPECT_NE(cmdline.find(std::string("--user\0eve\0--password-fd\0003", 27)), std::string::npos) << cmdline;
      EXPECT_EQ(cmdline.find(token), std::string::npos);
      EXPECT_EQ(zarn_test::readFile(proc + "/environ").find(token), std::string::npos);
    }
  };

  // At the time limit.
  ASSERT_EQ(request(kEve, id, 2), "0");
  whileItRuns();
  ASSERT_TRUE(eventually([&] { return job(kEve, id)["ErrorCode"] == "256"; })) << host->log();
  EXPECT_TRUE(eventually([&] { return sessions().empty(); }));

  // By Kill.
  pointToolAt(hole.port(), "600");
  ASSERT_EQ(request(kEve, id, 2), "0");
  whileItRuns();
  EXPECT_EQ(request(kEve, id, 5), "4096");
  ASSERT_TRUE(eventually([&] { return job(kEve, id)["ErrorCode"] == "258"; })) << host->log();
  EXPECT_TRUE(eventually([&] { return sessions().empty() && toolProcesses().empty(); }));

  // The tokens of the runs were kept nowhere.
  host->stop();
  const std::string kept = everythingKept();
  ASSERT_EQ(tokens.size(), 2u);
  for (const std::string& token : tokens) EXPECT_EQ(kept.find(token), std::string::npos) << token;
}

}  // namespace
