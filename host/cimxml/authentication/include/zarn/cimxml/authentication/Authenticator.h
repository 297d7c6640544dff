// Checks the user name and password a client sent with HTTP Basic.
//
// The user name that passes becomes the request's "CMPIPrincipal", and
// providers build file names from it (the session files of the
// authentication provider), so only portable user names are ever accepted:
// letters, digits, '.', '_' and '-', not starting with '-' and not "." or
// "..", at most 64 characters.
#ifndef ZARN_CIMXML_AUTHENTICATOR_H
#define ZARN_CIMXML_AUTHENTICATOR_H

#include <string>

namespace ZARN {
namespace CimXml {

enum class AuthResult {
  Accepted,
  Refused,      // wrong user name or password, or a user name not accepted
  Unavailable,  // the check itself failed (password file unreadable, PAM error)
};

class Authenticator {
 public:
  virtual ~Authenticator() = default;
  // `remoteAddress` is for the log and for PAM's PAM_RHOST. `detail` says
  // why a user was refused, for the host's log; it never holds the password.
  virtual AuthResult authenticate(const std::string& user, const std::string& password,
                                  const std::string& remoteAddress, std::string* detail) = 0;
};

bool isAcceptableUserName(const std::string& user);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_AUTHENTICATOR_H
