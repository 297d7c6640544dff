// Lets a user in whose password is one of their live session tokens: the
// tokens that ZARN_Authentication.CreateSessionToken hands out. A token is
// live while its session file (zarn/SessionFile.h) is there, is a regular
// file and is not stale under the session time-out; the file is looked at on
// every request (one lstat), so a login with a token ends the moment its
// session does (DeleteSessionToken, expiry), and no token is remembered
// anywhere.
//
// Only a password in the token's own form (a UUID of 36 characters) is
// looked up as a token. Everything else, and a token-shaped password that is
// no live session of that user, goes to the next authenticator (the password
// file or PAM, usually behind their cache) as a password.
#ifndef ZARN_CIMXML_SESSIONTOKENAUTHENTICATOR_H
#define ZARN_CIMXML_SESSIONTOKENAUTHENTICATOR_H

#include <cstdint>
#include <functional>
#include <string>

#include "zarn/cimxml/authentication/Authenticator.h"

namespace ZARN {
namespace CimXml {

class SessionTokenAuthenticator : public Authenticator {
 public:
  // `sessionDirectory` ends with "/"; `timeout` in seconds; `next` must
  // outlive this object. `now` gives seconds since the epoch (for tests).
  SessionTokenAuthenticator(std::string sessionDirectory, int64_t timeout, Authenticator& next,
                            std::function<int64_t()> now = std::function<int64_t()>());

  AuthResult authenticate(const std::string& user, const std::string& password,
                          const std::string& remoteAddress, std::string* detail) override;

 private:
  const std::string m_directory;
  const int64_t m_timeout;
  Authenticator& m_next;
  const std::function<int64_t()> m_now;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SESSIONTOKENAUTHENTICATOR_H
