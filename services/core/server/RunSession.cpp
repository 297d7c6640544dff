#include "RunSession.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <zarn/Logging.h>
#include <zarn/SessionFile.h>

#include "SessionStore.h"

namespace cimple {

namespace {

const char kMarker[] = "zarn job run ";

std::string markerOfThisProcess() { return kMarker + std::to_string(static_cast<long>(getpid())) + "\n"; }

// Overwrites a secret's bytes before it goes.
void wipe(std::string& secret) {
  volatile char* bytes = &secret[0];
  for (size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

// The pid a run session's file names; 0 when the file is no run session.
long runProcessOf(int dirFd, const char* name) {
  const int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  char text[64] = {};
  struct stat st;
  ssize_t got = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < 64)
    got = read(fd, text, sizeof text - 1);
  close(fd);
  const size_t length = sizeof kMarker - 1;
  if (got <= static_cast<ssize_t>(length) || std::strncmp(text, kMarker, length) != 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text + length, &end, 10);
  return pid > 0 && end != nullptr && *end == '\n' ? pid : 0;
}

}  // namespace

Run_Session::Run_Session(const std::string& owner) : m_owner(owner) {
  if (!processSessionStore().create(owner, m_token, markerOfThisProcess())) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // The token and a line end fit a pipe's buffer many times over: the
  // write never blocks, and the tool reads it whenever it likes.
  const std::string line = m_token + "\n";
  const bool written = write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fds[1]);
  int fd = fds[0];
  // Above the descriptors the child's own set-up overwrites (0 to 3).
  if (written && fd <= kRunTokenFd) {
    fd = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    close(fds[0]);
  } else if (!written) {
    close(fds[0]);
    fd = -1;
  }
  m_fd = fd;
}

Run_Session::~Run_Session() {
  if (m_fd >= 0) close(m_fd);
  if (!m_token.empty() && !processSessionStore().remove(m_owner, m_token.c_str())) {
    // Already gone: the run's own call may have ended it (DeleteSessionToken).
  }
  wipe(m_token);
}

int removeLeftoverRunSessions() {
  const std::string& directory = processSessionStore().directory();
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return 0;
  const long self = static_cast<long>(getpid());
  int removed = 0;
  while (struct dirent* entry = readdir(dir)) {
    const size_t length = std::strlen(entry->d_name);
    if (length < ZARN::kSessionTokenLength + 2) continue;
    const char* token = entry->d_name + length - ZARN::kSessionTokenLength;
    if (token[-1] != '-' || !ZARN::isSessionToken(token)) continue;
    const std::string user(entry->d_name, length - ZARN::kSessionTokenLength - 1);
    if (!ZARN::isSessionUser(user)) continue;
    const long pid = runProcessOf(dirfd(dir), entry->d_name);
    if (pid == 0) continue;
    // A run of a process that still runs is that process's to end.
    if (pid != self && !(kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) continue;
    if (processSessionStore().remove(user, token)) ++removed;
  }
  closedir(dir);
  if (removed > 0)
    ZARN_LOG(ZARN::ZARN_LOG_INFO, "Removed " << removed << " session(s) that job runs of an earlier process left");
  return removed;
}

}  // namespace cimple
