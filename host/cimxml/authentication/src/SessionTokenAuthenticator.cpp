/*
 * Accepts a live session token given in place of the password and leaves other logins to the next
 * authenticator. A password shaped like a token but not live for this user is still passed on, as
 * it may be an ordinary password.
 */
#include "zarn/cimxml/authentication/SessionTokenAuthenticator.h"

#include <utility>

#include "zarn/SessionFile.h"

namespace ZARN {
namespace CimXml {

SessionTokenAuthenticator::SessionTokenAuthenticator(std::string sessionDirectory, int64_t timeout,
                                                     Authenticator& next, std::function<int64_t()> now)
    : m_directory(std::move(sessionDirectory)),
      m_timeout(timeout),
      m_next(next),
      m_now(now ? std::move(now) : std::function<int64_t()>(ZARN::sessionClockSeconds)) {}

AuthResult SessionTokenAuthenticator::authenticate(const std::string& user, const std::string& password,
                                                   const std::string& remoteAddress, std::string* detail) {
  if (!isAcceptableUserName(user) || !ZARN::isSessionToken(password))
    return m_next.authenticate(user, password, remoteAddress, detail);
  if (ZARN::checkSession(m_directory, user, password, m_timeout, m_now()) == ZARN::SessionState::Live)
    return AuthResult::Accepted;
  const AuthResult result = m_next.authenticate(user, password, remoteAddress, detail);
  // Only a refusal gets the addition: "wrong password" becomes "wrong password; no live session
  // token of the user". An unavailable result keeps its own reason.
  if (result == AuthResult::Refused && detail != nullptr)
    *detail += detail->empty() ? "no live session token of the user" : "; no live session token of the user";
  return result;
}

}  // namespace CimXml
}  // namespace ZARN
