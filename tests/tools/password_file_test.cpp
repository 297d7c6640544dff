#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cimclient/PasswordFile.h"
#include "support/TempDir.h"

using ZARN::CimClient::kMaxPasswordFileSize;
using ZARN::CimClient::readPasswordFile;

namespace {

const char* const kSecret = "s3cr3t-Pa55";

std::string passwordFile(const zarn_test::TempDir& dir, const std::string& content, mode_t mode) {
  std::string path = dir.file("password");
  EXPECT_TRUE(zarn_test::writeFile(path, content));
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  return path;
}

}  // namespace

TEST(PasswordFile, OwnerOnlyFilesAreReadWithoutTheTrailingLineBreak) {
  zarn_test::TempDir dir;
  struct Case {
    std::string content;
    mode_t mode;
    std::string password;
  };
  const std::vector<Case> cases = {
      {"s3cr3t\n", 0600, "s3cr3t"},
      {"s3cr3t\r\n", 0400, "s3cr3t"},
      {"with blanks and = signs \n\n", 0600, "with blanks and = signs "},
      {"", 0600, ""},
  };
  for (const Case& c : cases) {
    std::string path = passwordFile(dir, c.content, c.mode);
    std::string password, error;
    EXPECT_TRUE(readPasswordFile(path, password, error)) << error;
    EXPECT_EQ(password, c.password);
  }
}

TEST(PasswordFile, RefusesFilesOthersCanReachWithoutRevealingThem) {
  zarn_test::TempDir dir;
  for (mode_t mode : {0640, 0604, 0644, 0620, 0602, 0610, 0601, 0666}) {
    SCOPED_TRACE(mode);
    std::string path = passwordFile(dir, kSecret, mode);
    std::string password = "stale", error;
    EXPECT_FALSE(readPasswordFile(path, password, error));
    EXPECT_TRUE(password.empty());
    EXPECT_NE(error.find("the password file " + path + " is accessible by others"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("chmod 600"), std::string::npos);
    EXPECT_EQ(error.find(kSecret), std::string::npos);
  }
}

TEST(PasswordFile, RefusesWhatIsNotASmallRegularFile) {
  zarn_test::TempDir dir;
  std::string password, error;

  EXPECT_FALSE(readPasswordFile(dir.file("missing"), password, error));
  EXPECT_NE(error.find("cannot open the password file " + dir.file("missing")), std::string::npos)
      << error;

  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
  EXPECT_FALSE(readPasswordFile(dir.file("sub"), password, error));
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;

  std::string path =
      passwordFile(dir, std::string(static_cast<std::size_t>(kMaxPasswordFileSize) + 1, 'x'), 0600);
  EXPECT_FALSE(readPasswordFile(path, password, error));
  EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
  EXPECT_TRUE(password.empty());
}
