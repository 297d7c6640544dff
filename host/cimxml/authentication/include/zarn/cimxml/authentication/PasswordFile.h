// The host's password file: one user a line, the user name and the crypt
// SHA-512 hash of the password ("$6$" + salt + "$" + hash, as crypt(3)
// writes it) separated by ':'. Blank lines and lines starting with '#' are
// ignored. Passwords are never stored, only their salted hashes.
//
//   # zarn-cimd users
//   alice:$6$Wl3M1vJ0...$kq0...
#ifndef ZARN_CIMXML_PASSWORDFILE_H
#define ZARN_CIMXML_PASSWORDFILE_H

#include <string>
#include <vector>

namespace ZARN {
namespace CimXml {

struct PasswordEntry {
  std::string user;
  std::string hash;
};

// False with `error` naming the line (not its content) for a line that is
// not "user:$6$...", a user name that is not acceptable, or a user given
// twice.
bool parsePasswordFile(const std::string& text, std::vector<PasswordEntry>* entries, std::string* error);

// Reads and parses the file; refuses one that is not a regular file or that
// its group or others may write to, since whoever can write it can let
// themselves in.
bool readPasswordFile(const std::string& path, std::vector<PasswordEntry>* entries, std::string* error);

// A new salted crypt SHA-512 hash of the password; false when the system
// gives no random salt or no SHA-512 crypt.
bool hashPassword(const std::string& password, std::string* hash);

// Whether the password gives the hash. Compares in constant time.
bool verifyPassword(const std::string& password, const std::string& hash);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_PASSWORDFILE_H
