// The user name and password of an HTTP Basic "Authorization" header
// (RFC 7617): "Basic " and the base64 text of "user:password".
#ifndef ZARN_CIMXML_BASICCREDENTIALS_H
#define ZARN_CIMXML_BASICCREDENTIALS_H

#include <string>

namespace ZARN {
namespace CimXml {

struct BasicCredentials {
  std::string user;
  std::string password;

  BasicCredentials() = default;
  BasicCredentials(const BasicCredentials&) = delete;
  BasicCredentials& operator=(const BasicCredentials&) = delete;
  // The password's bytes are overwritten before the memory is released.
  ~BasicCredentials();
};

// False for another scheme, base64 that does not decode, or a decoded text
// without ':'. The password may itself hold ':'.
bool parseBasicCredentials(const std::string& header, BasicCredentials* out);

// Overwrites the bytes of a secret and empties it.
void wipeSecret(std::string& secret);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_BASICCREDENTIALS_H
