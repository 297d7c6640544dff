// This test binary started again as a child process that runs one test of
// its own (a role), with a few environment variables, its output going to a
// file; the fault tests kill such children and look at what they left.
#ifndef ZARN_TESTS_FAULT_CHILDPROCESS_H
#define ZARN_TESTS_FAULT_CHILDPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>

namespace fault_test {

class ChildProcess {
 public:
  // Runs /proc/self/exe with --gtest_filter=`test` and `environment` added;
  // standard output and error go to `logPath`.
  ChildProcess(const std::string& test, const std::map<std::string, std::string>& environment,
               const std::string& logPath);
  // Kills the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  // SIGKILL and reap.
  void kill();
  // Waits up to `limit` for the child to end; its exit status (128 + signal
  // when killed), or -1 when it still runs.
  int wait(std::chrono::milliseconds limit);
  bool running();
  // What a child that does not end is doing, for a failure message: the
  // state and kernel wait channel of each of its threads, and their stacks
  // when gdb is installed.
  std::string describe() const;

 private:
  pid_t m_pid = -1;
  int m_status = -1;
};

// Appends one line to `path` with a single write, so that a line is either
// in the file whole or not at all, whenever the writer is killed.
void appendLine(const std::string& path, const std::string& line);

}  // namespace fault_test

#endif
