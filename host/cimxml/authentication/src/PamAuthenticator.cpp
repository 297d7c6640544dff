/*
 * Checks a user name and password through PAM, first the credentials and then the account.
 * authenticate turns away unusable input, starts a PAM transaction and gives converse pointers to
 * both strings, so that PAM's prompts are answered without anyone being asked. m_mutex lets one
 * transaction run at a time per object. PAM's result code becomes accepted, refused or unavailable
 * once the transaction is ended.
 */
#include "zarn/cimxml/authentication/PamAuthenticator.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace ZARN {
namespace CimXml {

namespace {

struct Secrets {
  const std::string* user;
  const std::string* password;
};

// PAM releases the answers with free, so they must come from malloc. Null means out of memory.
char* copyOf(const std::string& text) {
  char* p = static_cast<char*>(std::malloc(text.size() + 1));
  if (p) std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// Answers PAM's prompts: the password for a hidden prompt, the user name for
// a visible one; messages are ignored.
int converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  const Secrets* secrets = static_cast<const Secrets*>(data);
  // Zeroed, so a message that is no prompt keeps a null resp, which the cleanup below relies on.
  pam_response* out = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (out == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const int style = messages[i]->msg_style;
    if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) {
      out[i].resp = copyOf(style == PAM_PROMPT_ECHO_OFF ? *secrets->password : *secrets->user);
      if (out[i].resp == nullptr) {
        // After an error PAM does not take the array, so the answers copied so far are released
        // here.
        for (int k = 0; k < i; ++k) {
          if (out[k].resp) {
            std::memset(out[k].resp, 0, std::strlen(out[k].resp));
            std::free(out[k].resp);
          }
        }
        std::free(out);
        return PAM_BUF_ERR;
      }
    }
  }
  *responses = out;
  return PAM_SUCCESS;
}

}  // namespace

PamAuthenticator::PamAuthenticator(std::string service, std::string configDirectory)
    : m_service(std::move(service)), m_configDirectory(std::move(configDirectory)) {}

AuthResult PamAuthenticator::authenticate(const std::string& user, const std::string& password,
                                          const std::string& remoteAddress, std::string* detail) {
  if (!isAcceptableUserName(user)) {
    if (detail) *detail = "the user name is not acceptable";
    return AuthResult::Refused;
  }
  // PAM gets the password as a C string: "abc", a zero byte and "x" would be checked as plain
  // "abc".
  if (password.empty() || password.find('\0') != std::string::npos) {
    if (detail) *detail = "an empty password";
    return AuthResult::Refused;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // PAM keeps the pointer to secrets, so it must live until pam_end.
  Secrets secrets{&user, &password};
  struct pam_conv conversation = {converse, &secrets};
  pam_handle_t* handle = nullptr;
  int rc = m_configDirectory.empty()
               ? pam_start(m_service.c_str(), user.c_str(), &conversation, &handle)
               : pam_start_confdir(m_service.c_str(), user.c_str(), &conversation,
                                   m_configDirectory.c_str(), &handle);
  if (rc != PAM_SUCCESS) {
    if (detail) *detail = std::string("PAM could not start: ") + pam_strerror(handle, rc);
    if (handle) pam_end(handle, rc);
    return AuthResult::Unavailable;
  }
  if (!remoteAddress.empty()) pam_set_item(handle, PAM_RHOST, remoteAddress.c_str());
  rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  // A right password is not enough: an expired account, for one, is refused here.
  if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (rc != PAM_SUCCESS && detail) *detail = pam_strerror(handle, rc);
  // With these codes the check itself failed, so nothing is said about the password.
  const bool unavailable = rc == PAM_ABORT || rc == PAM_BUF_ERR || rc == PAM_SYSTEM_ERR ||
                           rc == PAM_CONV_ERR || rc == PAM_SERVICE_ERR;
  pam_end(handle, rc);
  if (rc == PAM_SUCCESS) return AuthResult::Accepted;
  return unavailable ? AuthResult::Unavailable : AuthResult::Refused;
}

}  // namespace CimXml
}  // namespace ZARN
