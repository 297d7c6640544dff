// Who may call: HTTP Basic credentials, the user names the host accepts, the
// password file with its hashes, and the authenticator over it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"
#include "zarn/cimxml/authentication/BasicCredentials.h"
#include "zarn/cimxml/authentication/PasswordFile.h"
#include "zarn/cimxml/authentication/PasswordFileAuthenticator.h"

using namespace ZARN::CimXml;

TEST(BasicCredentials, ReadsUserAndPassword) {
  const struct {
    const char* header;
    bool ok;
    const char* user;
    const char* password;
  } cases[] = {
      {"Basic YWxpY2U6c2VjcmV0", true, "alice", "secret"},      // alice:secret
      {"basic   YWxpY2U6YTpiOmM= ", true, "alice", "a:b:c"},    // the password keeps its ':'
      {"Basic OnB3", true, "", "pw"},                           // ":pw"
      {"Basic YWxpY2U=", false, "", ""},                        // "alice": no ':'
      {"Bearer YWxpY2U6c2VjcmV0", false, "", ""},
      {"Basic YWxpY2U6c2VjcmV0=", false, "", ""},               // bad padding
      {"Basic YWxp*2U6c2VjcmV0", false, "", ""},
      {"Basic", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    BasicCredentials cred;
    EXPECT_EQ(parseBasicCredentials(c.header, &cred), c.ok);
    if (c.ok) {
      EXPECT_EQ(cred.user, c.user);
      EXPECT_EQ(cred.password, c.password);
    }
  }
}

TEST(UserNames, OnlyPortableNamesBecomeAPrincipal) {
  for (const char* good : {"alice", "svc.backup", "a_b-c", "A1", "x"}) EXPECT_TRUE(isAcceptableUserName(good)) << good;
  for (const char* bad : {"", ".", "..", "../etc", "a/b", "-rf", "al ice", "al:ice", "al\nice",
                          "\xC3\xA9t\xC3\xA9"})
    EXPECT_FALSE(isAcceptableUserName(bad)) << bad;
  EXPECT_FALSE(isAcceptableUserName(std::string(65, 'a')));
}

TEST(PasswordFile, HashesAreSaltedAndVerify) {
  std::string a, b;
  ASSERT_TRUE(hashPassword("correct horse", &a));
  ASSERT_TRUE(hashPassword("correct horse", &b));
  EXPECT_EQ(a.compare(0, 3, "$6$"), 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(verifyPassword("correct horse", a));
  EXPECT_TRUE(verifyPassword("correct horse", b));
  EXPECT_FALSE(verifyPassword("correct horsE", a));
  EXPECT_FALSE(verifyPassword("", a));
  EXPECT_FALSE(verifyPassword("correct horse", "plain text"));
  EXPECT_FALSE(verifyPassword(std::string("correct horse\0x", 15), a));
}

TEST(PasswordFile, ParsesUsersAndNamesTheBadLine) {
  std::string hash;
  ASSERT_TRUE(hashPassword("pw", &hash));
  std::vector<PasswordEntry> entries;
  std::string error;
  ASSERT_TRUE(parsePasswordFile("# users\n\nalice:" + hash + "\r\nbob:" + hash + "\n", &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].user, "bob");
  EXPECT_EQ(entries[1].hash, hash);

  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"alice\n", "line 1 is not 'user:hash'"},
      {"# x\n../x:" + hash + "\n", "line 2: the user name is not acceptable"},
      {"alice:$1$abc$def\n", "line 1: the hash is not a crypt SHA-512 hash ($6$...)"},
      {"alice:secret\n", "line 1: the hash is not a crypt SHA-512 hash ($6$...)"},
      {"alice:" + hash + "\nalice:" + hash + "\n", "line 2: user alice is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(parsePasswordFile(c.text, &entries, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find(hash), std::string::npos);
  }
}

class PasswordFileUsers : public ::testing::Test {
 protected:
  void writeUsers(const std::string& text, mode_t mode = 0600) {
    ASSERT_TRUE(zarn_test::writeFile(path, text));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  std::string line(const std::string& user, const std::string& password) {
    std::string hash;
    EXPECT_TRUE(hashPassword(password, &hash));
    return user + ":" + hash + "\n";
  }
  AuthResult check(PasswordFileAuthenticator& auth, const std::string& user, const std::string& pw) {
    std::string detail;
    return auth.authenticate(user, pw, "127.0.0.1", &detail);
  }

  zarn_test::TempDir dir;
  std::string path = dir.file("users");
};

TEST_F(PasswordFileUsers, AcceptsOnlyTheRightPassword) {
  writeUsers(line("alice", "a-pw") + line("bob", "b-pw"));
  PasswordFileAuthenticator auth(path);
  std::string error;
  ASSERT_TRUE(auth.load(&error)) << error;
  EXPECT_EQ(check(auth, "alice", "a-pw"), AuthResult::Accepted);
  EXPECT_EQ(check(auth, "bob", "b-pw"), AuthResult::Accepted);
  EXPECT_EQ(check(auth, "alice", "b-pw"), AuthResult::Refused);
  EXPECT_EQ(check(auth, "carol", "a-pw"), AuthResult::Refused);
  EXPECT_EQ(check(auth, "Alice", "a-pw"), AuthResult::Refused);
  std::string detail;
  EXPECT_EQ(auth.authenticate("alice", "wrong", "", &detail), AuthResult::Refused);
  EXPECT_EQ(detail, "wrong password");
}

// Each rewrite below changes the file's size, so it is seen as changed even
// within one tick of the file system's clock.
TEST_F(PasswordFileUsers, SeesChangesAndKeepsUsersWhenTheFileBreaks) {
  writeUsers(line("alice", "a-pw"));
  PasswordFileAuthenticator auth(path);
  std::string error;
  ASSERT_TRUE(auth.load(&error)) << error;
  EXPECT_EQ(check(auth, "bob", "b-pw"), AuthResult::Refused);

  writeUsers(line("alice", "a-pw") + line("bob", "b-pw"));
  EXPECT_EQ(check(auth, "bob", "b-pw"), AuthResult::Accepted);

  writeUsers("this is not a password file at all\n");
  std::string detail;
  EXPECT_EQ(auth.authenticate("bob", "b-pw", "", &detail), AuthResult::Accepted);
  EXPECT_NE(detail.find("the users read before stay"), std::string::npos) << detail;

  writeUsers(line("carol", "c-pw"));
  EXPECT_EQ(check(auth, "carol", "c-pw"), AuthResult::Accepted);
  EXPECT_EQ(check(auth, "alice", "a-pw"), AuthResult::Refused);  // removed users are out
}

TEST_F(PasswordFileUsers, RefusesFilesOthersMayWriteOrThatAreMissing) {
  writeUsers(line("alice", "a-pw"), 0620);
  PasswordFileAuthenticator auth(path);
  std::string error;
  EXPECT_FALSE(auth.load(&error));
  EXPECT_NE(error.find("may be written by its group or others"), std::string::npos) << error;

  PasswordFileAuthenticator missing(dir.file("nothing"));
  EXPECT_FALSE(missing.load(&error));
  EXPECT_NE(error.find("zarn-cimd-passwd"), std::string::npos) << error;

  std::vector<PasswordEntry> entries;
  EXPECT_FALSE(readPasswordFile(dir.path(), &entries, &error));
}
