/*
 * Checks passwords against a table of users read from a password file, and reads the file again
 * when its device, inode, size or modification time changes. authenticate gets the current table
 * from table, which keeps the last good one if the file is gone or bad. m_mutex guards the table
 * pointer and the stamp; a reread puts a new table in place, so a request goes on with the one it
 * holds.
 */
#include "zarn/cimxml/authentication/PasswordFileAuthenticator.h"

#include <sys/stat.h>

#include <vector>

#include "zarn/cimxml/authentication/PasswordFile.h"

namespace ZARN {
namespace CimXml {

bool PasswordFileAuthenticator::Stamp::operator==(const Stamp& o) const {
  return device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

PasswordFileAuthenticator::PasswordFileAuthenticator(std::string path) : m_path(std::move(path)) {
  // Any valid hash serves; its password is never known.
  if (!hashPassword("zarn-cimd: no such user", &m_dummyHash)) m_dummyHash.clear();
}

bool PasswordFileAuthenticator::load(std::string* error) {
  if (m_dummyHash.empty()) {
    *error = "this system's crypt makes no SHA-512 hashes";
    return false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  struct stat st;
  if (stat(m_path.c_str(), &st) != 0) {
    *error = m_path + ": no such file (add a user with zarn-cimd-passwd)";
    return false;
  }
  std::vector<PasswordEntry> entries;
  if (!readPasswordFile(m_path, &entries, error)) return false;
  std::shared_ptr<Table> table(new Table());
  for (const PasswordEntry& e : entries) (*table)[e.user] = e.hash;
  m_table = table;
  // The stamp was taken before the read: a change made during it gives a different stamp, and the
  // next request reads again.
  m_stamp = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return true;
}

std::shared_ptr<const PasswordFileAuthenticator::Table> PasswordFileAuthenticator::table(std::string* problem) {
  std::lock_guard<std::mutex> lock(m_mutex);
  struct stat st;
  if (stat(m_path.c_str(), &st) != 0) {
    *problem = m_path + " is gone; the users read before stay";
    return m_table;
  }
  const Stamp now{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  if (now == m_stamp) return m_table;
  std::vector<PasswordEntry> entries;
  std::string error;
  // m_stamp stays as it was, so later requests try the file again until it can be read.
  if (!readPasswordFile(m_path, &entries, &error)) {
    *problem = error + "; the users read before stay";
    return m_table;
  }
  std::shared_ptr<Table> table(new Table());
  for (const PasswordEntry& e : entries) (*table)[e.user] = e.hash;
  m_table = table;
  m_stamp = now;
  return m_table;
}

AuthResult PasswordFileAuthenticator::authenticate(const std::string& user, const std::string& password,
                                                   const std::string&, std::string* detail) {
  std::string problem;
  std::shared_ptr<const Table> users = table(&problem);
  // Set even if the login then succeeds, so the caller can learn that the table is out of date.
  if (!problem.empty() && detail) *detail = problem;
  if (!users) return AuthResult::Unavailable;
  auto it = isAcceptableUserName(user) ? users->find(user) : users->end();
  const bool known = it != users->end();
  // An unknown name costs a hash too, so that the time taken does not tell which users exist.
  // known is tested as well, so the dummy's password lets nobody in.
  const bool match = verifyPassword(password, known ? it->second : m_dummyHash);
  if (known && match) return AuthResult::Accepted;
  if (detail && problem.empty()) *detail = known ? "wrong password" : "no such user";
  return AuthResult::Refused;
}

}  // namespace CimXml
}  // namespace ZARN
