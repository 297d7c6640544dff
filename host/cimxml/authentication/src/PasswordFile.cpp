/*
 * Reads files of user:hash lines, and makes and checks the SHA-512 crypt hashes they hold.
 * readPasswordFile examines the opened file before it reads it and gives the text to
 * parsePasswordFile, which hands back the whole list or, at the first bad line, nothing but an
 * error. hashPassword and verifyPassword each run crypt in a CryptArea of their own, so they share
 * no state between threads.
 */
#include "zarn/cimxml/authentication/PasswordFile.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>

#include "zarn/cimxml/authentication/Authenticator.h"

namespace ZARN {
namespace CimXml {

namespace {

// crypt_rn's work area is large; it lives on the heap, zeroed as crypt
// wants it, and is zeroed again before it goes.
struct CryptArea {
  CryptArea() : data(new crypt_data) { std::memset(data.get(), 0, sizeof *data); }
  ~CryptArea() {
    // Writes through a volatile pointer are kept by the compiler, which could drop a plain memset
    // of memory about to be freed.
    volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(data.get());
    for (std::size_t i = 0; i < sizeof *data; ++i) p[i] = 0;
  }
  std::unique_ptr<crypt_data> data;
};

// Needs at least two characters after the prefix. '=' is allowed for settings such as
// $6$rounds=5000$salt$, while '*' and '!' are not, so a locked entry in the style of /etc/shadow
// is refused.
bool isSha512Hash(const std::string& hash) {
  if (hash.compare(0, 3, "$6$") != 0 || hash.size() < 5) return false;
  for (char c : hash) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '/' || c == '$' || c == '=';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Neither ':' nor '/' can pass, so a name can't run into the separator of the password file or
// form a path with directories. The ranges are spelled out so that the locale has no say.
bool isAcceptableUserName(const std::string& user) {
  if (user.empty() || user.size() > 64 || user[0] == '-' || user == "." || user == "..") return false;
  for (char c : user) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool parsePasswordFile(const std::string& text, std::vector<PasswordEntry>* entries, std::string* error) {
  std::istringstream in(text);
  std::string line;
  std::vector<PasswordEntry> out;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The first colon splits the line. A further one lands in the hash and is refused there, so
    // "ann:$6$s$h:0" is an error.
    const std::string::size_type colon = line.find(':');
    const std::string where = "line " + std::to_string(lineNo);
    if (colon == std::string::npos) {
      *error = where + " is not 'user:hash'";
      return false;
    }
    PasswordEntry e{line.substr(0, colon), line.substr(colon + 1)};
    if (!isAcceptableUserName(e.user)) {
      *error = where + ": the user name is not acceptable";
      return false;
    }
    if (!isSha512Hash(e.hash)) {
      *error = where + ": the hash is not a crypt SHA-512 hash ($6$...)";
      return false;
    }
    // Two lines for one user are an error because a table filled from this list would quietly keep
    // the last one.
    for (const PasswordEntry& seen : out) {
      if (seen.user == e.user) {
        *error = where + ": user " + e.user + " is given twice";
        return false;
      }
    }
    out.push_back(std::move(e));
  }
  *entries = std::move(out);
  return true;
}

bool readPasswordFile(const std::string& path, std::vector<PasswordEntry>* entries, std::string* error) {
  // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  std::string text;
  // Asked of the descriptor and not of the path, so the checks are about the very file that is
  // read, even if another one takes its name meanwhile.
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    *error = path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = path + " is not a regular file";
    ok = false;
  } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    *error = path + " may be written by its group or others (make it mode 0600)";
    ok = false;
  } else if (st.st_size > 16 * 1024 * 1024) {
    *error = path + " is too large for a password file";
    ok = false;
  }
  char buffer[4096];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal before any byte arrived is no error; the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": " + std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!ok) return false;
  if (!parsePasswordFile(text, entries, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool hashPassword(const std::string& password, std::string* hash) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes and a count of 0, the library picks the salt and its default cost.
  if (crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting) == nullptr) return false;
  CryptArea area;
  const char* result = crypt_rn(password.c_str(), setting, area.data.get(), sizeof *area.data);
  if (result == nullptr || std::strncmp(result, "$6$", 3) != 0) return false;
  *hash = result;
  return true;
}

bool verifyPassword(const std::string& password, const std::string& hash) {
  if (!isSha512Hash(hash) || password.find('\0') != std::string::npos) return false;
  CryptArea area;
  // The stored hash is also the setting: crypt takes the method, rounds and salt from its start,
  // so the right password gives the same string again.
  const char* result = crypt_rn(password.c_str(), hash.c_str(), area.data.get(), sizeof *area.data);
  if (result == nullptr) return false;
  const std::size_t n = std::strlen(result);
  // Differences are gathered over the whole hash without an early exit, so the loop's length does
  // not show where the first mismatch is. A result of another length starts with diff at 1 and
  // can't match.
  unsigned char diff = n == hash.size() ? 0 : 1;
  for (std::size_t i = 0; i < hash.size(); ++i) {
    diff |= static_cast<unsigned char>(hash[i] ^ (i < n ? result[i] : 0));
  }
  return diff == 0;
}

}  // namespace CimXml
}  // namespace ZARN
