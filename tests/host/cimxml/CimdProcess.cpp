#include "CimdProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "HostRootLayout.h"
#include "support/TempDir.h"

namespace cimd_test {

namespace {

const char kServing[] = "serving http://";
const char kServingHttps[] = "serving https://";

// The port of "serving http://ADDRESS:PORT/cimom" (the ADDRESS may hold
// colons), or -1 without that line.
int servedPort(const std::string& output, const char* serving) {
  const std::string::size_type at = output.find(serving);
  if (at == std::string::npos) return -1;
  const std::string::size_type path = output.find("/cimom", at);
  const std::string::size_type colon = output.rfind(':', path);
  if (path == std::string::npos || colon == std::string::npos || colon < at) return -1;
  return std::atoi(output.c_str() + colon + 1);
}

}  // namespace

CimdProcess::CimdProcess(const std::string& root, const std::vector<std::pair<std::string, std::string>>& settings,
                         const std::vector<std::pair<std::string, std::string>>& environment)
    : m_root(root) {
  std::vector<std::string> argv{ZARN_CIMD_PROGRAM};
  for (const std::string& a : hostArguments()) argv.push_back(a);
  for (const auto& s : settings) {
    argv.push_back("--set");
    argv.push_back(s.first + "=" + s.second);
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  const std::string logFile = root + "/cimd.log";
  m_pid = fork();
  if (m_pid == 0) {
    setenv("ZARN_ROOT", root.c_str(), 1);
    for (const auto& e : environment) setenv(e.first.c_str(), e.second.c_str(), 1);
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out[1], 1);
    if (log >= 0) dup2(log, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  // Read the first line: the address it serves, or nothing when it ends;
  // with HTTPS, the second line tells that address.
  bool https = false;
  for (const auto& s : settings) https = https || s.first == "tls_certificate";
  // A sanitizer build on a busy machine may take its time; only a hang takes minutes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  auto lines = [this] { return std::count(m_startOutput.begin(), m_startOutput.end(), '\n'); };
  while (lines() < (https ? 2 : 1)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    struct pollfd p = {out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[512];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    m_startOutput.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  m_port = servedPort(m_startOutput, kServing);
  m_httpsPort = servedPort(m_startOutput, kServingHttps);
}

CimdProcess::~CimdProcess() { stop(); }

std::string CimdProcess::log() const { return m_startOutput + zarn_test::readFile(m_root + "/cimd.log"); }

std::string CimdProcess::url(const std::string& object, const std::string& credentials) const {
  return "http://" + (credentials.empty() ? std::string() : credentials + "@") + "127.0.0.1:" +
         std::to_string(m_port) + "/" + object;
}

int CimdProcess::stop() {
  if (m_pid <= 0) return -1;
  kill(m_pid, SIGTERM);
  int status = 0;
  // The host's grace for its connections is seconds; only a hang takes a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pid_t done = 0;
  while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    status = -1;
  }
  m_pid = -1;
  m_port = -1;
  m_httpsPort = -1;
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace cimd_test
