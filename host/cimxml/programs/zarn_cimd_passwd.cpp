// zarn-cimd-passwd: adds, changes or removes a user of zarn-cimd's password
// file (see PasswordFile.h).
//
//   zarn-cimd-passwd [-f FILE] USER      sets USER's password
//   zarn-cimd-passwd [-f FILE] -d USER   removes USER
//
// The password is read from the terminal (twice, without echo) or, when
// standard input is not a terminal, as one line from it; never from the
// command line, where other users could see it. The file is written to a
// temporary file beside it and renamed over it, mode 0600. FILE defaults to
// ROOT/etc/zarn/zarn-cimd.passwd.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "zarn/cimxml/authentication/Authenticator.h"
#include "zarn/cimxml/authentication/BasicCredentials.h"
#include "zarn/cimxml/settings/HostRoot.h"
#include "zarn/cimxml/authentication/PasswordFile.h"

using namespace ZARN::CimXml;

namespace {

const char kUsage[] =
    "usage: zarn-cimd-passwd [-f FILE] USER      set USER's password\n"
    "       zarn-cimd-passwd [-f FILE] -d USER   remove USER\n"
    "The password is read from the terminal, or as one line from standard input.\n";

// The result is the exit status for a failed run; wrong usage exits with 2 instead.
int fail(const std::string& message) {
  std::cerr << "zarn-cimd-passwd: " << message << "\n";
  return 1;
}

// An empty line succeeds with an empty string; false means the input ended before any character.
// The trailing '\r' is dropped so that input with CRLF line ends gives the same password.
bool readLine(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// From the terminal without echo, or from standard input.
bool readPassword(std::string* password, std::string* error) {
  // Piped input is read once, without prompts or a second entry to compare.
  if (!isatty(STDIN_FILENO)) {
    if (!readLine(std::cin, password)) {
      *error = "no password on standard input";
      return false;
    }
    return true;
  }
  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    *error = std::string("terminal: ") + std::strerror(errno);
    return false;
  }
  struct termios quiet = saved;
  // Only echo is turned off; the terminal's line editing stays as it was. The user's Enter is not
  // shown either, hence the newlines written after each entry.
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  std::string again;
  std::cerr << "Password: " << std::flush;
  // TCSAFLUSH also discards what was typed but not yet read.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  bool ok = readLine(std::cin, password);
  std::cerr << "\nAgain: " << std::flush;
  ok = ok && readLine(std::cin, &again);
  // Runs before any result is looked at, so a failed read does not leave the terminal without
  // echo.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::cerr << "\n";
  if (!ok) {
    *error = "no password given";
  } else if (again != *password) {
    *error = "the passwords differ";
    ok = false;
  }
  // Wiped whether or not the entries agree; main wipes the other copy after hashing.
  wipeSecret(again);
  return ok;
}

// Parsing serves only to refuse a malformed file, and the entries are then dropped. The raw lines
// are what is returned, so comments and order survive the rewrite.
bool readExisting(const std::string& path, std::vector<std::string>* lines, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A file that does not exist yet counts as empty, which lets the first user create it.
    if (errno == ENOENT) return true;
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<PasswordEntry> entries;
  if (!parsePasswordFile(text.str(), &entries, error)) {
    *error = path + ": " + *error;
    return false;
  }
  std::istringstream split(text.str());
  for (std::string line; std::getline(split, line);) lines->push_back(line);
  return true;
}

// The user's line, or -1.
int lineOf(const std::vector<std::string>& lines, const std::string& user) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The colon is part of the comparison: "ann" matches "ann:..." but not "anna:...".
    if (lines[i].compare(0, user.size() + 1, user + ":") == 0) return static_cast<int>(i);
  }
  return -1;
}

// The temporary file lies in the target's directory because rename cannot cross file systems. Up
// to the rename the old file is untouched.
bool writeAtomically(const std::string& path, const std::vector<std::string>& lines, std::string* error) {
  const std::string::size_type slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string temp = path + ".XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());  // mode 0600
  if (fd < 0) {
    *error = dir + ": " + std::strerror(errno);
    return false;
  }
  temp = name.data();
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  bool ok = true;
  // write may take only part: if 60 of 100 bytes went out, the next round sends the other 40 from
  // offset 60. An interrupted call is repeated.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  ok = ok && fsync(fd) == 0;
  const int saved = errno;
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    *error = path + ": " + std::strerror(saved ? saved : errno);
    unlink(temp.c_str());
    return false;
  }
  // Syncing the directory makes the rename itself last through a crash. Its result is ignored, as
  // the new file is already in place.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  bool remove = false;
  std::string user;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "-f" && i + 1 < argc) {
      file = argv[++i];
    } else if (arg == "-d") {
      remove = true;
    } else if (user.empty() && !arg.empty() && arg[0] != '-') {
      user = arg;
    } else {
      // Reached by an unknown option, a second user name, or -f as the last argument.
      std::cerr << kUsage;
      return 2;
    }
  }
  if (user.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (!isAcceptableUserName(user))
    return fail("'" + user + "' is not a user name the host accepts (letters, digits, '.', '_', '-')");
  if (file.empty()) {
    const std::string root = hostRoot();
    if (root.empty()) return fail("cannot tell the installation root; set ZARN_ROOT or use -f");
    file = root + "/etc/zarn/zarn-cimd.passwd";
  }
  std::vector<std::string> lines;
  std::string error;
  if (!readExisting(file, &lines, &error)) return fail(error);
  // This index stays valid below: the heading line is added only when there are no lines, and then
  // it is -1.
  const int at = lineOf(lines, user);
  if (remove) {
    if (at < 0) return fail("no user " + user + " in " + file);
    lines.erase(lines.begin() + at);
  } else {
    std::string password, hash;
    // Asked for only after the file was read, so an unreadable file fails before anyone types.
    if (!readPassword(&password, &error)) return fail(error);
    if (password.empty()) return fail("an empty password is not accepted");
    const bool hashed = hashPassword(password, &hash);
    wipeSecret(password);
    if (!hashed) return fail("this system's crypt makes no SHA-512 hashes");
    if (lines.empty()) lines.push_back("# zarn-cimd users: user:crypt SHA-512 hash (zarn-cimd-passwd)");
    if (at >= 0)
      lines[static_cast<std::size_t>(at)] = user + ":" + hash;
    else
      lines.push_back(user + ":" + hash);
  }
  if (!writeAtomically(file, lines, &error)) return fail(error);
  // at still tells whether the user existed before the change, which separates "changed" from
  // "added".
  std::cout << (remove ? "removed " : at >= 0 ? "changed " : "added ") << user << " in " << file << "\n";
  return 0;
}
