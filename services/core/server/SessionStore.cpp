#include "SessionStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstring>
#include <ctime>
#include <utility>

#include "zarn/InstallRoot.h"

namespace cimple {

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The entry's age at `now` lies outside [0, timeout]. An age too large for
// the arithmetic is outside in any case.
bool isStale(int64_t now, int64_t modified, int64_t timeout) {
  int64_t age = 0;
  if (__builtin_sub_overflow(now, modified, &age)) return true;
  return age < 0 || age > timeout;
}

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
  static const std::string directory = ZARN::installPath("var/lib/zarn/core/session/");
  return directory;
}

int64_t wallClockSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

bool isSessionToken(const char* text) {
  if (text == nullptr) return false;
  for (size_t i = 0; i < kSessionTokenLength; ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isHexDigit(text[i])) return false;  // also stops at the end
  }
  return text[kSessionTokenLength] == '\0';
}

bool isSessionUser(const std::string& user) {
  return !user.empty() && user != "." && user != ".." && user.find('/') == std::string::npos;
}

SessionStore::SessionStore(std::string directory, int64_t timeout, SessionClock clock)
    : m_directory(std::move(directory)), m_timeout(timeout), m_clock(std::move(clock)) {
  if (m_directory.empty() || m_directory.back() != '/') m_directory += '/';
}

std::string SessionStore::path(const std::string& user, const std::string& token) const {
  return m_directory + user + "-" + token;
}

void SessionStore::removeStale() const {
  DIR* dir = opendir(m_directory.c_str());
  if (dir == nullptr) {
    // First use: the directory is made here, and there is nothing to expire yet.
    mkdir(m_directory.c_str(), 0700);
    return;
  }
  DirCloser closer(dir);
  // Status and removal go by name relative to the open directory, so no
  // path is formatted and none can be cut short.
  int fd = dirfd(dir);
  while (struct dirent* entry = readdir(dir)) {
    if (std::strlen(entry->d_name) < kSessionTokenLength) continue;  // also "." and ".."
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (isStale(m_clock(), st.st_mtime, m_timeout)) unlinkat(fd, entry->d_name, 0);
  }
}

bool SessionStore::create(const std::string& user, std::string& token) const {
  token.clear();
  if (!isSessionUser(user)) return false;
  uuid_t uuid;
  uuid_generate(uuid);
  char text[kSessionTokenLength + 1];
  uuid_unparse(uuid, text);
  std::string file = path(user, text);
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (close(fd) != 0) {
    unlink(file.c_str());
    return false;
  }
  token = text;
  return true;
}

bool SessionStore::remove(const std::string& user, const char* token) const {
  if (!isSessionUser(user) || !isSessionToken(token)) return false;
  return unlink(path(user, token).c_str()) == 0;
}

}  // namespace cimple
