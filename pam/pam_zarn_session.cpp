// pam_zarn_session: an auth module that accepts a user whose password is
// one of their live session tokens (made by ZARN_Authentication's
// CreateSessionToken), so that a broker authenticating through PAM lets
// token holders in:
//
//   auth sufficient pam_zarn_session.so root=/opt/brivel
//
// before the service's usual auth lines. The session file is looked at
// (zarn/SessionFile.h) and never changed. What it answers:
//
//   PAM_SUCCESS      the password is a live session token of that user
//   PAM_IGNORE       the password is not in a token's form: not the
//                    module's to judge, the next line decides
//   PAM_AUTH_ERR     a token-shaped password that is no live session of
//                    that user (stale, ended, another user's, never made)
//   PAM_SERVICE_ERR  a wrong option in the PAM configuration
//
// Under "sufficient" everything but PAM_SUCCESS falls through to the next
// line, so a password (even one that looks like a token) is still checked
// there. The session time-out is the stack's: ZARN_AUTHENTICATION_TIMEOUT
// (minutes) in the environment of the process, default one day.
//
// Options:
//   root=DIR   the installation root (default /opt/brivel); the sessions
//              are in DIR/var/lib/zarn/core/session/
#include <security/pam_ext.h>
#include <security/pam_modules.h>
#include <syslog.h>

#include <cstring>
#include <string>

#include "zarn/InstallRoot.h"
#include "zarn/SessionFile.h"

#define ZARN_PAM_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

struct Options {
  std::string root = ZARN::kDefaultInstallRoot;
};

bool parseOptions(pam_handle_t* pamh, int argc, const char** argv, Options* options) {
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "root=", 5) == 0) {
      std::string root(arg + 5);
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      if (root.empty() || root[0] != '/') {
        pam_syslog(pamh, LOG_ERR, "root= needs an absolute directory, not \"%s\"", arg + 5);
        return false;
      }
      options->root = root;
    } else {
      pam_syslog(pamh, LOG_ERR, "unknown option \"%s\"", arg);
      return false;
    }
  }
  return true;
}

int authenticate(pam_handle_t* pamh, int argc, const char** argv) {
  Options options;
  if (!parseOptions(pamh, argc, argv, &options)) return PAM_SERVICE_ERR;
  const char* user = nullptr;
  int rc = pam_get_user(pamh, &user, nullptr);
  if (rc != PAM_SUCCESS) return rc;
  if (user == nullptr || *user == '\0') return PAM_USER_UNKNOWN;
  const char* password = nullptr;
  rc = pam_get_authtok(pamh, PAM_AUTHTOK, &password, nullptr);
  if (rc != PAM_SUCCESS) return rc;
  if (!ZARN::isSessionToken(password)) return PAM_IGNORE;
  const ZARN::SessionState state =
      ZARN::checkSession(ZARN::sessionDirectoryBelow(options.root), user, password, ZARN::sessionTimeout(),
                         ZARN::sessionClockSeconds());
  return state == ZARN::SessionState::Live ? PAM_SUCCESS : PAM_AUTH_ERR;
}

}  // namespace

ZARN_PAM_ENTRY int pam_sm_authenticate(pam_handle_t* pamh, int /*flags*/, int argc, const char** argv) {
  // No exception may leave for libpam: a failure to allocate is a refusal.
  try {
    return authenticate(pamh, argc, argv);
  } catch (...) {
    return PAM_SERVICE_ERR;
  }
}

// A session token carries no credentials beyond the login itself.
ZARN_PAM_ENTRY int pam_sm_setcred(pam_handle_t* /*pamh*/, int /*flags*/, int /*argc*/, const char** /*argv*/) {
  return PAM_SUCCESS;
}
