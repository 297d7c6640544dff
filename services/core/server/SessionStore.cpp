#include "SessionStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "zarn/InstallRoot.h"
#include "zarn/Logging.h"
#include "zarn/SessionFile.h"

#include "SessionLimit.h"

namespace cimple {

namespace {

// Seconds between two scans of the whole directory.
const int64_t kScanInterval = 1;

using ZARN::isSessionToken;
using ZARN::isSessionUser;
using ZARN::kSessionTokenLength;

// Closes a directory stream on every way out of the scan.
class DirCloser {
 public:
  explicit DirCloser(DIR* dir) : m_dir(dir) {}
  ~DirCloser() { closedir(m_dir); }
  DirCloser(const DirCloser&) = delete;
  DirCloser& operator=(const DirCloser&) = delete;

 private:
  DIR* m_dir;
};

}  // namespace

const std::string& sessionDirectory() {
  static const std::string directory = ZARN::sessionDirectoryBelow(ZARN::installRoot());
  return directory;
}

int64_t wallClockSeconds() { return ZARN::sessionClockSeconds(); }

SessionStore::SessionStore(std::string directory, int64_t timeout, SessionClock clock, size_t perUser)
    : m_directory(std::move(directory)),
      m_timeout(timeout),
      m_clock(std::move(clock)),
      m_perUser(perUser < 1 ? 1 : perUser) {
  if (m_directory.empty() || m_directory.back() != '/') m_directory += '/';
}

std::string SessionStore::path(const std::string& user, const std::string& token) const {
  return m_directory + ZARN::sessionFileName(user, token);
}

void SessionStore::removeStale() {
  std::lock_guard<std::mutex> lock(m_mutex);
  scanLocked();
}

void SessionStore::removeStaleWhenDue() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const int64_t now = m_clock();
  // After a scan at 100, a call at 100 returns here and one at 101 scans. A call at 99 scans too,
  // since a clock set back would otherwise hold off expiry until it caught up.
  if (m_scanned && now >= m_lastScan && now - m_lastScan < kScanInterval) return;
  scanLocked();
}

// Looks in the index of the previous scan, which is why scanLocked collects into a separate map
// and swaps only at its end.
uint64_t SessionStore::madeOrder(const std::string& user, const std::string& token) const {
  Sessions::const_iterator known = m_sessions.find(user);
  if (known == m_sessions.end()) return 0;
  for (const Session& session : known->second) {
    if (session.token == token) return session.made;
  }
  return 0;
}

void SessionStore::checkDirectoryMode(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || (st.st_mode & 077) == 0) return;
  const bool tightened = fchmod(fd, 0700) == 0;
  // A mode that cannot be changed is reported once per store, or each scan would repeat the
  // warning; a successful change is logged each time.
  if (m_modeReported && !tightened) return;
  m_modeReported = true;
  char mode[8];
  snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if (tightened) {
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "The session directory " << m_directory << " had mode " << mode
                                      << ", which shows the session tokens to others; it is 0700 now");
  } else {
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "The session directory " << m_directory << " has mode " << mode
                                      << ", which shows the session tokens to others, and cannot be made 0700 ("
                                      << std::strerror(errno) << ")");
  }
}

void SessionStore::scanLocked() {
  m_scanned = true;
  m_lastScan = m_clock();
  DIR* dir = opendir(m_directory.c_str());
  if (dir == nullptr) {
    // First use: the directory is made here, and there is nothing to expire yet.
    mkdir(m_directory.c_str(), 0700);
    m_sessions.clear();
    return;
  }
  DirCloser closer(dir);
  // Status and removal go by name relative to the open directory, so no
  // path is formatted and none can be cut short.
  int fd = dirfd(dir);
  checkDirectoryMode(fd);
  Sessions found;
  while (struct dirent* entry = readdir(dir)) {
    const size_t length = std::strlen(entry->d_name);
    if (length < kSessionTokenLength) continue;  // also "." and ".."
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (ZARN::isStaleSession(m_clock(), st.st_mtime, m_timeout)) {
      unlinkat(fd, entry->d_name, 0);  // a subdirectory refuses
      continue;
    }
    // Only a file named user "-" token counts towards a user's sessions.
    if (!S_ISREG(st.st_mode) || length < kSessionTokenLength + 2) continue;
    const char* token = entry->d_name + length - kSessionTokenLength;
    if (token[-1] != '-' || !isSessionToken(token)) continue;
    const std::string user(entry->d_name, length - kSessionTokenLength - 1);
    if (!isSessionUser(user)) continue;
    Session session;
    session.token = token;
    session.seconds = st.st_mtim.tv_sec;
    session.nanoseconds = st.st_mtim.tv_nsec;
    session.made = madeOrder(user, session.token);
    found[user].push_back(std::move(session));
  }
  for (Sessions::value_type& user : found) {
    std::vector<Session>& sessions = user.second;
    std::sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) {
      if (a.seconds != b.seconds) return a.seconds < b.seconds;
      if (a.nanoseconds != b.nanoseconds) return a.nanoseconds < b.nanoseconds;
      if (a.made != b.made) return a.made < b.made;
      return a.token < b.token;
    });
    trimLocked(user.first, sessions, fd);
  }
  m_sessions.swap(found);
}

void SessionStore::trimLocked(const std::string& user, std::vector<Session>& sessions, int dirFd) {
  if (sessions.size() <= m_perUser) return;
  const size_t excess = sessions.size() - m_perUser;
  for (size_t i = 0; i < excess; ++i) {
    const std::string name = ZARN::sessionFileName(user, sessions[i].token);
    if (dirFd >= 0) {
      unlinkat(dirFd, name.c_str(), 0);
    } else {
      unlink((m_directory + name).c_str());
    }
  }
  sessions.erase(sessions.begin(), sessions.begin() + static_cast<std::ptrdiff_t>(excess));
  ZARN_LOG(ZARN::ZARN_LOG_INFO, "Ended the " << excess << " oldest session(s) of user " << ZARN::logValue(user)
                                             << ", who holds more than " << m_perUser);
}

bool SessionStore::create(const std::string& user, std::string& token, const std::string& content) {
  token.clear();
  if (!isSessionUser(user)) return false;
  uuid_t uuid;
  uuid_generate(uuid);
  char text[kSessionTokenLength + 1];
  uuid_unparse(uuid, text);
  const std::string file = path(user, text);

  std::lock_guard<std::mutex> lock(m_mutex);
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(file.c_str(), flags, 0600);
  if (fd < 0 && errno == ENOENT && mkdir(m_directory.c_str(), 0700) == 0) {
    fd = open(file.c_str(), flags, 0600);  // the directory was removed since the last scan
  }
  if (fd < 0) return false;
  // The name is the credential: only the owner may see the file's status
  // change, whatever the umask left of the mode.
  bool made = fchmod(fd, 0600) == 0;
  if (made && !content.empty()) made = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  if (close(fd) != 0 || !made) {
    unlink(file.c_str());
    return false;
  }

  std::vector<Session>& sessions = m_sessions[user];
  if (sessions.size() >= m_perUser) {
    // Sessions ended by another process since the last scan count no more.
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [&](const Session& s) {
                                    struct stat st;
                                    return lstat(path(user, s.token).c_str(), &st) != 0 && errno == ENOENT;
                                  }),
                   sessions.end());
  }
  Session session;
  session.token = text;
  session.seconds = m_clock();
  session.made = ++m_madeCount;
  sessions.push_back(std::move(session));
  trimLocked(user, sessions, -1);
  token = text;
  return true;
}

SessionStore& processSessionStore() {
  static SessionStore store(sessionDirectory(), ZARN::sessionTimeout(), wallClockSeconds, sessionsPerUser());
  return store;
}

bool SessionStore::remove(const std::string& user, const char* token) {
  if (!isSessionUser(user) || !isSessionToken(token)) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (unlink(path(user, token).c_str()) != 0) return false;
  Sessions::iterator known = m_sessions.find(user);
  if (known != m_sessions.end()) {
    std::vector<Session>& sessions = known->second;
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [token](const Session& s) { return s.token == token; }),
                   sessions.end());
    // Ends the life of the vector `sessions` refers to, so nothing may use that reference
    // afterwards.
    if (sessions.empty()) m_sessions.erase(known);
  }
  return true;
}

}  // namespace cimple
