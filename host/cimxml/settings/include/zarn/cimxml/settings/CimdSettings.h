// The settings of zarn-cimd. They come from the settings file (by default
// "etc/zarn/zarn-cimd.xml" under the host's root, in the stack's XML
// property format) and then from --set NAME=VALUE on the command line:
//
//   <zarn-cimd><properties>
//     <property name="port" value="5988"/>
//   </properties></zarn-cimd>
//
//   name                  default
//   address               127.0.0.1
//   port                  5988 (0: any free port, printed at start)
//   threads               16      requests served at once (1-256)
//   max_request_size      4194304 bytes of request body (1024 to 1 GiB)
//   keep_alive_requests   100     requests on one connection before it closes
//   keep_alive_timeout    5       seconds an idle connection stays open
//   request_timeout       30      seconds to read a whole request, from its
//                                 first byte, or to write a response
//   header_timeout        10      seconds to read a request's headers, from
//                                 its first byte
//   max_connections       1024    connections open at once; more are closed
//   max_connections_per_address 64  the same from one client address
//   tls_certificate       (empty) PEM certificate (chain) for HTTPS
//   tls_private_key       (empty) its PEM private key; with both set, HTTPS
//                                 is served beside plain HTTP
//   indication_ca_file    (empty) PEM CA certificates that https listeners'
//                                 certificates are checked against; empty:
//                                 the system's CAs
//   https_address         127.0.0.1
//   https_port            5989 (0: any free port, printed at start)
//   allow_plain_http_credentials  false: with authentication on and address
//                                 beyond loopback, plain HTTP is refused
//                                 (403, no Basic challenge); true allows it
//   authentication        password_file | pam | none
//   password_file         etc/zarn/zarn-cimd.passwd
//   pam_service           zarn-cimd
//   pam_config_dir        (empty: the system's /etc/pam.d)
//   accept_session_tokens true: a password that is one of the user's live
//                                 session tokens (CreateSessionToken) logs
//                                 the user in too; false: passwords only
//   realm                 zarn-cimd   the realm of the Basic challenge
//   auth_cache_seconds    60      seconds an accepted user and password are
//                                 remembered (0-3600; 0: checked every time)
//   module_directory      <libdir>/cmpi
//   registration_file     share/zarn/schema/ZARN_Internal_Module.reg
//   class_files           share/zarn/schema/ZARN_Internal_Module-qualifiers.mof
//                         share/zarn/schema/ZARN_Internal_Module-base.mof
//                         share/zarn/schema/ZARN_Internal_Module.mof
//                         share/zarn/schema/ZARN_Internal_Module-interop.mof
//                         (separated by blanks or commas)
//   indication_queue_limit 1000   indications held for one listener that
//                                 cannot take them yet (1-1000000); the
//                                 oldest go first
//   log_level             info    off | error | warn | info | debug
//
// Relative paths are taken below the root. The root is $ZARN_ROOT when set,
// otherwise the tree the program is installed in (its bin/ directory's
// parent).
#ifndef ZARN_CIMXML_CIMDSETTINGS_H
#define ZARN_CIMXML_CIMDSETTINGS_H

#include <cstddef>
#include <string>
#include <vector>

#include "zarn/cimxml/common/HostLog.h"

namespace ZARN {
namespace CimXml {

enum class AuthMode { None, PasswordFile, Pam };

struct CimdSettings {
  std::string root;
  std::string address = "127.0.0.1";
  int port = 5988;
  int threads = 16;
  std::size_t maxRequestSize = 4 * 1024 * 1024;
  int keepAliveRequests = 100;
  int keepAliveTimeout = 5;
  int requestTimeout = 30;
  int headerTimeout = 10;
  int maxConnections = 1024;
  int maxConnectionsPerAddress = 64;
  std::string tlsCertificate;
  std::string tlsPrivateKey;
  std::string indicationCaFile;
  std::string httpsAddress = "127.0.0.1";
  int httpsPort = 5989;
  bool allowPlainHttpCredentials = false;
  AuthMode authentication = AuthMode::PasswordFile;
  std::string passwordFile;
  std::string pamService = "zarn-cimd";
  std::string pamConfigDirectory;
  bool acceptSessionTokens = true;
  std::string realm = "zarn-cimd";
  int authCacheSeconds = 60;
  std::string moduleDirectory;
  std::string registrationFile;
  std::vector<std::string> classFiles;
  std::size_t indicationQueueLimit = 1000;
  // Where the subscriptions of listeners are kept (not a setting: below the
  // root, beside the module's own state).
  std::string subscriptionDirectory;
  LogLevel logLevel = LogLevel::Info;
};

// The settings file below the root.
extern const char* const kSettingsFile;

// The defaults, with paths below `root`.
CimdSettings defaultSettings(const std::string& root);

// Sets one setting from its text; false with `error` for an unknown name
// or a value out of range.
bool applySetting(CimdSettings* settings, const std::string& name, const std::string& value,
                  std::string* error);

// Applies every property of the settings file.
bool loadSettingsFile(const std::string& path, CimdSettings* settings, std::string* error);

// "password_file", "pam", "none".
const char* authModeName(AuthMode mode);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMDSETTINGS_H
