// A zarn-cimd process for a test: started on a free port of 127.0.0.1 (or
// the `address` among the settings) with the root and settings given, stopped (SIGTERM, then SIGKILL after a
// deadline) when the object goes. Its log goes to <root>/cimd.log.
#ifndef ZARN_TESTS_HOST_CIMXML_CIMDPROCESS_H
#define ZARN_TESTS_HOST_CIMXML_CIMDPROCESS_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace cimd_test {

class CimdProcess {
 public:
  // `settings` are more --set NAME=VALUE pairs; `environment` more
  // variables for the host (and the job runs it starts).
  CimdProcess(const std::string& root, const std::vector<std::pair<std::string, std::string>>& settings,
              const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~CimdProcess();
  CimdProcess(const CimdProcess&) = delete;
  CimdProcess& operator=(const CimdProcess&) = delete;

  // Whether it started and told its port.
  bool running() const { return m_port > 0; }
  int port() const { return m_port; }
  pid_t pid() const { return m_pid; }
  // The HTTPS port when it serves HTTPS (with a tls_certificate), else -1.
  int httpsPort() const { return m_httpsPort; }
  // What it printed before it failed to start, or its log.
  std::string log() const;

  // "http://[user:password@]127.0.0.1:PORT/NAMESPACE[:OBJECT]" for wbemcli.
  std::string url(const std::string& object, const std::string& credentials = std::string()) const;

  // Stops it and returns its exit status (-1 when it had to be killed).
  int stop();

 private:
  std::string m_root;
  pid_t m_pid = -1;
  int m_port = -1;
  int m_httpsPort = -1;
  std::string m_startOutput;
};

}  // namespace cimd_test

#endif
