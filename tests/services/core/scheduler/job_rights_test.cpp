// The lists of users and groups that say who may schedule jobs and who
// administers them, and their defaults.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <zarn/InstallRoot.h>

#include "JobRights.h"
#include "support/TempDir.h"

using cimple::Job_Rights;
using cimple::Principal_List;

namespace {

void writeSettings(const std::string& properties) {
  ASSERT_TRUE(zarn_test::writeFile(ZARN::installPath("etc/zarn/zarn.xml"),
                                   "<?xml version=\"1.0\" ?>\n<ZARN-service><properties>" + properties +
                                       "</properties></ZARN-service>\n"));
}

// The name of the group with number `gid`, and of a user that group is the
// primary group of (root's: gid 0 on every Linux).
std::string groupName(gid_t gid) {
  const struct group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::string();
}

TEST(PrincipalList, NamesAndGroupsSeparatedByBlanks) {
  const Principal_List list("  alice\tbob\n@" + groupName(0) + "  @no-such-group-here ");
  EXPECT_EQ(4u, list.entries().size());
  struct Case {
    const char* user;
    bool contained;
  } const cases[] = {
      {"alice", true},  {"bob", true},      {"root", true},  // root's primary group is group 0
      {"Alice", false}, {"alic", false},    {"", false},     {"@", false},
      {"nobody", false},  // a user outside every named group
  };
  for (const Case& c : cases) EXPECT_EQ(c.contained, list.contains(c.user)) << c.user;
  EXPECT_FALSE(Principal_List("").contains("alice"));
  // "*" is every user there is, and no one when there is nobody.
  EXPECT_TRUE(Principal_List("*").contains("alice"));
  EXPECT_TRUE(Principal_List("bob *").contains("nobody"));
  EXPECT_FALSE(Principal_List("*").contains(""));
  EXPECT_FALSE(Principal_List("**").contains("alice"));
  EXPECT_FALSE(Principal_List("@").contains("root"));
}

TEST(PrincipalList, SupplementaryGroupMembers) {
  // Any group with a listed member will do; the machine may have none.
  setgrent();
  const struct group* g;
  std::string group, member;
  while ((g = getgrent()) != nullptr) {
    if (g->gr_mem != nullptr && g->gr_mem[0] != nullptr) {
      group = g->gr_name;
      member = g->gr_mem[0];
      break;
    }
  }
  endgrent();
  if (group.empty()) GTEST_SKIP() << "no group of this machine lists members";
  EXPECT_TRUE(Principal_List("@" + group).contains(member));
}

TEST(JobRightsSettings, EveryUserSchedulesByDefaultAndExplicitListsRestrictIt) {
  writeSettings("<property name=\"cim_user\" value=\"scheduler\"/>");
  Job_Rights defaults = Job_Rights::current();
  for (const char* user : {"root", "scheduler", "alice", "eve"}) EXPECT_TRUE(defaults.mayCreate(user)) << user;
  EXPECT_FALSE(defaults.mayCreate(""));
  EXPECT_TRUE(defaults.isAdmin("root"));
  EXPECT_FALSE(defaults.isAdmin("scheduler"));
  EXPECT_FALSE(defaults.isAdmin("alice"));
  EXPECT_FALSE(defaults.mayTouch("eve", "alice"));  // seeing and deleting stay as they were

  writeSettings("<property name=\"job_users\" value=\"alice bob\"/><property name=\"job_admins\" value=\"keeper\"/>");
  Job_Rights set = Job_Rights::current();
  EXPECT_TRUE(set.mayCreate("alice"));
  EXPECT_TRUE(set.mayCreate("keeper"));  // administrators may schedule too
  EXPECT_FALSE(set.mayCreate("root"));
  EXPECT_FALSE(set.isAdmin("root"));

  // An owner touches their own jobs; a job without owner is the administrators'.
  EXPECT_TRUE(set.mayTouch("alice", "alice"));
  EXPECT_FALSE(set.mayTouch("bob", "alice"));
  EXPECT_FALSE(set.mayTouch("alice", ""));
  EXPECT_TRUE(set.mayTouch("keeper", ""));
  EXPECT_TRUE(set.mayTouch("keeper", "alice"));
}

}  // namespace
