#include "zarn/Exec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "zarn/Logging.h"

namespace ZARN {
namespace Util {

namespace {

// "e" makes the parent's end of the pipe close-on-exec, so children started
// by other threads at the same time do not inherit it (an inherited write end
// would keep the pipe open after our command has ended).
constexpr const char* kPipeMode = "re";

// A name that the shell accepts in "export NAME=...": a letter or underscore,
// then letters, digits and underscores.
bool isShellName(const std::string& name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string scriptText(const std::string& command, const std::string& directory,
                       const std::map<std::string, std::string>& environment) {
  std::string text;
  for (const auto& entry : environment) {
    if (!isShellName(entry.first)) {
      // The value is not named: configuration values may be secrets.
      ZARN_LOG(ZARN_LOG_WARN, "Skipping environment variable with an invalid name: " << entry.first);
      continue;
    }
    text += "export " + entry.first + "=" + shellQuote(entry.second) + "\n";
  }
  // A failed change of directory must not run the command somewhere else.
  if (!directory.empty()) text += "cd -- " + shellQuote(directory) + " || exit 1\n";
  text += command + "\n";
  return text;
}

}  // namespace

std::string shellQuote(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

int execute(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), kPipeMode);
  if (pipe == nullptr) {
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to execute " << logValue(command));
    return -1;
  }
  char buffer[4096];
  for (;;) {
    size_t got = fread(buffer, 1, sizeof buffer, pipe);
    output.append(buffer, got);
    if (got == sizeof buffer) continue;
    if (ferror(pipe) && errno == EINTR) {
      clearerr(pipe);
      continue;
    }
    break;
  }
  return pclose(pipe);
}

int execute_no_wait(const std::string& command) {
  FILE* pipe = popen(command.c_str(), kPipeMode);
  if (pipe == nullptr) {
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to execute " << logValue(command));
    return -1;
  }
  pclose(pipe);
  return 0;
}

int execute(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr) return -1;
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execv(argv[0], const_cast<char* const*>(argv));
    // Never back into the caller's code, and no atexit handlers or flushing
    // of buffers that belong to the parent.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int system_env(const std::string& command, const std::string& directory,
               std::map<std::string, std::string> environment) {
  char path[] = "/tmp/ZARNXXXXXX";
  // Close-on-exec: children that other threads start must not keep the
  // script open.
  int fd = mkostemp(path, O_CLOEXEC);
  if (fd < 0) {
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to create temp file");
    return -1;
  }
  // Written through the descriptor mkostemp made rather than reopened by name.
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(path);
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to create temp file" << path);
    return -1;
  }
  const std::string text = scriptText(command, directory, environment);
  bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  written = fchmod(fd, 0700) == 0 && written;
  written = fclose(file) == 0 && written;
  if (!written) {
    // A half-written script could run the command without its variables or
    // in the wrong directory: better not to run it at all.
    unlink(path);
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to write temp file " << path);
    return -1;
  }
  // The shell reads the script rather than executing the file: a child that
  // another thread is starting at this moment may still hold a copy of our
  // descriptor until its exec, and executing a file open for writing fails
  // ("text file busy"). Reading it also works where /tmp is mounted noexec.
  const std::string run = std::string("/bin/sh ") + path;
  int status = system(run.c_str());
  unlink(path);
  return status;
}

}  // namespace Util
}  // namespace ZARN
