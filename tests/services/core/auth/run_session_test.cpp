// The session a job run logs in with: made for the owner, handed over
// through a pipe, ended with the object, and found again after a crash.
#include "RunSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "SessionStore.h"
#include "session_support.h"
#include "support/TempDir.h"
#include "zarn/SessionFile.h"

using cimple::processSessionStore;
using cimple::Run_Session;

namespace {

// The session directory of the test's private root, made the way an
// installation has it.
std::set<std::string> sessions() {
  const std::string keep = processSessionStore().directory() + ".keep";
  EXPECT_TRUE(zarn_test::writeFile(keep, ""));
  unlink(keep.c_str());
  return zarn_test::listDir(processSessionStore().directory());
}

std::string readAll(int fd) {
  std::string text;
  char buffer[128];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// A pid that no process has: a child's, after it was reaped.
pid_t goneProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

void plant(const std::string& name, const std::string& content) {
  ASSERT_TRUE(zarn_test::writeFile(processSessionStore().directory() + name, content));
}

}  // namespace

TEST(RunSession, AMarkedSessionOfTheOwnerForAsLongAsTheRunLasts) {
  const std::set<std::string> before = sessions();
  std::string token;
  {
    Run_Session session("alice");
    ASSERT_TRUE(session.ok());
    EXPECT_GT(session.tokenFd(), cimple::kRunTokenFd);
    EXPECT_TRUE(fcntl(session.tokenFd(), F_GETFD) & FD_CLOEXEC);  // no other child inherits it
    const std::string line = readAll(session.tokenFd());
    ASSERT_EQ(line.size(), ZARN::kSessionTokenLength + 1);
    EXPECT_EQ(line.back(), '\n');
    token = line.substr(0, ZARN::kSessionTokenLength);
    ASSERT_TRUE(ZARN::isSessionToken(token));
    EXPECT_EQ(ZARN::checkSession(processSessionStore().directory(), "alice", token, 3600,
                                 ZARN::sessionClockSeconds()),
              ZARN::SessionState::Live);
    EXPECT_EQ(sessions().size(), before.size() + 1);
    // Marked as a run's, with the process that runs it.
    EXPECT_EQ(zarn_test::readFile(processSessionStore().path("alice", token)),
              "zarn job run " + std::to_string(getpid()) + "\n");
  }
  EXPECT_EQ(sessions(), before);  // ended with the run
}

TEST(RunSession, ARunWhoseOwnerCannotHaveASessionDoesNotStart) {
  for (const char* owner : {"", "..", "a/b"}) {
    Run_Session session(owner);
    EXPECT_FALSE(session.ok()) << owner;
  }
}

TEST(RunSession, LeftoversOfGoneProcessesAreRemovedAtStartAndNothingElse) {
  sessions();
  const std::string dead = std::to_string(goneProcess());
  const std::string parent = std::to_string(getppid());
  const std::string self = std::to_string(getpid());
  plant("alice-11111111-2222-3333-4444-555555555555", "");                          // a client's
  plant("alice-22222222-2222-3333-4444-555555555555", "zarn job run " + dead + "\n");  // a crashed run
  plant("bob-33333333-2222-3333-4444-555555555555", "zarn job run " + self + "\n");    // this process's, before any run
  plant("bob-44444444-2222-3333-4444-555555555555", "zarn job run " + parent + "\n");  // a live process's
  plant("bob-55555555-2222-3333-4444-555555555555", "something else\n");
  plant("bob-66666666-2222-3333-4444-555555555555", "zarn job run 12x\n");
  plant("short-name", "zarn job run " + dead + "\n");
  EXPECT_EQ(cimple::removeLeftoverRunSessions(), 2);
  const std::set<std::string> left = sessions();
  EXPECT_EQ(left.count("alice-22222222-2222-3333-4444-555555555555"), 0u);
  EXPECT_EQ(left.count("bob-33333333-2222-3333-4444-555555555555"), 0u);
  for (const char* kept : {"alice-11111111-2222-3333-4444-555555555555", "bob-44444444-2222-3333-4444-555555555555",
                           "bob-55555555-2222-3333-4444-555555555555", "bob-66666666-2222-3333-4444-555555555555",
                           "short-name"})
    EXPECT_EQ(left.count(kept), 1u) << kept;
}
