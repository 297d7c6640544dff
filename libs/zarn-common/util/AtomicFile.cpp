#include "zarn/AtomicFile.h"

#include <dirent.h>
#include <ctime>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace ZARN {

namespace {

std::string describe(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

std::string directoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An in-place write goes through a symbolic link; so does this one, or the
// rename would replace the link by a plain file.
std::string followLinks(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = readlink(target.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) break;
    std::string link(buffer.data(), static_cast<std::size_t>(length));
    target = link[0] == '/' ? link : directoryOf(target) + "/" + link;
  }
  return target;
}

// The umask cannot be read without setting it, which would race with other
// threads creating files; the kernel reports it here instead (Linux 4.7 on).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
  }
  return 022;
}

bool writeAll(int fd, const std::string& content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Makes the rename itself durable. A failure here is not reported: the new
// file is already in place and complete, only the moment it became so on
// disk is less certain.
void syncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// `fixedMode` < 0: the mode of the file replaced, or 0666 less the umask.
AtomicWriteResult writeAtomically(const std::string& path, const std::string& content, long fixedMode) {
  AtomicWriteResult result;
  try {
    const std::string target = followLinks(path);
    const std::string directory = directoryOf(target);

    mode_t mode;
    struct stat old;
    const bool replacing = stat(target.c_str(), &old) == 0;
    // A device or a pipe is no file to replace: a rename would put a plain
    // file in its place (as root, even over a device node). A directory in
    // the way makes the rename fail.
    if (replacing && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
      result.errorNumber = EINVAL;
      result.error = "replace: not a regular file";
      return result;
    }
    if (fixedMode >= 0) {
      mode = static_cast<mode_t>(fixedMode) & 07777;
    } else if (replacing) {
      mode = old.st_mode & 07777;
    } else {
      mode = 0666 & ~currentUmask();
    }

    std::string pattern = directory + "/." + baseNameOf(target) + ".tmpXXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    int fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
      result.errorNumber = errno;
      result.error = describe("mkstemp");
      return result;
    }
    result.created = true;
    // The file stays its owner's, as an in-place write would leave it; a
    // process that may not give it away (not root) makes it its own.
    if (replacing && fchown(fd, old.st_uid, old.st_gid) != 0) {
      if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      }
    }

    const char* failed = nullptr;
    if (!writeAll(fd, content)) {
      failed = "write";
    } else if (fchmod(fd, mode) != 0) {
      failed = "fchmod";
    } else if (fsync(fd) != 0) {
      failed = "fsync";
    } else if (fstat(fd, &result.written) != 0) {
      failed = "fstat";
    }
    if (failed != nullptr) {
      result.errorNumber = errno;
      result.error = describe(failed);
      close(fd);
      unlink(tempName.data());
      return result;
    }
    if (close(fd) != 0) {
      result.errorNumber = errno;
      result.error = describe("close");
      unlink(tempName.data());
      return result;
    }
    if (rename(tempName.data(), target.c_str()) != 0) {
      result.errorNumber = errno;
      result.error = describe("rename");
      unlink(tempName.data());
      return result;
    }
    syncDirectory(directory);
    result.ok = true;
  } catch (const std::exception& e) {
    result.ok = false;
    result.error = e.what();
  }
  return result;
}

}  // namespace

AtomicWriteResult writeFileAtomically(const std::string& path, const std::string& content) {
  return writeAtomically(path, content, -1);
}

AtomicWriteResult writeFileAtomically(const std::string& path, const std::string& content, mode_t mode) {
  return writeAtomically(path, content, static_cast<long>(mode));
}

int removeStaleTemporaries(const std::string& path, long minimumAgeSeconds) {
  int removed = 0;
  try {
    const std::string target = followLinks(path);
    const std::string directory = directoryOf(target);
    // The names writeFileAtomically gives: "." + name + ".tmp" + six characters.
    const std::string prefix = "." + baseNameOf(target) + ".tmp";
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return 0;
    const int dirFd = dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
      struct stat st;
      if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      if (now - st.st_mtime < minimumAgeSeconds) continue;
      if (unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
  } catch (const std::exception&) {
  }
  return removed;
}

}  // namespace ZARN
