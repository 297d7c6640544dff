// How zarnctl reaches the host: the address, namespace, user and password,
// the certificate check, and one request at a time, each ending in an
// answer or in one failure line with its exit code.
//
// The address is --url, else the "cim_url" of the stack's settings
// (etc/zarn/zarn.xml or ZARN_CIM_URL, as the method-invocation tool reads
// it), else http://localhost:5988. The password comes from --password-file
// (a file only its owner may read) or the environment variable
// ZARN_PASSWORD, never from the command line, and is never printed.
#ifndef ZARN_TOOLS_ZARNCTL_CONNECTION_H
#define ZARN_TOOLS_ZARNCTL_CONNECTION_H

#include <string>
#include <vector>

#include "zarnctl/ExitCode.h"

namespace ZARN {
namespace Ctl {

struct ConnectionOptions {
  std::string url;  // empty: from the settings
  std::string nameSpace = "root/cimv2";
  std::string user;          // empty: no authentication
  std::string passwordFile;  // empty: ZARN_PASSWORD, else an empty password
  std::string caFile;        // empty: the system's CAs (cim_ca_file of the settings when the url is theirs)
  bool insecure = false;     // https without a certificate check
};

struct Reply {
  ExitCode code = kDone;  // kDone: `body` is the host's CIM-XML answer
  std::string failure;    // otherwise one line: "CONNECTION_ERROR: ..."
  std::string body;
};

class Connection {
 public:
  Connection() = default;
  ~Connection();  // wipes the password
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Resolves the address and reads the password. False with `failure` (a
  // line to print; nothing may be sent then, exit kUsage) when the
  // settings, the address or the password file cannot be used.
  bool open(const ConnectionOptions& options, std::string& failure);

  const std::string& endpoint() const { return m_endpoint; }
  const std::string& nameSpace() const { return m_options.nameSpace; }

  // Posts one CIM-XML request with the operation's headers.
  Reply post(const std::vector<std::string>& operationHeaders, const std::string& body) const;

 private:
  ConnectionOptions m_options;
  std::string m_endpoint;
  std::string m_password;
};

}  // namespace Ctl
}  // namespace ZARN

#endif
