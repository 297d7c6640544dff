#include "cimclient/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ZARN {
namespace CimClient {

const long kMaxPasswordFileSize = 4096;

namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // A copy would close the same descriptor a second time.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// The mask drops the file type bits: 0100640 becomes "0640".
std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

// The volatile pointer keeps the compiler from dropping the writes as dead stores. clear() comes
// last because size() bounds the loop.
void wipe(std::string& secret) {
  volatile char* bytes = &secret[0];
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

bool readPasswordFile(const std::string& path, std::string& password, std::string& error) {
  password.clear();
  // The checks are made on the opened file, so the file read is the file
  // checked.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    error = "cannot open the password file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status;
  if (::fstat(fd.get(), &status) != 0) {
    error = "cannot read the status of the password file " + path + ": " + std::strerror(errno);
    return false;
  }
  // O_NONBLOCK lets the open of a FIFO return without a writer, so this check is reached.
  if (!S_ISREG(status.st_mode)) {
    error = "the password file " + path + " is not a regular file";
    return false;
  }
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = "the password file " + path + " is accessible by others (mode " +
            modeText(status.st_mode) + "); it must be readable by its owner only (chmod 600)";
    return false;
  }
  // An early refusal; the loop counts again because the file can grow after fstat.
  if (status.st_size > kMaxPasswordFileSize) {
    error = "the password file " + path + " is larger than " +
            std::to_string(kMaxPasswordFileSize) + " bytes";
    return false;
  }
  char buffer[512];
  // Room for all of it up front, so no reallocation leaves a copy behind.
  password.reserve(static_cast<std::size_t>(kMaxPasswordFileSize) + sizeof buffer);
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::memset(buffer, 0, sizeof buffer);
      wipe(password);
      error = "cannot read the password file " + path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    password.append(buffer, static_cast<std::size_t>(got));
    // At most 4096 bytes were held before the append, so 4096 + 512 is the peak, which is what was
    // reserved.
    if (static_cast<long>(password.size()) > kMaxPasswordFileSize) {
      std::memset(buffer, 0, sizeof buffer);
      wipe(password);
      error = "the password file " + path + " is larger than " +
              std::to_string(kMaxPasswordFileSize) + " bytes";
      return false;
    }
  }
  std::memset(buffer, 0, sizeof buffer);
  // Only line ends go: "abc \r\n" becomes "abc " with its space.
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
    password.pop_back();
  return true;
}

bool readPasswordFd(int descriptor, std::string& password, std::string& error) {
  password.clear();
  FileDescriptor fd(descriptor);
  if (descriptor < 0) {
    error = "no password descriptor";
    return false;
  }
  char buffer[512];
  password.reserve(static_cast<std::size_t>(kMaxPasswordFileSize) + sizeof buffer);
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::memset(buffer, 0, sizeof buffer);
      wipe(password);
      error = "cannot read the password from descriptor " + std::to_string(descriptor) + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    password.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<long>(password.size()) > kMaxPasswordFileSize) {
      std::memset(buffer, 0, sizeof buffer);
      wipe(password);
      error = "the password on descriptor " + std::to_string(descriptor) + " is longer than " +
              std::to_string(kMaxPasswordFileSize) + " bytes";
      return false;
    }
  }
  std::memset(buffer, 0, sizeof buffer);
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return true;
}

}  // namespace CimClient
}  // namespace ZARN
