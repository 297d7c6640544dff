// Checks users through PAM, as CIM brokers do: pam_authenticate and then
// pam_acct_mgmt for the service (by default "zarn-cimd", configured in
// /etc/pam.d/zarn-cimd). PAM modules are not all safe to run on several
// threads at once, so one check runs at a time.
#ifndef ZARN_CIMXML_PAMAUTHENTICATOR_H
#define ZARN_CIMXML_PAMAUTHENTICATOR_H

#include <mutex>
#include <string>

#include "zarn/cimxml/authentication/Authenticator.h"

namespace ZARN {
namespace CimXml {

class PamAuthenticator : public Authenticator {
 public:
  // `configDirectory` replaces /etc/pam.d when it is not empty.
  PamAuthenticator(std::string service, std::string configDirectory = std::string());

  AuthResult authenticate(const std::string& user, const std::string& password,
                          const std::string& remoteAddress, std::string* detail) override;

 private:
  const std::string m_service;
  const std::string m_configDirectory;
  std::mutex m_mutex;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_PAMAUTHENTICATOR_H
