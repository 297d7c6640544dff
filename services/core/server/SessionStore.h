// The session files of the authentication provider.
//
// A session is an empty file named "<user>-<token>" in one directory; its
// modification time is the moment the session began. Other programs of the
// stack check a token by looking for its file, so the names must stay
// unambiguous: the user part never holds a "/" and the token part is always a
// UUID in its canonical text form, which no user name can imitate.
#ifndef ZARN_CORE_SERVER_SESSIONSTORE_H
#define ZARN_CORE_SERVER_SESSIONSTORE_H

#include <cstdint>
#include <functional>
#include <string>

namespace cimple {

// The session directory below the installation root, with its trailing
// slash; file names are appended to it directly.
const std::string& sessionDirectory();

// Length of a token: a UUID in the text form of uuid_unparse.
constexpr size_t kSessionTokenLength = 36;

// True for a UUID in its canonical text form: 36 characters, dashes at the
// 9th, 14th, 19th and 24th, hexadecimal digits everywhere else. Null is false.
bool isSessionToken(const char* text);

// True for a user name that names a file inside the directory and nothing
// else: not empty, no "/", and neither "." nor "..".
bool isSessionUser(const std::string& user);

// Seconds since the epoch.
using SessionClock = std::function<int64_t()>;

// The system's wall clock at full resolution. File times may be taken from a
// finer clock than time()'s, so a file made a moment ago can carry a second
// that time() has not reached yet.
int64_t wallClockSeconds();

class SessionStore {
 public:
  // `directory` ends with "/" (one is added when missing); `timeout` is the
  // age in seconds beyond which a session is stale.
  SessionStore(std::string directory, int64_t timeout, SessionClock clock = wallClockSeconds);

  const std::string& directory() const { return m_directory; }

  // The file of `user`'s session `token`.
  std::string path(const std::string& user, const std::string& token) const;

  // Removes every session whose age is beyond the time-out or negative (dated
  // in the future). Names shorter than a token are never touched, and neither
  // is an entry whose status cannot be read. When the directory cannot be
  // opened it is created with mode 0700 and nothing is cleaned this time.
  //
  // The clock is read after each entry's status, not once for the scan: a
  // session that another thread makes while the scan runs is never younger
  // than the clock, so it cannot pass for one dated in the future.
  void removeStale() const;

  // Makes a new session for `user`. On success `token` is its token; on
  // failure (user refused, file not creatable) `token` is empty.
  bool create(const std::string& user, std::string& token) const;

  // Ends `user`'s session `token`. False when the user or the token is
  // refused (nothing is touched then) or when no such session could be
  // removed.
  bool remove(const std::string& user, const char* token) const;

 private:
  std::string m_directory;
  int64_t m_timeout;
  SessionClock m_clock;
};

}  // namespace cimple

#endif
