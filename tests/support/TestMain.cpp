// Entry point of every test binary.
//
// The library reads ZARN_ROOT once when it is loaded, so the installation root
// must be in the environment before the process starts. When it is not set,
// this main makes a fresh temporary root, runs the same binary again as a child
// with ZARN_ROOT pointing at it, removes the root afterwards and passes the
// child's status on. A test therefore never writes to the real installation.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

int main(int argc, char** argv) {
  if (std::getenv("ZARN_ROOT") == nullptr) {
    std::string root = zarn_test::makeTempDir("zarn-root");
    if (root.empty()) {
      std::perror("mkdtemp");
      return 2;
    }
    setenv("ZARN_ROOT", root.c_str(), 1);
    setenv("ZARN_TEST_OWNS_ROOT", "1", 1);
    pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 2;
    }
    if (child == 0) {
      execv("/proc/self/exe", argv);
      std::perror("execv");
      _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (std::getenv("ZARN_TEST_KEEP_ROOT") == nullptr) zarn_test::removeTree(root);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
