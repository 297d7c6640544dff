// The session files of the stack: what makes a file a live session.
//
// A session is an empty regular file named "<user>-<token>" in the session
// directory (var/lib/zarn/core/session/ below the installation root); its
// modification time is the moment the session began, and it is stale once
// older than the session time-out (or dated in the future). The
// authentication provider makes, expires and removes these files; whatever
// else logs a user in with a token (zarn-cimd, the PAM module of the
// brokers) asks checkSession, so every part of the stack reads a session
// the same way.
//
// The names stay unambiguous: the user part never holds a "/" and the token
// part is always a UUID in its canonical text form, which no user name can
// imitate.
#ifndef ZARN_SESSIONFILE_H
#define ZARN_SESSIONFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZARN {

// Length of a token: a UUID in the text form of uuid_unparse.
constexpr std::size_t kSessionTokenLength = 36;

// One day, the time-out when none (or an unusable one) is configured.
constexpr int64_t kDefaultSessionTimeout = 86400;

// True for a UUID in its canonical text form: 36 characters, dashes at the
// 9th, 14th, 19th and 24th, hexadecimal digits everywhere else. Null is false.
bool isSessionToken(const char* text);
inline bool isSessionToken(const std::string& text) {
  return text.size() == kSessionTokenLength && isSessionToken(text.c_str());
}

// True for a user name that names a file inside the directory and nothing
// else: not empty, no "/", no NUL, and neither "." nor "..".
bool isSessionUser(const std::string& user);

// The session directory below the installation root `root`, with its
// trailing slash; file names are appended to it directly.
std::string sessionDirectoryBelow(const std::string& root);

// The name of `user`'s session `token` in the directory.
std::string sessionFileName(const std::string& user, const std::string& token);

// Whether a session modified at `modified` is stale at `now`: its age lies
// outside [0, timeout]. An age too large for the arithmetic is stale too.
bool isStaleSession(int64_t now, int64_t modified, int64_t timeout);

// The time-out in seconds that the text `minutes` of the environment
// variable ZARN_AUTHENTICATION_TIMEOUT gives (null: the variable is unset).
// The text is read as strtol reads a base-10 number: leading blanks and a
// sign are allowed, anything after the digits is ignored. A missing value,
// one that yields 0 and one outside the range of a long give the default. A
// count of seconds that would overflow is clamped to the largest (or, for a
// negative count, smallest) one. A negative time-out is kept: it makes every
// session stale.
int64_t sessionTimeoutFromText(const char* minutes);

// The process-wide time-out in seconds. The first call reads the
// environment; every later call returns that same value, so a running
// process keeps its time-out. Safe when threads arrive together.
int64_t sessionTimeout();

// Seconds since the epoch by the system's wall clock, the clock of file
// times.
int64_t sessionClockSeconds();

enum class SessionState {
  Live,      // a regular file, not stale
  Missing,   // no such file (never made, removed, expired and cleaned)
  Stale,     // there, but older than the time-out or dated in the future
  NotAFile,  // something else has the name (a directory, a link: never followed)
  Refused,   // the user or the token is not one a session file can have
};

// What `user`'s session `token` is in `directory` (ending in "/") at `now`.
// Only looks: the file's status is read (lstat) and nothing is changed.
SessionState checkSession(const std::string& directory, const std::string& user, const std::string& token,
                          int64_t timeout, int64_t now);

}  // namespace ZARN

#endif
