// Authentication through PAM, with service files in a directory of the
// test's own (pam_start_confdir), so the system's PAM setup is not involved.
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "zarn/cimxml/authentication/PamAuthenticator.h"

using namespace ZARN::CimXml;

class Pam : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zarn_test::writeFile(dir.file("permit"), "auth required pam_permit.so\naccount required pam_permit.so\n"));
    ASSERT_TRUE(zarn_test::writeFile(dir.file("deny"), "auth required pam_deny.so\naccount required pam_permit.so\n"));
    ASSERT_TRUE(zarn_test::writeFile(dir.file("only-alice"),
                                     "auth required pam_succeed_if.so quiet user = alice\n"
                                     "account required pam_permit.so\n"));
    ASSERT_TRUE(zarn_test::writeFile(dir.file("no-account"),
                                     "auth required pam_permit.so\naccount required pam_deny.so\n"));
  }
  AuthResult check(const char* service, const std::string& user, const std::string& password = "pw") {
    PamAuthenticator auth(service, dir.path());
    std::string detail;
    return auth.authenticate(user, password, "127.0.0.1", &detail);
  }
  zarn_test::TempDir dir;
};

TEST_F(Pam, TheServiceDecides) {
  EXPECT_EQ(check("permit", "alice"), AuthResult::Accepted);
  EXPECT_EQ(check("deny", "alice"), AuthResult::Refused);
  EXPECT_EQ(check("only-alice", "alice"), AuthResult::Accepted);
  EXPECT_EQ(check("only-alice", "bob"), AuthResult::Refused);
  EXPECT_EQ(check("no-account", "alice"), AuthResult::Refused);  // the account check counts too
}

TEST_F(Pam, RefusesBeforeAskingPam) {
  // Even a service that lets everyone in gets no unusable name or empty password.
  EXPECT_EQ(check("permit", "../alice"), AuthResult::Refused);
  EXPECT_EQ(check("permit", ""), AuthResult::Refused);
  EXPECT_EQ(check("permit", "alice", ""), AuthResult::Refused);
}
