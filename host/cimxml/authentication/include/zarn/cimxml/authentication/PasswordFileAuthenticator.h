// Checks users against the host's password file (see PasswordFile.h). The
// file is read again when it changes, so users can be added while the host
// runs; a changed file that cannot be read leaves the users it had before.
// A user name the file does not hold costs the same hash computation as a
// wrong password, so the answer's timing does not tell which users exist.
#ifndef ZARN_CIMXML_PASSWORDFILEAUTHENTICATOR_H
#define ZARN_CIMXML_PASSWORDFILEAUTHENTICATOR_H

#include <sys/types.h>

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "zarn/cimxml/authentication/Authenticator.h"

namespace ZARN {
namespace CimXml {

class PasswordFileAuthenticator : public Authenticator {
 public:
  explicit PasswordFileAuthenticator(std::string path);

  // The first reading; false with `error` when the file cannot be used.
  bool load(std::string* error);

  AuthResult authenticate(const std::string& user, const std::string& password,
                          const std::string& remoteAddress, std::string* detail) override;

 private:
  using Table = std::map<std::string, std::string>;
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    bool operator==(const Stamp& o) const;
  };

  // The current table, read again first if the file changed.
  std::shared_ptr<const Table> table(std::string* problem);

  const std::string m_path;
  std::string m_dummyHash;
  std::mutex m_mutex;
  std::shared_ptr<const Table> m_table;
  Stamp m_stamp;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_PASSWORDFILEAUTHENTICATOR_H
