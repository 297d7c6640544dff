/*
 * Mounts a size-limited tmpfs over a directory and lets a test use up its space, free it again or
 * switch it to read-only. The constructor either sets m_mounted or leaves a reason, and the
 * destructor unmounts only what was mounted. fill() and drain() share nothing but the fixed name
 * of the filler file.
 */
#include "TmpfsMount.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace fault_test {

namespace {

const char kFiller[] = "/.filler";

// Makes each parent in turn: /a/b/c yields /a, /a/b and then /a/b/c. Results are ignored because
// existing directories are normal; a path that could not be made shows up when the mount fails.
void makeDirectories(const std::string& path) {
  for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  mkdir(path.c_str(), 0755);
}

}  // namespace

TmpfsMount::TmpfsMount(const std::string& directory, std::size_t bytes)
    : m_directory(directory), m_options("size=" + std::to_string(bytes) + ",mode=0755") {
  if (geteuid() != 0) {
    m_reason = "mounting a tmpfs needs root";
    return;
  }
  makeDirectories(directory);
  if (mount("tmpfs", directory.c_str(), "tmpfs", 0, m_options.c_str()) != 0) {
    m_reason = std::string("mount of a tmpfs failed: ") + std::strerror(errno);
    return;
  }
  m_mounted = true;
}

TmpfsMount::~TmpfsMount() {
  if (m_mounted) umount2(m_directory.c_str(), MNT_DETACH);
}

bool TmpfsMount::fill() {
  const std::string path = m_directory + kFiller;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(4096, 'f');
  bool full = false;
  for (;;) {
    ssize_t written = write(fd, block.data(), block.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // Only a lack of space counts as full; another error, such as a read-only file system, ends
      // the loop with false.
      full = errno == ENOSPC;
      break;
    }
    if (static_cast<std::size_t>(written) < block.size()) {
      // The last partial block: the next write finds no room.
      continue;
    }
  }
  close(fd);
  return full;
}

void TmpfsMount::drain() { unlink((m_directory + kFiller).c_str()); }

bool TmpfsMount::setReadOnly(bool readOnly) {
  // MS_REMOUNT changes the existing mount in place, so the files on it survive the switch.
  unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  return mount("tmpfs", m_directory.c_str(), "tmpfs", flags, m_options.c_str()) == 0;
}

std::string listDirectory(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting lets tests compare the whole text, in which
  // provider-runtime.xml precedes provider.xml because '-' sorts before '.'.
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

}  // namespace fault_test
