// The session files of the authentication provider.
//
// A session is an empty file named "<user>-<token>" in one directory; its
// modification time is the moment the session began (the rules are in
// zarn/SessionFile.h, shared with everything that checks a token). The store keeps an
// index of the sessions it found at its last scan and has made since, so
// that neither the limit per user nor expiry needs a look at every file on
// every call; one store serves the whole process. Other programs of the
// stack check a token by looking for its file, so the names must stay
// unambiguous: the user part never holds a "/" and the token part is always a
// UUID in its canonical text form, which no user name can imitate.
#ifndef ZARN_CORE_SERVER_SESSIONSTORE_H
#define ZARN_CORE_SERVER_SESSIONSTORE_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SessionLimit.h"

namespace cimple {

// The session directory below the installation root, with its trailing
// slash; file names are appended to it directly.
const std::string& sessionDirectory();

// Seconds since the epoch.
using SessionClock = std::function<int64_t()>;

// The system's wall clock at full resolution (ZARN::sessionClockSeconds).
// File times may be taken from a finer clock than time()'s, so a file made a
// moment ago can carry a second that time() has not reached yet.
int64_t wallClockSeconds();

class SessionStore {
 public:
  // `directory` ends with "/" (one is added when missing); `timeout` is the
  // age in seconds beyond which a session is stale; `perUser` (at least 1)
  // is how many sessions one user may hold.
  SessionStore(std::string directory, int64_t timeout, SessionClock clock = wallClockSeconds,
               size_t perUser = kDefaultSessionsPerUser);
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  const std::string& directory() const { return m_directory; }

  // The file of `user`'s session `token`.
  std::string path(const std::string& user, const std::string& token) const;

  // Looks over the whole directory now. Removes every session whose age is
  // beyond the time-out or negative (dated in the future), and the oldest
  // sessions of a user who holds more than the limit. Names shorter than a
  // token are never touched, and neither is an entry whose status cannot be
  // read nor a subdirectory; a symbolic link is judged and removed as the
  // link, never followed. When the directory cannot be opened it is created
  // with mode 0700 and nothing is cleaned this time; one that others may
  // enter or read is made 0700 (its names are the tokens).
  //
  // The clock is read after each entry's status, not once for the scan: a
  // session that another process makes while the scan runs is never younger
  // than the clock, so it cannot pass for one dated in the future.
  void removeStale();

  // removeStale, unless the last scan was less than a second ago by the
  // clock (or the clock went back): the cost of a scan grows with the number
  // of sessions, so it is spread over all the calls of a second.
  void removeStaleWhenDue();

  // Makes a new session for `user`, a file of mode 0600 holding `content`
  // (sessions of clients are empty; a job run marks its own). When the user
  // then holds more sessions than the limit, the oldest ones end. On
  // success `token` is the new token; on failure (user refused, file not
  // creatable) `token` is empty. A missing directory is made (0700) first.
  bool create(const std::string& user, std::string& token, const std::string& content = std::string());

  // Ends `user`'s session `token`. False when the user or the token is
  // refused (nothing is touched then) or when no such session could be
  // removed.
  bool remove(const std::string& user, const char* token);

 private:
  // What the store knows of one session between two scans.
  struct Session {
    std::string token;
    int64_t seconds = 0;   // modification time, as the last scan read it
    long nanoseconds = 0;
    // Order of making in this process (0: made elsewhere), so that sessions
    // made within one tick of the file system's clock keep their order.
    uint64_t made = 0;
  };
  using Sessions = std::unordered_map<std::string, std::vector<Session>>;

  void scanLocked();
  void checkDirectoryMode(int fd);
  // Ends the oldest sessions of `user` beyond the limit; `dirFd` < 0: by path.
  void trimLocked(const std::string& user, std::vector<Session>& sessions, int dirFd);
  uint64_t madeOrder(const std::string& user, const std::string& token) const;

  std::string m_directory;
  int64_t m_timeout;
  SessionClock m_clock;
  size_t m_perUser;

  std::mutex m_mutex;
  Sessions m_sessions;     // by user, oldest first
  bool m_scanned = false;  // at least one scan since the store was made
  int64_t m_lastScan = 0;  // the clock when the last scan began
  uint64_t m_madeCount = 0;
  bool m_modeReported = false;
};

// The store of the process's session directory, shared by the
// authentication provider and the job runs. The time-out and the limit are
// fixed when it is first needed.
SessionStore& processSessionStore();

}  // namespace cimple

#endif
