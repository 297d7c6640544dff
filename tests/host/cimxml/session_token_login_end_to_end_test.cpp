// Logging in to zarn-cimd with a session token: the token that
// CreateSessionToken gave a user works as that user's password, for that
// user only and only while the session lasts, and shows up in no log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

class TokenLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::string(std::getenv("ZARN_ROOT")) + "/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    layOutRoot(root);
    ASSERT_TRUE(addUser(root + "/users", "alice", "alice-password"));
    ASSERT_TRUE(addUser(root + "/users", "bob", "bob-password"));
  }

  void start(const std::vector<std::pair<std::string, std::string>>& more = {}) {
    std::vector<std::pair<std::string, std::string>> settings = {{"password_file", root + "/users"}};
    settings.insert(settings.end(), more.begin(), more.end());
    host.reset(new CimdProcess(root, settings));
    ASSERT_TRUE(host->running()) << host->log();
  }

  HttpAnswer call(const std::string& user, const std::string& password, const std::string& method,
                  const std::string& params = std::string()) {
    std::map<std::string, std::string> headers = cimHeaders(method, "root/cimv2:ZARN_Authentication");
    headers["Authorization"] = "Basic " + base64(user + ":" + password);
    return httpPost(host->port(), headers, extrinsicCall(method, localClassPath("ZARN_Authentication"), params));
  }

  // A new session of `user`, made with the user's password; empty on failure.
  std::string newToken(const std::string& user, const std::string& password) {
    const HttpAnswer made = call(user, password, "CreateSessionToken");
    std::smatch m;
    if (made.status != 200 ||
        !std::regex_search(made.body, m, std::regex("NAME=\"Token\"[^>]*><VALUE>([-0-9a-f]{36})</VALUE>")))
      return std::string();
    return m[1].str();
  }

  // The status of a request that needs a login, made with the credentials.
  int loginStatus(const std::string& user, const std::string& password) {
    std::map<std::string, std::string> headers = cimHeaders("EnumerateInstanceNames", "root/cimv2");
    headers["Authorization"] = "Basic " + base64(user + ":" + password);
    return httpPost(host->port(), headers,
                    intrinsicCall("EnumerateInstanceNames",
                                  "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>"))
        .status;
  }

  std::string session(const std::string& user, const std::string& token) const {
    return sessionDirectory(root) + user + "-" + token;
  }

  std::string root;
  std::unique_ptr<CimdProcess> host;
};

TEST_F(TokenLogin, ATokenLogsInItsUserUntilTheSessionEnds) {
  start();
  const std::string token = newToken("alice", "alice-password");
  ASSERT_FALSE(token.empty());

  EXPECT_EQ(loginStatus("alice", token), 200);
  EXPECT_EQ(loginStatus("alice", token), 200);  // again, as the cache would have it
  EXPECT_EQ(loginStatus("bob", token), 401);    // alice's token is no one else's
  EXPECT_EQ(loginStatus("alice", token.substr(0, 35)), 401);

  // Logged in with the token, the request runs as alice: the session it
  // makes is hers.
  const std::string second = newToken("alice", token);
  ASSERT_FALSE(second.empty());
  struct stat st;
  EXPECT_EQ(stat(session("alice", second).c_str(), &st), 0);

  // DeleteSessionToken ends the login at once, well within the credential
  // cache's 60 seconds.
  const HttpAnswer deleted =
      call("alice", "alice-password", "DeleteSessionToken",
           "<PARAMVALUE NAME=\"Token\"><VALUE>" + token + "</VALUE></PARAMVALUE>");
  ASSERT_NE(deleted.body.find("<RETURNVALUE PARAMTYPE=\"uint32\"><VALUE>0</VALUE>"), std::string::npos)
      << deleted.body;
  EXPECT_EQ(loginStatus("alice", token), 401);

  // Expiry: a session older than the time-out (one day) no longer logs in.
  EXPECT_EQ(loginStatus("alice", second), 200);
  struct timespec times[2];
  times[0].tv_sec = time(nullptr) - 86401;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, session("alice", second).c_str(), times, 0), 0);
  EXPECT_EQ(loginStatus("alice", second), 401);
  EXPECT_EQ(loginStatus("alice", "alice-password"), 200);  // her password still does

  host->stop();
  for (const std::string& log : {root + "/cimd.log", root + "/var/log/zarn/zarn.log"}) {
    const std::string text = zarn_test::readFile(log);
    EXPECT_EQ(text.find(token), std::string::npos) << log;
    EXPECT_EQ(text.find(second), std::string::npos) << log;
  }
}

TEST_F(TokenLogin, TheSettingTurnsItOff) {
  start({{"accept_session_tokens", "false"}});
  const std::string token = newToken("alice", "alice-password");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(loginStatus("alice", token), 401);
  EXPECT_EQ(loginStatus("alice", "alice-password"), 200);
}

}  // namespace
