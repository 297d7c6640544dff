// The authentication provider as a client reaches it: the built module,
// loaded by the in-house broker, called with a principal in the context.
#ifndef ZARN_TESTS_AUTH_AUTH_BROKER_H
#define ZARN_TESTS_AUTH_AUTH_BROKER_H

#include <cstdint>
#include <optional>
#include <string>

#include "zarn/host/Broker.h"

namespace zarn_test {

struct TokenResult {
  bool ok = false;             // the request itself succeeded (status 0)
  int64_t returnValue = -1;    // -1: none came back
  std::optional<std::string> token;  // the Token out-parameter, when present
};

class AuthBroker {
 public:
  // Loads the module and registers the provider; check ready() before use.
  AuthBroker();

  bool ready() const { return m_ready; }

  TokenResult create(const ZARN::Host::CallContext& ctx);
  TokenResult create(const std::string& user) {
    return create(ZARN::Host::CallContext::forUser(user));
  }
  // A null token sends no Token at all.
  TokenResult remove(const ZARN::Host::CallContext& ctx, const char* token);
  TokenResult remove(const std::string& user, const std::string& token) {
    return remove(ZARN::Host::CallContext::forUser(user), token.c_str());
  }

  // Expiry looks over the directory at most once a second: makes sessions
  // of `user` until `gone` has disappeared (or a minute has passed, which
  // only a hang takes), ending every session but the last. Returns the last
  // call's result.
  TokenResult createUntilGone(const std::string& user, const std::string& gone);

  ZARN::Host::Broker& broker() { return m_broker; }

 private:
  ZARN::Host::Broker m_broker;
  bool m_ready = false;
};

// The session directory under the test's installation root, with its slash.
std::string sessionDir();

// Removes the session directory and makes sure its parent exists, so the
// next cleanup starts from a missing directory.
void resetSessionDir();

// Makes the session directory (0700) with nothing in it.
void emptySessionDir();

// An empty file in the session directory dated `age` seconds ago (a
// negative age lies in the future); returns its path.
std::string plantSession(const std::string& name, int64_t age);

}  // namespace zarn_test

#endif
