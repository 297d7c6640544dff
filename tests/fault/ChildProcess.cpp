/*
 * Forks and executes the running binary again for one gtest role, then follows that child by its
 * pid and its recorded exit status. The child is reaped in wait() alone, which stores the status;
 * kill(), running() and the destructor go through it, and later calls answer from m_status.
 * describe() looks at the child from outside, through /proc and gdb, and changes none of this
 * state.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <thread>
#include <vector>

namespace fault_test {

ChildProcess::ChildProcess(const std::string& test, const std::map<std::string, std::string>& environment,
                           const std::string& logPath) {
  const std::string filter = "--gtest_filter=" + test;
  m_pid = fork();
  // The parent leaves here, also when fork failed and m_pid is -1; everything below runs in the
  // child.
  if (m_pid != 0) return;
  for (const auto& entry : environment) setenv(entry.first.c_str(), entry.second.c_str(), 1);
  // O_CLOEXEC drops this descriptor at exec, while the copies dup2 makes do not inherit the flag
  // and stay open.
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log >= 0) {
    dup2(log, 1);
    dup2(log, 2);
  }
  execl("/proc/self/exe", "fault-child", filter.c_str(), static_cast<char*>(nullptr));
  // Reached only when execl failed. _exit skips the exit handlers and stdio buffers copied from
  // the parent, which sees status 127.
  _exit(127);
}

ChildProcess::~ChildProcess() {
  if (m_pid > 0 && m_status < 0) kill();
}

void ChildProcess::kill() {
  // A recorded status means the pid is already reaped and may belong to another process, so no
  // signal may go out.
  if (m_pid <= 0 || m_status >= 0) return;
  ::kill(m_pid, SIGKILL);
  wait(std::chrono::hours(1));
}

int ChildProcess::wait(std::chrono::milliseconds limit) {
  if (m_pid <= 0) return -1;
  if (m_status >= 0) return m_status;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 128 + 9 = 137.
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return m_status;
    }
    if (done < 0 && errno != EINTR) return -1;
    // Tested after waitpid, so a limit of 0 still polls once, which is what running() relies on.
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool ChildProcess::running() { return wait(std::chrono::milliseconds(0)) < 0; }

namespace {

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::string ChildProcess::describe() const {
  if (m_pid <= 0) return "no child";
  std::ostringstream out;
  const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const std::string task = tasks + "/" + entry->d_name;
      out << "thread " << entry->d_name << ": " << firstLine(task + "/stat") << " wchan=" << firstLine(task + "/wchan")
          << "\n";
    }
    closedir(dir);
  }
  // With -batch gdb ends after the command, and the input from /dev/null keeps it from waiting for
  // an answer.
  if (access("/usr/bin/gdb", X_OK) == 0) {
    const std::string command = "/usr/bin/gdb -p " + std::to_string(m_pid) +
                                " -batch -nx -ex 'thread apply all bt' 2>&1 </dev/null";
    if (FILE* gdb = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t got; (got = fread(buffer, 1, sizeof buffer, gdb)) > 0;) out.write(buffer, static_cast<std::streamsize>(got));
      pclose(gdb);
    }
  }
  return out.str();
}

void appendLine(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) < 0) {
  }
  close(fd);
}

}  // namespace fault_test
