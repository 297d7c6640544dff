/*
 * Runs the binary a second time under a fresh ZARN_ROOT before its main: the parent makes the
 * directory, forks, waits, cleans up and exits, while the child executes the same program. The
 * child finds ZARN_ROOT set and returns at once from the same constructor, which ends the
 * recursion.
 */
#include "support/PrivateRoot.h"

#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// argv of this process, read back from /proc: constructors get no arguments.
std::vector<std::string> ownArguments() {
  std::vector<std::string> args;
  FILE* in = std::fopen("/proc/self/cmdline", "rb");
  if (in == nullptr) return args;
  std::string arg;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(static_cast<char>(c));
    }
  }
  std::fclose(in);
  return args;
}

// Priority 101 runs before every default-priority initialiser of the binary,
// among them the core service of the module's code.
__attribute__((constructor(101))) void enterPrivateRoot() {
  const char* set = std::getenv("ZARN_ROOT");
  if (set != nullptr && set[0] != '\0') return;

  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/zarn-root-XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror("zarn: cannot make a private installation root");
    _exit(2);
  }
  const std::string root(buffer.data());
  if (zarn_prepare_private_root != nullptr) zarn_prepare_private_root(root.c_str());
  setenv("ZARN_ROOT", root.c_str(), 1);

  // The parent leaves through _exit, which does not flush stdio, so buffered text from the prepare
  // hook would be lost without this.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("zarn: fork");
    _exit(2);
  }
  if (child == 0) {
    std::vector<std::string> args = ownArguments();
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    std::perror("zarn: execv");
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt waitpid with EINTR; the loop then waits again.
  while (waitpid(child, &status, 0) < 0) {
  }
  if (std::getenv("ZARN_TEST_KEEP_ROOT") == nullptr) {
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  } else {
    std::fprintf(stderr, "private root kept: %s\n", root.c_str());
  }
  // A child killed by signal 11 gives 128 + 11 = 139, as a shell reports it. _exit also keeps the
  // parent from going on to main.
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace
