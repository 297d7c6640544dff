/*
 * Runs a child program with its three standard streams on pipes and gathers both outputs until
 * they close or the time is up. The input is written and closed first, then one poll loop drains
 * standard output and standard error together, and finally the child is reaped. exitCode stays -1
 * if the pipes cannot be made, the deadline passes or a signal ends the child.
 */
#include "Command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace cimd_test {

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input, int timeoutSeconds) {
  CommandResult result;
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv() does not search PATH, so argv[0] must be a path to the program, and argv must not be
    // empty. A failed start shows up as exit code 127.
    execv(args[0], args.data());
    _exit(127);
  }
  // The child has its own copies of these ends. If the parent kept the write ends, the loop below
  // would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!input.empty()) {
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
  }
  // Gives the program end of file on its standard input, also when there was no input to write.
  close(in[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // Watching both pipes at once keeps the program from blocking on a full one while the other is
  // being read.
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A pipe whose writer has gone may report POLLHUP without POLLIN; it must still be read to
      // get the 0 that closes it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll() skips negative descriptors, so the other stream can go on alone.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!killed && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

CommandResult wbemcli(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{ZARN_WBEMCLI};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runCommand(argv);
}

}  // namespace cimd_test
