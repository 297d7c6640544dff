// Whether a process still runs, for tests of commands that must end with
// everything they started.
#ifndef ZARN_TESTS_LIBS_ZARN_COMMON_PROCESSRUNS_H
#define ZARN_TESTS_LIBS_ZARN_COMMON_PROCESSRUNS_H

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zarn_test {

// True while `pid` exists and is no zombie: an ended process whose parent
// died stays a zombie for good where the init process does not reap orphans.
inline bool processRuns(pid_t pid) {
  if (pid <= 1 || kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(')');
  if (name == std::string::npos || name + 2 >= text.size()) return false;  // gone meanwhile
  return text[name + 2] != 'Z' && text[name + 2] != 'X';
}

// The pid a command printed on the last line of `output`; 0 when none.
inline pid_t lastPrintedPid(const std::string& output) {
  std::string text = output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t start = text.rfind('\n');
  return static_cast<pid_t>(std::atol(text.c_str() + (start == std::string::npos ? 0 : start + 1)));
}

}  // namespace zarn_test

#endif
