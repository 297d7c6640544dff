// Runs one test binary with a private installation root.
//
// The libraries read ZARN_ROOT once when they are loaded, and some test
// binaries construct the core service during their own static
// initialisation, so the root must be in the environment before the test
// process starts. CTest therefore starts every test through this launcher,
// which links nothing of the system: it makes a fresh temporary root, runs the
// test with ZARN_ROOT pointing at it, removes the root afterwards (unless
// ZARN_TEST_KEEP_ROOT is set) and passes the test's status on.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TEST-BINARY [ARGS...]\n", argv[0]);
    return 2;
  }
  std::string root = zarn_test::makeTempDir("zarn-root");
  if (root.empty()) {
    std::perror("mkdtemp");
    return 2;
  }
  setenv("ZARN_ROOT", root.c_str(), 1);
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    zarn_test::removeTree(root);
    return 2;
  }
  if (child == 0) {
    execv(argv[1], argv + 1);
    std::perror("execv");
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (std::getenv("ZARN_TEST_KEEP_ROOT") == nullptr) {
    zarn_test::removeTree(root);
  } else {
    std::fprintf(stderr, "test root kept: %s\n", root.c_str());
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
