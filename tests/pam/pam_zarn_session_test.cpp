// pam_zarn_session.so as libpam runs it: a live session token of the user
// passes, any other token fails, and a password is left to the next line of
// the service (pam_deny or pam_permit after it shows which way it went).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <security/pam_appl.h>
#include <security/pam_modules.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ElfFile.h"
#include "support/TempDir.h"

namespace {

const char* const kLive = "0f8c2a44-1b7e-4c3d-9a6f-5e2d1c0b9a87";
const char* const kStale = "11111111-2222-3333-4444-555555555555";
const char* const kFuture = "22222222-2222-3333-4444-555555555555";
const char* const kBobs = "33333333-2222-3333-4444-555555555555";
const char* const kDeleted = "44444444-2222-3333-4444-555555555555";

// Answers every hidden prompt with the password.
int answerWithPassword(int count, const struct pam_message** messages, struct pam_response** responses,
                       void* data) {
  const std::string& password = *static_cast<const std::string*>(data);
  auto* answers = static_cast<struct pam_response*>(calloc(static_cast<size_t>(count), sizeof(struct pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) answers[i].resp = strdup(password.c_str());
  }
  *responses = answers;
  return PAM_SUCCESS;
}

class PamModule : public ::testing::Test {
 protected:
  void SetUp() override {
    sessions = root.path() + "/var/lib/zarn/core/session/";
    plant(std::string("alice-") + kLive, 60);
    plant(std::string("alice-") + kStale, 86401);  // the default time-out is one day
    plant(std::string("alice-") + kFuture, -30);
    plant(std::string("bob-") + kBobs, 60);
    const std::string line = "auth sufficient " + module + " root=" + root.path() + "\n";
    service("then-deny", line + "auth required pam_deny.so\n");
    service("then-permit", line + "auth required pam_permit.so\n");
    // As "required" before pam_permit: the module's refusal fails the
    // login, its PAM_IGNORE leaves the answer to pam_permit.
    service("required", "auth required " + module + " root=" + root.path() + "\nauth required pam_permit.so\n");
  }

  void plant(const std::string& name, int64_t age) {
    const std::string file = sessions + name;
    ASSERT_TRUE(zarn_test::writeFile(file, ""));
    struct timespec times[2];
    times[0].tv_sec = time(nullptr) - age;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }

  void service(const std::string& name, const std::string& text) {
    ASSERT_TRUE(zarn_test::writeFile(config.file(name), text));
  }

  // pam_authenticate for the service, as a broker calls it.
  int login(const std::string& serviceName, const std::string& user, std::string password) {
    struct pam_conv conv = {answerWithPassword, &password};
    pam_handle_t* pamh = nullptr;
    int rc = pam_start_confdir(serviceName.c_str(), user.c_str(), &conv, config.path().c_str(), &pamh);
    if (rc != PAM_SUCCESS) return -1000 - rc;
    rc = pam_authenticate(pamh, PAM_SILENT);
    pam_end(pamh, rc);
    return rc;
  }

  // Every entry of the session directory with its times.
  std::map<std::string, std::vector<long>> snapshot() const {
    std::map<std::string, std::vector<long>> entries;
    DIR* dir = opendir(sessions.c_str());
    if (dir == nullptr) return entries;
    while (struct dirent* e = readdir(dir)) {
      struct stat st;
      if (lstat((sessions + e->d_name).c_str(), &st) == 0)
        entries[e->d_name] = {static_cast<long>(st.st_ino), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                              st.st_ctim.tv_sec, st.st_ctim.tv_nsec, static_cast<long>(st.st_mode)};
    }
    closedir(dir);
    return entries;
  }

  const std::string module = ZARN_PAM_MODULE;
  zarn_test::TempDir root{"pam-root"};
  zarn_test::TempDir config{"pam-config"};
  std::string sessions;
};

TEST_F(PamModule, ALiveTokenPassesAndNothingElseDoes) {
  struct Case {
    const char* what;
    std::string user, password;
    int required;    // auth required module, then pam_permit
    int thenDeny;    // auth sufficient module, then pam_deny
    int thenPermit;  // auth sufficient module, then pam_permit
  };
  const Case cases[] = {
      {"live token", "alice", kLive, PAM_SUCCESS, PAM_SUCCESS, PAM_SUCCESS},
      {"stale token", "alice", kStale, PAM_AUTH_ERR, PAM_AUTH_ERR, PAM_SUCCESS},
      {"token dated ahead", "alice", kFuture, PAM_AUTH_ERR, PAM_AUTH_ERR, PAM_SUCCESS},
      {"deleted token", "alice", kDeleted, PAM_AUTH_ERR, PAM_AUTH_ERR, PAM_SUCCESS},
      {"another user's token", "alice", kBobs, PAM_AUTH_ERR, PAM_AUTH_ERR, PAM_SUCCESS},
      {"token of another user name", "bob", kLive, PAM_AUTH_ERR, PAM_AUTH_ERR, PAM_SUCCESS},
      {"user as a path", "../alice", kLive, PAM_AUTH_ERR, PAM_AUTH_ERR, PAM_SUCCESS},
      // Not in a token's form: the module leaves it to the next line.
      {"malformed token", "alice", std::string(kLive).substr(0, 35), PAM_SUCCESS, PAM_AUTH_ERR, PAM_SUCCESS},
      {"token and more", "alice", std::string(kLive) + "x", PAM_SUCCESS, PAM_AUTH_ERR, PAM_SUCCESS},
      {"password", "alice", "correct horse", PAM_SUCCESS, PAM_AUTH_ERR, PAM_SUCCESS},
      {"empty password", "alice", "", PAM_SUCCESS, PAM_AUTH_ERR, PAM_SUCCESS},
  };
  const auto before = snapshot();
  ASSERT_EQ(before.size(), 6u);  // ".", ".." and the four sessions
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(login("required", c.user, c.password), c.required);
    EXPECT_EQ(login("then-deny", c.user, c.password), c.thenDeny);
    EXPECT_EQ(login("then-permit", c.user, c.password), c.thenPermit);
  }
  // Only looked: every file is as it was, the stale one too.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PamModule, TheRootOptionSaysWhereTheSessionsAre) {
  struct Case {
    std::string options;
    int result;
  };
  const Case cases[] = {
      {"root=" + root.path() + "/", PAM_SUCCESS},
      // Without the option the module looks below /opt/brivel, where this
      // test's sessions are not.
      {"", PAM_AUTH_ERR},
      {"root=relative", PAM_SERVICE_ERR},
      {"root=", PAM_SERVICE_ERR},
      {"root=" + root.path() + " debug", PAM_SERVICE_ERR},  // an option it does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    service("options", "auth required " + module + " " + c.options + "\nauth required pam_permit.so\n");
    EXPECT_EQ(login("options", "alice", kLive), c.result);
  }
}

TEST(PamModuleLibrary, ExportsOnlyTheAuthEntryPoints) {
  const zarn_test::ElfInfo elf = zarn_test::readElf(ZARN_PAM_MODULE);
  ASSERT_TRUE(elf.ok) << elf.error;
  EXPECT_EQ(elf.exported, (std::set<std::string>{"pam_sm_authenticate", "pam_sm_setcred"}));
}

}  // namespace
