// zarn-cimd-passwd: adds, changes and removes users of the password file,
// which stays owner-only and keeps its other lines; the password comes on
// standard input, never the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Command.h"
#include "support/TempDir.h"
#include "zarn/cimxml/authentication/PasswordFile.h"
#include "zarn/cimxml/authentication/PasswordFileAuthenticator.h"

using namespace ZARN::CimXml;
using cimd_test::CommandResult;
using cimd_test::runCommand;

namespace {

CommandResult passwd(const std::vector<std::string>& args, const std::string& input = std::string()) {
  std::vector<std::string> argv{ZARN_CIMD_PASSWD_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, input);
}

bool accepts(const std::string& file, const std::string& user, const std::string& password) {
  PasswordFileAuthenticator auth(file);
  std::string error;
  return auth.load(&error) && auth.authenticate(user, password, "", &error) == AuthResult::Accepted;
}

TEST(PasswdTool, AddsChangesAndRemovesUsers) {
  zarn_test::TempDir dir;
  const std::string file = dir.file("users");
  ASSERT_EQ(passwd({"-f", file, "alice"}, "first\n").exitCode, 0);
  ASSERT_EQ(passwd({"-f", file, "bob"}, "bobs\n").exitCode, 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(accepts(file, "alice", "first"));
  EXPECT_EQ(zarn_test::readFile(file).find("first"), std::string::npos);

  // An operator's comment stays through changes.
  zarn_test::writeFile(file, zarn_test::readFile(file) + "# kept\n");
  CommandResult changed = passwd({"-f", file, "alice"}, "second\n");
  EXPECT_EQ(changed.exitCode, 0);
  EXPECT_NE(changed.out.find("changed alice"), std::string::npos) << changed.out;
  EXPECT_FALSE(accepts(file, "alice", "first"));
  EXPECT_TRUE(accepts(file, "alice", "second"));
  EXPECT_TRUE(accepts(file, "bob", "bobs"));

  EXPECT_EQ(passwd({"-f", file, "-d", "alice"}).exitCode, 0);
  EXPECT_FALSE(accepts(file, "alice", "second"));
  EXPECT_TRUE(accepts(file, "bob", "bobs"));
  EXPECT_NE(zarn_test::readFile(file).find("# kept\n"), std::string::npos);
  EXPECT_EQ(passwd({"-f", file, "-d", "alice"}).exitCode, 1);  // no longer there
}

TEST(PasswdTool, Refusals) {
  zarn_test::TempDir dir;
  const std::string file = dir.file("users");
  const struct {
    std::vector<std::string> args;
    const char* input;
    int exitCode;
  } cases[] = {
      {{"-f", file, "../root"}, "pw\n", 1},  // not a user name the host accepts
      {{"-f", file, "alice"}, "\n", 1},      // an empty password
      {{"-f", file, "alice"}, "", 1},        // none at all
      {{"-f", file}, "pw\n", 2},
      {{"-f", file, "alice", "bob"}, "pw\n", 2},
  };
  for (const auto& c : cases) {
    CommandResult r = passwd(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  }
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);  // nothing was written
  zarn_test::writeFile(file, "not a password file\n");
  EXPECT_EQ(passwd({"-f", file, "alice"}, "pw\n").exitCode, 1);
  EXPECT_EQ(zarn_test::readFile(file), "not a password file\n");
}

}  // namespace
